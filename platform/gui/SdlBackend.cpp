// The desktop window: the frame buffer scaled up, PC keys turned into front-panel keys.
// It draws into the window's own surface and shows only the changed rectangles of it,
// and the message loop sleeps in SDL's event wait (woken by a user event) between events.
#ifdef ZE_HAVE_SDL2
#include "platform/gui/Backend.h"
#include "platform/gui/Surface.h"
#include "platform/gui/Wnd.h"

#include <SDL.h>

namespace platform::gui
{
namespace
{
class SdlBackend final : public Backend
{
public:
    bool Open(int scale)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        m_videoUp = true;
        // Without a display SDL falls back to a driver that shows nothing: that is no window,
        // unless the user asked for that driver.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && !(asked && *asked) &&
            (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
            return false;
        m_wakeEvent = SDL_RegisterEvents(1);
        if (m_wakeEvent == static_cast<Uint32>(-1)) return false;
        m_scale = scale;
        m_window =
            SDL_CreateWindow("Optical power meter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, 0);
        return m_window && SDL_GetWindowSurface(m_window);
    }
    ~SdlBackend() override
    {
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "window"; }
    int Frames() const override { return m_frames; }

    void Present(const Surface& frame, const std::vector<CRect>& changed) override
    {
        // The window's surface is new after a size change: then it gets the whole frame.
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target) return;
        const bool whole = target != m_target;
        m_target = target;
        std::vector<SDL_Rect> shown;
        {
            std::lock_guard lk(frame.Mutex());
            // COLORREF 0x00BBGGRR is SDL's XBGR8888.
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<COLORREF*>(frame.Pixels().data()), frame.Width(), frame.Height(), 32,
                frame.Width() * 4, SDL_PIXELFORMAT_XBGR8888);
            if (!source) return;
            const std::vector<CRect> all = {frame.Bounds()};
            for (const CRect& r : whole ? all : changed)
            {
                SDL_Rect from{static_cast<int>(r.left), static_cast<int>(r.top),
                              static_cast<int>(r.Width()), static_cast<int>(r.Height())};
                SDL_Rect to{from.x * m_scale, from.y * m_scale, from.w * m_scale,
                            from.h * m_scale};
                if (SDL_BlitScaled(source, &from, target, &to) == 0) shown.push_back(to);
            }
            SDL_FreeSurface(source);
        }
        if (shown.empty()) return;
        SDL_UpdateWindowSurfaceRects(m_window, shown.data(), static_cast<int>(shown.size()));
        ++m_frames;
    }

    bool HasEventQueue() const override { return true; }

    void WaitEvents() override
    {
        SDL_Event e;
        if (SDL_WaitEvent(&e)) Handle(e);
        Poll();
    }

    void Wake() override
    {
        SDL_Event e{};
        e.type = m_wakeEvent;
        SDL_PushEvent(&e);
    }

    void Poll() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Handle(e);
    }

    void ShowMessage(const CString& caption, const CString& text) override
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.ToUtf8().c_str(),
                                 text.ToUtf8().c_str(), m_window);
    }

private:
    void Handle(const SDL_Event& e)
    {
        if (e.type == SDL_QUIT)
            PostQuitMessage(0);
        else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
        {
            UINT vk = VirtualKeyFor(SDL_GetKeyName(e.key.keysym.sym));
            if (!vk) return;
            bool down = e.type == SDL_KEYDOWN;
            // Flags: bit 14 = the key was already down (auto-repeat), bit 15 = released.
            UINT flags = (e.key.repeat || !down ? 0x4000u : 0u) | (down ? 0u : 0x8000u);
            PostKey(vk, down, 1, flags);
        }
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
            // The window's surface still holds the last frame.
            SDL_UpdateWindowSurface(m_window);
        // The wake-up event only ends the wait.
    }

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_target = nullptr;
    Uint32 m_wakeEvent = 0;
    int m_scale = 1;
    bool m_videoUp = false;
    int m_frames = 0;
};
} // namespace

// A scale below 1 becomes 1. When Open fails, b is destroyed on return and closes what had been
// created.
std::unique_ptr<Backend> MakeWindowBackend(int scale)
{
    auto b = std::make_unique<SdlBackend>();
    if (!b->Open(scale < 1 ? 1 : scale)) return nullptr;
    return b;
}
} // namespace platform::gui
#endif
