#pragma once
// The display back end: shows the frame buffer and delivers keys. Headless (the default,
// what tests use) keeps the frame buffer only; the desktop window (SDL2) shows it scaled
// up and turns PC keys into front-panel keys (KeyBindings below).
#include "platform/gui/FrameDiff.h"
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
    // A back end that shows nothing (headless) is given every frame whole, uncompared.
    explicit Backend(bool showsFrames = true) : m_showsFrames(showsFrames) {}
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // After each paint pass (UI thread): presents what changed on the frame since it was
    // last presented, nothing when nothing did (headless: the whole frame, every pass).
    void PresentChanges(const Surface& frame);
    // Shows the changed rectangles of frame (never empty; the whole frame the first time).
    // A back end that cannot show parts shows the whole frame.
    virtual void Present(const Surface& frame, const std::vector<CRect>& changed) = 0;
    // Back ends with an event queue of their own (the window): the message loop (UI
    // thread) waits in WaitEvents instead of on its own queue. WaitEvents returns after
    // one of the back end's events or a Wake (from any thread, also before the wait began);
    // WaitEvents and Poll deliver what arrived (keys with PostKey) before they return.
    virtual bool HasEventQueue() const { return false; }
    virtual void WaitEvents() {}
    virtual void Wake() {}
    virtual void Poll() {}
    // A message box shown to the user (the layer has already recorded it).
    virtual void ShowMessage(const CString& caption, const CString& text)
    {
        (void)caption, (void)text;
    }
    // Frames presented so far.
    virtual int Frames() const = 0;

private:
    bool m_showsFrames;
    FrameDiff m_diff;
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
