// The desktop window: the frame buffer scaled up, PC keys turned into front-panel keys.
#ifdef ZE_HAVE_SDL2
#include "platform/gui/Backend.h"
#include "platform/gui/Surface.h"
#include "platform/gui/Wnd.h"

#include <SDL.h>

namespace platform::gui
{
namespace
{
// Shows frames in an SDL window and feeds its key events into the message queue. Open must succeed
// before the first Present, which needs the renderer and texture created there.
class SdlBackend final : public Backend
{
public:
    // A false return may leave some of the three handles set; the destructor releases those that
    // exist.
    bool Open(int scale)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // Without a display SDL falls back to a driver that shows nothing: that is no window,
        // unless the user asked for that driver.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && !(asked && *asked) &&
            (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
            return false;
        // With scale 2 the window is 640 x 480, while the texture stays at 320 x 240.
        m_window =
            SDL_CreateWindow("Optical power meter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, 0);
        if (!m_window) return false;
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer) return false;
        // The logical size makes the renderer stretch the 320 x 240 image over the window, so
        // Present can copy without giving rectangles.
        SDL_RenderSetLogicalSize(m_renderer, kScreenWidth, kScreenHeight);
        // COLORREF 0x00BBGGRR is SDL's XBGR8888.
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_XBGR8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        return m_texture != nullptr;
    }
    ~SdlBackend() override
    {
        // The texture depends on the renderer and the renderer on the window, hence this order.
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "window"; }
    int Frames() const override { return m_frames; }

    // The frame lock is held just for the upload, so drawing threads do not wait while SDL
    // renders. The row pitch is Width() * 4 because a pixel takes four bytes.
    void Present(const Surface& frame) override
    {
        {
            std::lock_guard lk(frame.Mutex());
            SDL_UpdateTexture(m_texture, nullptr, frame.Pixels().data(), frame.Width() * 4);
        }
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
        ++m_frames;
    }

    bool NeedsPolling() const override { return true; }

    // PostKey only queues, so the key handlers run later, from the message loop. An exposed window
    // gets the current frame again here, since no paint pass would otherwise present it.
    void Poll() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
        {
            if (e.type == SDL_QUIT)
                PostQuitMessage(0);
            else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
            {
                UINT vk = VirtualKeyFor(SDL_GetKeyName(e.key.keysym.sym));
                if (!vk) continue;
                bool down = e.type == SDL_KEYDOWN;
                // Flags: bit 14 = the key was already down (auto-repeat), bit 15 = released.
                UINT flags = (e.key.repeat || !down ? 0x4000u : 0u) | (down ? 0u : 0x8000u);
                // A first press carries flags 0, an auto-repeat 0x4000 and a release 0xC000.
                PostKey(vk, down, 1, flags);
            }
            else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                Present(*Screen());
        }
    }

    void ShowMessage(const CString& caption, const CString& text) override
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.ToUtf8().c_str(),
                                 text.ToUtf8().c_str(), m_window);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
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
