/*
 * Gives the setting pop-ups their text and brings their lists up to date before they open.
 * SetValue reads the setting from the data manager or the channel's elements and hands the text to
 * Show, which leaves an unchanged text alone unless forced. On Enter with the list closed,
 * CMenuPopup::OnKeyDown calls OnOpen first and passes the key on only when that returns true. The
 * range and range-mode fields keep the element SetValue found, so their OnOpen relies on an
 * earlier refresh.
 */
#include "ui/controls/popups/MenuPopups.h"

#include "ui/controls/text/ProgressInfo.h"

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The analog filter settings and what the field shows for each.
struct FilterText
{
    int value;
    const wchar_t* text;
};
constexpr FilterText kFilterTexts[] = {{-1, L"1 MHz"},   {0, L"Off"},   {1, L"250 kHz"},
                                       {2, L"12.5 kHz"}, {3, L"1 kHz"}, {4, L"5 Hz"}};
} // namespace

// ---- Mode, attenuator, filters

CSetModePopup::CSetModePopup() : CMenuPopup({1116, 1, 140, FALSE}) {}

void CSetModePopup::SetValue(BOOL bForce)
{
    Show(m_list.GetModeName(DM()->GetMode(Channel())), bForce);
}

CSetAttenPopup::CSetAttenPopup() : CMenuPopup({1114, 1, 0, FALSE}) {}

void CSetAttenPopup::BeforeList()
{
    // Copied before CreateList runs, so the list has the field's colours by the time its window is
    // created.
    m_list.m_foreColor = m_foreColor;
    m_list.m_backColor = m_backColor;
    m_list.m_hilightColor = m_hilightColor;
    m_list.m_highlightColor = m_highlightColor;
    m_list.m_borderColor = m_borderColor;
}

void CSetAttenPopup::SetValue(BOOL bForce)
{
    Show(DM()->GetAttenuator(Channel()) != 0 ? L"On" : L"Off", bForce);
}

CSetAnalogFilterPopup::CSetAnalogFilterPopup() : CMenuPopup({1115, 1, 140, FALSE}) {}

void CSetAnalogFilterPopup::SetValue(BOOL)
{
    const int value = DM()->GetAnalogFilter(Channel());
    CString text;
    // A value missing from the table leaves the text empty, which blanks the field instead of
    // keeping the last filter's text.
    for (const FilterText& f : kFilterTexts)
        if (f.value == value) text = f.text;
    Show(text, FALSE);
}

bool CSetAnalogFilterPopup::OnOpen()
{
    m_list.SetCurSel(DM()->GetAnalogFilter(DM()->GetChannel(3)));
    return true;
}

CSetDigitalFilterPopup::CSetDigitalFilterPopup() : CMenuPopup({5555, -1, 140, FALSE}) {}

void CSetDigitalFilterPopup::SetValue(BOOL)
{
    const unsigned int n = DM()->GetDigitalFilter(Channel());
    Show(n == 0 ? CString(L"Off") : CString::Formatted(L"%u", n), FALSE);
}

// ---- User offset

CSetOffset1SignPopup::CSetOffset1SignPopup() : CMenuPopup({1117, 0, 140, TRUE}) {}

void CSetOffset1SignPopup::SetValue(BOOL)
{
    // An offset of 0 counts as positive and gives item 0; -2.5 gives item 1.
    Show(m_list.GetItemText(DM()->GetOffset1(Channel()) < 0.0f ? 1 : 0), FALSE);
}

bool CSetOffset1SignPopup::OnOpen()
{
    // The sign in force, as the field shows it.
    m_list.SetCurSel(DM()->GetOffset1(Channel()) < 0.0f ? 1 : 0);
    return true;
}

CSetOffset1UnitsPopup::CSetOffset1UnitsPopup() : CMenuPopup({1116, 0, 140, TRUE}) {}

void CSetOffset1UnitsPopup::SetValue(BOOL bForce)
{
    const int ch = Channel();
    const int units = DM()->GetUnits(ch);
    const int prefix = DM()->GetOffset1Prefix(ch);
    // dBm and Sun take no prefix: the offset is taken over unscaled.
    if ((units == UNITS_DBM || units == UNITS_SUN) && units != m_shownUnits &&
        prefix != CDataManager::kNoPrefix)
    {
        // Scaled value and prefix change together, or the two forms of the offset would disagree:
        // 0.005 held as 5 milli becomes 0.005 with no prefix. Noting the units in m_shownUnits
        // below keeps later refreshes from repeating this.
        DM()->SetOffset1Scaled(ch, DM()->GetOffset1(ch));
        DM()->SetOffset1Prefix(ch, CDataManager::kNoPrefix);
        m_shownPrefix = CDataManager::kNoPrefix;
        m_shownUnits = units;
        Show(CPrefixUnitsMenu::Label(CDataManager::kNoPrefix, units), TRUE);
        return;
    }
    if (!bForce && prefix == m_shownPrefix && units == m_shownUnits) return;
    m_shownPrefix = prefix;
    m_shownUnits = units;
    Show(CPrefixUnitsMenu::Label(prefix, units), TRUE);
}

