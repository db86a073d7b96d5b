#pragma once
// Edit fields and menus inside a parent window that records what they hand on: keys,
// the edit-focus message and selection changes. Keys are sent to the field as the front panel
// delivers them.
#include "ui/frame/ShellFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace edittest
{
struct FocusNote
{
    int id;
    int focused;
    bool operator==(const FocusNote&) const = default;
};

class RecordingParent : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_PM_EDITFOCUS)
        {
            m_focus.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
            return 0;
        }
        if (msg == WM_KEYDOWN)
        {
            m_keys.push_back(static_cast<UINT>(wParam));
            m_keyParams.push_back(lParam);
            return 0;
        }
        if (msg == WM_PM_SELCHANGE)
        {
            m_selChanges.push_back({reinterpret_cast<HWND>(wParam), static_cast<int>(lParam)});
            return 0;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    std::vector<FocusNote> m_focus;
    std::vector<UINT> m_keys;
    std::vector<LPARAM> m_keyParams;
    std::vector<std::pair<HWND, int>> m_selChanges;
};

// Keys by letter: E Enter, F F4, X Esc, U Up, D Down, L Left, R Right, 1 F1.
inline UINT KeyOf(char c)
{
    switch (c)
    {
    case 'E':
        return VK_RETURN;
    case 'F':
        return VK_F4;
    case 'X':
        return VK_ESCAPE;
    case 'U':
        return VK_UP;
    case 'D':
        return VK_DOWN;
    case 'L':
        return VK_LEFT;
    case 'R':
        return VK_RIGHT;
    default:
        return VK_F1;
    }
}
inline void Press(CWnd& w, const std::string& keys)
{
    for (char c : keys)
        w.SendMessage(WM_KEYDOWN, KeyOf(c), 1);
}

// build/<config>/screens, beside the test programs' bin folder.
inline std::string ScreenPath(const std::string& name)
{
    std::filesystem::path dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::gui::SetUiThread();
        platform::gui::PumpMessages();
        m_windows = platform::gui::WindowCount();
        ASSERT_TRUE(m_parent.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    }
    void TearDown() override
    {
        m_parent.DestroyWindow();
        platform::gui::PumpMessages();
    }
    // A field of the test's colours at rect, with control ID id.
    template <class Field> void Make(Field& f, const CRect& rect, int id)
    {
        ASSERT_TRUE(f.Create(L"", rect, &m_parent, static_cast<UINT>(id)));
        f.m_controlId = id;
        f.SetTextColor(kText);
        f.SetBkColor(kBack);
        f.SetBorderColor(kText);
    }

    static constexpr COLORREF kText = RGB(0, 255, 0);
    static constexpr COLORREF kBack = RGB(0, 0, 64);
    RecordingParent m_parent;
    int m_windows = 0;
};

// The x span of the inverted cell: columns of r mostly in the text colour.
inline std::pair<int, int> CellSpan(const CRect& r, COLORREF text)
{
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x)
        if (platform::gui::probe::CountPixels(CRect(x, r.top, x + 1, r.bottom), text) * 2 >
            r.Height())
        {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}
} // namespace edittest
