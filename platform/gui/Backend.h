#pragma once
// The display back end: shows the frame buffer and delivers keys. Headless (the default,
// what tests use) keeps the frame buffer only; the desktop window (SDL2) shows it scaled
// up and turns PC keys into front-panel keys (KeyBindings below).
#include "platform/gui/GuiTypes.h"
#include "platform/text/CString.h"

#include <memory>
#include <vector>

namespace platform::gui
{
class Surface;

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // Called on the UI thread after each paint pass.
    virtual void Present(const Surface& frame) = 0;
    // Back ends with their own event queue are polled by the message loop (UI thread);
    // they deliver keys with PostKey.
    virtual bool NeedsPolling() const { return false; }
    virtual void Poll() {}
    // A message box shown to the user (the layer has already recorded it).
    virtual void ShowMessage(const CString& caption, const CString& text)
    {
        (void)caption, (void)text;
    }
    // Frames presented so far.
    virtual int Frames() const = 0;
};

// The back end in use (headless until another is set). Set it on the UI thread.
void SetBackend(std::unique_ptr<Backend> backend);
Backend* GetBackend();
std::unique_ptr<Backend> MakeHeadlessBackend();
// The desktop window, scale x the screen size; null when SDL2 was not built in or no
// display can be opened.
std::unique_ptr<Backend> MakeWindowBackend(int scale = 3);

// PC key (as the window back end names it) -> front-panel virtual key.
struct KeyBinding
{
    const char* pcKey;
    UINT vk;
    const char* panelKey;
};
const std::vector<KeyBinding>& KeyBindings();
// The virtual key for a PC key name (letters and digits map to themselves); 0 when none.
UINT VirtualKeyFor(const char* pcKeyName);
} // namespace platform::gui
