/*
 * Holds the one back end in use, hands painted frames to it and turns PC key names into virtual
 * keys. PresentChanges either passes the whole screen on uncompared or lets m_diff pick the
 * changed rectangles, and ends in the virtual Present. The back end sits in a single static owner,
 * so a pointer from GetBackend is good only until the next SetBackend, which destroys the old
 * object.
 */
#include "platform/gui/Backend.h"

#include "platform/gui/Surface.h"

#include <atomic>
#include <cstring>

namespace platform::gui
{
namespace
{
class HeadlessBackend final : public Backend
{
public:
    HeadlessBackend() : Backend(false) {}
    const char* Name() const override { return "headless"; }
    void Present(const Surface&, const std::vector<CRect>&) override { ++m_frames; }
    int Frames() const override { return m_frames; }

private:
    // Atomic, so another thread can read the count while the UI thread presents.
    std::atomic<int> m_frames{0};
};

std::unique_ptr<Backend>& Current()
{
    // Built on first use, so it exists even for callers that run during static initialisation.
    static std::unique_ptr<Backend> b = std::make_unique<HeadlessBackend>();
    return b;
}
} // namespace

void Backend::PresentChanges(const Surface& frame)
{
    if (!m_showsFrames)
    {
        static const std::vector<CRect> whole = {CRect(0, 0, kScreenWidth, kScreenHeight)};
        Present(frame, whole);
        return;
    }
    std::vector<CRect> changed;
    {
        // The lock covers only the comparison. Pixels painted after it is released differ from the
        // copy in m_diff, so the next call reports them.
        std::lock_guard lk(frame.Mutex());
        changed = m_diff.Take(frame);
    }
    if (!changed.empty()) Present(frame, changed);
}

void SetBackend(std::unique_ptr<Backend> backend)
{
    // Null selects a fresh headless back end, which keeps GetBackend from returning null.
    Current() = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
}

Backend* GetBackend()
{
    return Current().get();
}

std::unique_ptr<Backend> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

#ifndef ZE_HAVE_SDL2
std::unique_ptr<Backend> MakeWindowBackend(int)
{
    return nullptr;
}
#endif

const std::vector<KeyBinding>& KeyBindings()
{
    static const std::vector<KeyBinding> table = {
        {"F1", VK_F1, "soft key 1"},
        {"F2", VK_F2, "soft key 2"},
        {"F3", VK_F3, "soft key 3"},
        {"F4", VK_F4, "soft key 4"},
        {"F5", VK_F5, "soft key 5"},
        {"F6", VK_F6, "soft key 6"},
        {"F7", VK_F7, "soft key 7"},
        {"F8", VK_F8, "soft key 8"},
        {"F9", VK_F9, "soft key 9"},
        {"F10", VK_F10, "soft key 10"},
        {"F11", VK_F11, "soft key 11"},
        {"F12", VK_F12, "soft key 12"},
        {"Left", VK_LEFT, "Left"},
        {"Right", VK_RIGHT, "Right"},
        {"Up", VK_UP, "Up"},
        {"Down", VK_DOWN, "Down"},
        {"Return", VK_RETURN, "Enter"},
        {"Keypad Enter", VK_RETURN, "Enter"},
        {"Escape", VK_ESCAPE, "Escape"},
        {"End", VK_END, "End (leave to the system shell)"},
        {"Home", VK_HOME, "Home"},
        {"PageUp", VK_PRIOR, "Page up"},
        {"PageDown", VK_NEXT, "Page down"},
        {"Tab", VK_TAB, "Tab"},
        {"Backspace", VK_BACK, "Backspace"},
        {"Delete", VK_DELETE, "Delete"},
        {"Space", VK_SPACE, "Space"},
        {"H", 'H', "Run/Hold"},
        {"Z", 'Z', "Zero"},
        {"R", 'R', "Range (in the range menus)"},
    };
    return table;
}

UINT VirtualKeyFor(const char* name)
{
    if (!name || !*name) return 0;
    for (const auto& b : KeyBindings())
        if (std::strcmp(b.pcKey, name) == 0) return b.vk;
    // The table match is case-sensitive, so "h" misses "H" there and is folded here to 'H', the
    // same key. Longer unknown names give 0.
    if (!name[1])
    {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
    }
    return 0;
}
} // namespace platform::gui
