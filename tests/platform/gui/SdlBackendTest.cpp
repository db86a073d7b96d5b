// The desktop window back end on SDL's dummy video driver: frames and PC keys.
#ifdef ZE_HAVE_SDL2
#include "GuiFixture.h"

#include <SDL.h>
#include <cstdlib>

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
    // SDL reads this variable when its video part starts, so it must be set before the back end is
    // made.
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
    // Seven events are not expected: six were pushed and Caps Lock is dropped. The assertion also
    // guards the indexing below.
    ASSERT_EQ(w.keys.size(), 5u);
    EXPECT_EQ(w.keys[0].vk, VK_F3);
    EXPECT_TRUE(w.keys[0].down);
    EXPECT_EQ(w.keys[0].flags, 0u);
    EXPECT_EQ(w.keys[1].flags, 0x4000u); // auto-repeat: was down
    EXPECT_FALSE(w.keys[2].down);
    // A release carries both bits: 0x4000 for a key that was down and 0x8000 for the change to up.
    EXPECT_EQ(w.keys[2].flags, 0xC000u);
    EXPECT_EQ(w.keys[3].vk, VK_RETURN);
    EXPECT_EQ(w.keys[4].vk, static_cast<UINT>('Z'));
    w.DestroyWindow();
    // Later tests share the back end setting, so the default is put back once the window is gone.
    platform::gui::SetBackend(nullptr); // back to headless
    EXPECT_STREQ(platform::gui::GetBackend()->Name(), "headless");
}
#endif
