/*
 * Builds the set-up control from four panes and sends an address or brightness to the instrument
 * when Enter is pressed. The panes show values read from the data manager, and leaving the address
 * or brightness pane reads them again, which drops a choice that was not sent. CSystemSetupMenu
 * owns the panes, while its base holds plain pointers to them for showing and placing.
 */
#include "ui/controls/menus/SystemSetupMenu.h"

#include "datamap/DataManager.h"
#include "ui/controls/menus/DisplayMenus.h"
#include "ui/controls/menus/MenuCommands.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <iterator>

using namespace menu_commands;

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}
} // namespace

// ---- Address

int CUSBAddrSpin::OnCreate(LPCREATESTRUCT cs)
{
    if (CIntSpinner::OnCreate(cs) < 0) return -1;
    SetIntValue(DM()->GetAddress());
    return 0;
}

void CUSBAddrSpin::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Sent before the base sees the key, so the value on display is the one submitted.
    if (nChar == VK_RETURN) Submit(CString::Formatted(L"ADDRESS %d", GetIntValue()));
    CIntSpinner::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CUSBAddrSpin::OnKillFocus(CWnd* newWnd)
{
    SetIntValue(DM()->GetAddress());
    CIntSpinner::OnKillFocus(newWnd);
}

// ---- Brightness

int CBrightMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    SetCurSel(DM()->GetCurrBrightness());
    return 0;
}

void CBrightMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The index itself is the level: the third entry, 15%, sends "DISP:BRIGHT 2". The check keeps
    // -1 from being sent when nothing is selected.
    if (nChar == VK_RETURN && IsValidIndex(GetCurSel()))
        Submit(CString::Formatted(L"DISP:BRIGHT %d", GetCurSel()));
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CBrightMenu::OnKillFocus(CWnd* newWnd)
{
    // Selected before the base drops the focus flag and selects again, so the highlight is removed
    // from the right item.
    SetCurSel(DM()->GetCurrBrightness());
    CStrSelMenu::OnKillFocus(newWnd);
}

// ---- The set-up control

CSystemSetupMenu::CSystemSetupMenu()
    : m_address(std::make_unique<CUSBAddrSpin>()), m_serial(std::make_unique<CStrSelMenu>()),
      m_color(std::make_unique<CColorSelectMenu>()), m_bright(std::make_unique<CBrightMenu>())
{
}

CSystemSetupMenu::~CSystemSetupMenu()
{
    // The panes are children of this window: they go before it does.
    m_address.reset();
    m_serial.reset();
    m_color.reset();
    m_bright.reset();
    if (m_hWnd) DestroyWindow();
}

int CSystemSetupMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CTwoPaneMenu::OnCreate(cs) < 0) return -1;
    struct Topic
    {
        const wchar_t* name;
        CPMenu* pane;
        UINT id;
        int width;
    };
    // The position in this table pairs name i in the left list with pane i.
    const Topic topics[] = {
        {L"USB Address", m_address.get(), kAddressId, 50},
        {L"RS232 Parameters", m_serial.get(), kSerialId, 140},
        {L"Color Selection", m_color.get(), kColorId, 100},
        {L"Brightness", m_bright.get(), kBrightnessId, 80},
    };
    for (const Topic& t : topics)
        AddItem(t.name);
    // The change message is posted, so it is handled after this function returns, when the panes
    // are registered and the first can be shown.
    SetCurSel(0);
    // The panes need their windows before strings are added, since each string becomes a child
    // window.
    for (const Topic& t : topics)
        t.pane->Create(nullptr, CRect(0, 0, t.width, 100), this, t.id);
    m_address->SetRange(CUSBAddrSpin::kMinAddress, CUSBAddrSpin::kMaxAddress);
    AddStrings(*m_serial, {L"Baud Rate: 38400", L"Data Bits: 8", L"Stop Bits: 1", L"Parity: None",
                           L"Xon/Xoff:  Xoff"});
    m_serial->SetCurSel(0);
    AddStrings(*m_bright, {L"  5%", L" 10%", L" 15%", L" 25%", L" 40%", L" 60%", L" 80%", L"100%"});
    // Comes after the lists are filled, because SetPane uses a pane's height to fit it into this
    // window.
    for (int i = 0; i < static_cast<int>(std::size(topics)); ++i)
        SetPane(topics[i].pane, i);
    return 0;
}

// Refreshes the panes from the current settings, which may have changed since they were last
// shown, before the left list takes the focus.
void CSystemSetupMenu::OnSetFocus(CWnd* oldWnd)
{
    m_address->SetIntValue(DM()->GetAddress());
    m_color->SelectSchemeInUse();
    m_bright->SetCurSel(DM()->GetCurrBrightness());
    CTwoPaneMenu::OnSetFocus(oldWnd);
}

void CSystemSetupMenu::ApplyColorScheme(const CPMView& view)
{
    // The colour setters of the base pass each colour on to the left list and the panes.
    ApplyMenuColors(*this, *this, view, kSchemeColors);
}
