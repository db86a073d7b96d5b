// The desktop window back end on SDL's dummy video driver: frames and PC keys.
#ifdef ZE_HAVE_SDL2
#include "GuiFixture.h"

#include <SDL.h>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
// Presses and releases go into one list, so their relative order is kept.
class KeyWnd : public CWnd
{
public:
    void OnKeyDown(UINT ch, UINT rep, UINT flags) override
    {
        keys.push_back({ch, rep, flags, true});
    }
    void OnKeyUp(UINT ch, UINT rep, UINT flags) override
    {
        keys.push_back({ch, rep, flags, false});
    }
    struct Key
    {
        UINT vk, rep, flags;
        bool down;
    };
    std::vector<Key> keys;
};

// Only the key code and the repeat mark are filled in and the scancode stays zero, so the back end
// has to work from the key code.
void Push(SDL_Keycode k, bool down, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}
} // namespace

TEST_F(GuiTest, WindowBackendShowsFramesAndTurnsPcKeysIntoPanelKeys)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto b = platform::gui::MakeWindowBackend(2);
    if (!b) GTEST_SKIP() << "no SDL video driver";
    platform::gui::SetBackend(std::move(b));
    KeyWnd w;
    ASSERT_TRUE(w.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    w.SetFocus();
    Pump();
    EXPECT_GE(platform::gui::GetBackend()->Frames(), 1);
    Push(SDLK_F3, true);
    Push(SDLK_F3, true, true);
    Push(SDLK_F3, false);
    Push(SDLK_RETURN, true);
    Push(SDLK_z, true);
    Push(SDLK_CAPSLOCK, true); // not a panel key
    Pump();                    // polls the back end, queues the keys
    Pump();
    ASSERT_EQ(w.keys.size(), 5u);
    EXPECT_EQ(w.keys[0].vk, VK_F3);
    EXPECT_TRUE(w.keys[0].down);
    EXPECT_EQ(w.keys[0].flags, 0u);
    EXPECT_EQ(w.keys[1].flags, 0x4000u); // auto-repeat: was down
    EXPECT_FALSE(w.keys[2].down);
    EXPECT_EQ(w.keys[2].flags, 0xC000u);
    EXPECT_EQ(w.keys[3].vk, VK_RETURN);
    EXPECT_EQ(w.keys[4].vk, static_cast<UINT>('Z'));
    w.DestroyWindow();
    platform::gui::SetBackend(nullptr); // back to headless
    EXPECT_STREQ(platform::gui::GetBackend()->Name(), "headless");
}

TEST_F(GuiTest, TheWindowsLoopWaitsInSdlAndAKeyFromAnotherThreadEndsTheWait)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto b = platform::gui::MakeWindowBackend(1);
    if (!b) GTEST_SKIP() << "no SDL video driver";
    platform::gui::SetBackend(std::move(b));
    // The loop tells (a posted message) when it runs; then it goes to wait in SDL.
    std::mutex m;
    std::condition_variable cv;
    bool running = false, done = false, bounded = false;
    struct QuitOnKey : CWnd
    {
        std::function<void()> onApp;
        void OnKeyDown(UINT ch, UINT, UINT) override { PostQuitMessage(static_cast<int>(ch)); }
        LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
        {
            if (msg != WM_APP) return CWnd::WindowProc(msg, wp, lp);
            onApp();
            return 0;
        }
    } w;
    w.onApp = [&]
    {
        std::lock_guard lk(m);
        running = true;
        cv.notify_all();
    };
    ASSERT_TRUE(w.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    w.SetFocus();
    Pump();
    w.PostMessage(WM_APP);
    // A bound, not a timing: a loop that is never woken is ended by a quit from SDL.
    std::thread other(
        [&]
        {
            std::unique_lock lk(m);
            cv.wait(lk, [&] { return running; });
            platform::gui::PostKey(VK_F5, true);
            if (!cv.wait_for(lk, std::chrono::seconds(20), [&] { return done; }))
            {
                bounded = true;
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        });
    const int code = platform::gui::RunMessageLoop();
    {
        std::lock_guard lk(m);
        done = true;
    }
    cv.notify_all();
    other.join();
    EXPECT_EQ(code, static_cast<int>(VK_F5));
    EXPECT_FALSE(bounded) << "the key did not end the wait";
    w.DestroyWindow();
    platform::gui::SetBackend(nullptr);
}
#endif