// ---- Range, range mode, units, wavelength

CSetRangePopup::CSetRangePopup() : CMenuPopup({1112, 1, 0, FALSE}) {}

void CSetRangePopup::SetValue(BOOL bForce)
{
    const int ch = Channel();
    m_range = readout::FindInt<unsigned short>(ch, L"RANGE", L"CSetRangePopup");
    // The result is dropped on purpose: the call throws when the channel has no UNITS element,
    // before any text is formatted.
    readout::FindElement<enumUnitType>(ch, L"UNITS", L"CSetRangePopup");
    CString text;
    DM()->FormatRangeFullScale(text, ch, m_range.Get());
    Show(text, bForce);
}

bool CSetRangePopup::OnOpen()
{
    // Until SetValue has found the element, the list opens with whatever selection it has.
    if (m_range) m_list.SetCurSel(m_range.Get());
    return true;
}

CSetRgeTypePopup::CSetRgeTypePopup() : CMenuPopup({1113, 1, 0, FALSE}) {}

void CSetRgeTypePopup::SetValue(BOOL bForce)
{
    m_mode = readout::FindInt<enumRangeMode>(Channel(), L"RANGEMODE", L"CSetRgeTypePopup");
    Show(m_mode.Get() != RANGEMODE_MANUAL ? L"Auto" : L"Manual", bForce);
}

bool CSetRgeTypePopup::OnOpen()
{
    if (!m_mode) return true;
    // Item 1 covers all modes but manual, matching the "Auto" text in SetValue.
    m_list.SetCurSel(m_mode.Get() != RANGEMODE_MANUAL ? 1 : 0);
    SetText(m_list.GetItemText(m_list.GetCurSel()));
    return true;
}

CSetUnitsPopup::CSetUnitsPopup() : CMenuPopup({1116, 1, 140, FALSE}) {}

void CSetUnitsPopup::SetValue(BOOL bForce)
{
    Show(CDataManager::GetUnitLongName(DM()->GetUnits(Channel())), bForce);
}

CSetWLPopup::CSetWLPopup() : CMenuPopup({1111, 0, 0, FALSE}) {}

void CSetWLPopup::SetValue(BOOL bForce)
{
    const readout::IntElement wl =
        readout::FindInt<unsigned short>(Channel(), L"WL", L"CSetWLPopup");
    Show(CString::Formatted(L"%d", wl.Get()), bForce);
}

bool CSetWLPopup::OnOpen()
{
    // The list is refreshed before the search, so the selection is made among the current user
    // wavelengths.
    m_list.SetValue(TRUE);
    m_list.SetCurSel(m_list.FindIndex(DM()->GetWL(DM()->GetChannel(3))));
    SetValue(FALSE);
    return true;
}

// ---- Reference prefix and data-store units

CSetRefValUnitsPopup::CSetRefValUnitsPopup(UINT listId) : CMenuPopup({listId, 0, 140, TRUE}) {}

void CSetRefValUnitsPopup::SetValue(BOOL bForce)
{
    // Any m_channel other than 1 reads channel 0. AfterList copies m_channel to the list once, at
    // creation, so it has to be set by then.
    const int ch = m_channel == 1 ? 1 : 0;
    Show(CPrefixUnitsMenu::Label(DM()->GetRefUnitPrefixIndex(ch), DM()->GetRefUnits(ch)), bForce);
}

template <class Menu> void CStoreUnitsPopup<Menu>::SetValue(BOOL bForce)
{
    const int ch = this->Channel();
    // Written as a negation so that a NaN also counts as no sample time.
    if (!(DM()->GetSampleTime(ch) > 0.0f))
    {
        m_enabled = FALSE;
        this->Show(L"--", bForce);
        return;
    }
    m_enabled = TRUE;
    this->Show(this->m_list.GetItemText(static_cast<int>(UnitsIndex(ch))), bForce);
}

template <class Menu> bool CStoreUnitsPopup<Menu>::OnOpen()
{
    // Relies on the last SetValue; returning false makes OnKeyDown drop the Enter, so the list
    // stays closed.
    if (!m_enabled) return false;
    this->m_list.SetValue(FALSE);
    this->ShowViewItem(FALSE, CProgressInfo::kDataStoreView, CProgressInfo::kProgressItem);
    return true;
}

// The member bodies live in this source file, so a store-units pop-up over another menu type needs
// its own line here to link.
template class CStoreUnitsPopup<CRateUnitsMenu>;
template class CStoreUnitsPopup<CTimeUnitsMenu>;

unsigned int CSetRateUnitsPopup::UnitsIndex(int ch) const
{
    return DM()->GetStoreRateUnits(ch);
}

unsigned int CSetTimeUnitsPopup::UnitsIndex(int ch) const
{
    return DM()->GetStoreTimeUnits(ch);
}
