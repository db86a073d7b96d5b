#pragma once
// Front-panel keys by name from a FIFO, one a line ("F3", "Escape", "Left"...: the PC
// key names of KeyBindings, in any case, spaces ignored): the keypad's second source
// beside the window, for a headless instrument. A name no key has is refused on the
// debug output.
#include "platform/gui/GuiTypes.h"

#include <string>
#include <thread>

namespace platform::gui
{
class KeyFifo
{
public:
    KeyFifo() = default;
    ~KeyFifo(); // stops reading; the FIFO itself stays for its maker to remove
    KeyFifo(const KeyFifo&) = delete;
    KeyFifo& operator=(const KeyFifo&) = delete;

    // Makes the FIFO at path (in place of whatever an earlier run left there, never
    // through a link) and reads it on a thread of its own; false with why otherwise.
    bool Open(const std::string& path, std::string* error);
    void Close();

    // The virtual key a line names; 0 when none.
    static UINT KeyFor(const std::string& line);
    // Presses (down, then up) the key a line names; false, with a debug line, when no
    // key has that name. Empty lines are skipped.
    static bool Press(const std::string& line);

    static constexpr std::size_t kMaxLine = 64;

private:
    void Run();

    int m_fd = -1;
    int m_wake = -1; // an eventfd that ends the reader
    std::thread m_thread;
};
} // namespace platform::gui
