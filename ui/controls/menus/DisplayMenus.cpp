/*
 * Fills four menus with fixed or frame-supplied choices and turns a choice straight into a data
 * map value or a frame setting, with no command line in between. For the display and math menus,
 * OnCreate adds the items, SetValue selects the one that matches the stored value, and Apply
 * writes back only on MENU_ACCEPT. The colour menu works through its focus and key handlers
 * instead and asks the frame for names and index.
 */
#include "ui/controls/menus/DisplayMenus.h"

#include "datamap/DataManager.h"
#include "ui/controls/menus/MenuCommands.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <iterator>

using namespace menu_commands;

namespace
{
struct DisplayMode
{
    const wchar_t* name;
    int view;
};
// Row order is item order: ViewOfItem and SetValue both use the item index as the row number, so
// item 3 is view 115.
const DisplayMode kDisplayModes[] = {
    {L"Numeric", 100},        {L"Min-Max bar", 102},  {L"Analog needle", 103},
    {L"Vertical chart", 115}, {L"Analog gauge", 122},
};
constexpr int kDisplayModeCount = static_cast<int>(std::size(kDisplayModes));

CDataManager* DM()
{
    return CDataManager::GetInstance();
}
} // namespace

// ---- Display mode

int CDisplayModeMenu::ViewOfItem(int i)
{
    return i >= 0 && i < kDisplayModeCount ? kDisplayModes[i].view : 0;
}

int CDisplayModeMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    for (const DisplayMode& m : kDisplayModes)
        AddString(m.name);
    return 0;
}

void CDisplayModeMenu::SetValue(BOOL)
{
    const int view = DM()->GetMeasView();
    // A stored view that is not in the table leaves the first item selected.
    int sel = 0;
    for (int i = 0; i < kDisplayModeCount; ++i)
        if (kDisplayModes[i].view == view) sel = i;
    SetCurSel(sel);
}

void CDisplayModeMenu::Apply(int reason)
{
    const int view = ViewOfItem(GetCurSel());
    if (reason != MENU_ACCEPT || view == 0 || view == DM()->GetMeasView()) return;
    // Stored before the message goes out: SendMessage returns only once the parent has handled it,
    // so the new view must already be in the map.
    DM()->SetMeasView(view);
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_PM_SWITCHVIEW, 101, 0);
}

// ---- Math operator and operands

int CMathOperatorMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    // The item index is cast to enumMathOperator, so the texts must stand in the order of its
    // values.
    AddStrings(*this, {L"+", L"-", L"/ (%)", L"/ (dB)", L"/ (REL.)"});
    return 0;
}

void CMathOperatorMenu::SetValue(BOOL)
{
    SetCurSel(DM()->GetMathOperator());
}

void CMathOperatorMenu::Apply(int reason)
{
    if (reason == MENU_ACCEPT && IsValidIndex(GetCurSel()))
        DM()->SetMathOperator(static_cast<enumMathOperator>(GetCurSel()));
}

int CMathSourceMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    AddStrings(*this, {L"Ch. A", L"Ch. B", L"Ref. A", L"Ref. B"});
    return 0;
}

void CMathSourceMenu::SetValue(BOOL)
{
    if (m_channelParam == 0) SetCurSel(DM()->GetMathSrc1());
    if (m_channelParam == 1) SetCurSel(DM()->GetMathSrc2());
}

void CMathSourceMenu::Apply(int reason)
{
    if (reason != MENU_ACCEPT || !IsValidIndex(GetCurSel())) return;
    const auto src = static_cast<enumMathSource>(GetCurSel());
    if (m_channelParam == 0) DM()->SetMathSrc1(src);
    if (m_channelParam == 1) DM()->SetMathSrc2(src);
}

// ---- Colour scheme

CMainFrame* CColorSelectMenu::Frame() const
{
    // Takes the nearest CMainFrame above this menu; GetMainFrame serves only when no ancestor is
    // one.
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CMainFrame*>(w)) return frame;
    return GetMainFrame();
}

int CColorSelectMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    if (CMainFrame* frame = Frame())
    {
        std::vector<CString> names;
        frame->GetSchemeNames(names);
        for (const CString& n : names)
            AddString(n);
    }
    return 0;
}

void CColorSelectMenu::SelectSchemeInUse()
{
    if (CMainFrame* frame = Frame()) SetCurSel(frame->GetSchemeIndex());
}

void CColorSelectMenu::OnSetFocus(CWnd* oldWnd)
{
    CStrSelMenu::OnSetFocus(oldWnd);
    SelectSchemeInUse();
}

void CColorSelectMenu::OnKillFocus(CWnd* newWnd)
{
    SelectSchemeInUse();
    CStrSelMenu::OnKillFocus(newWnd);
}

void CColorSelectMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The scheme is set before the base sees Enter, so if that moves the focus, OnKillFocus reads
    // the index after the change.
    if (nChar == VK_RETURN && IsValidIndex(GetCurSel()))
        if (CMainFrame* frame = Frame()) frame->SetScheme(GetCurSel());
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
}
