/*
 * Lets the user pick a sign, a prefix or a time unit for a value kept in the data manager. Each
 * list is filled when its window is created and selects the setting in force; an accepted choice
 * is written straight back. The prefix menus share one base that builds the labels and checks the
 * choice, while the derived classes supply the channel, the prefix in force and the way to store a
 * new one. The time-unit menus share their four labels in the same way. Where a quantity is held
 * both as a shown number and as a full value, the code updates the two together.
 */
#include "ui/controls/menus/ValueUnitMenus.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "ui/controls/menus/MenuCommands.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace menu_commands;

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

} // namespace

// ---- Offset sign

int COffset1SignMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    AddStrings(*this, {L"+", L"-"});
    // The items must exist before one can be selected. An offset of zero shows "+".
    SetCurSel(DM()->GetOffset1(CurrentChannel()) < 0.0f ? 1 : 0);
    return 0;
}

void COffset1SignMenu::Apply(int reason)
{
    const int sel = GetCurSel();
    if (reason != MENU_ACCEPT || (sel != 0 && sel != 1)) return;
    const int ch = CurrentChannel();
    const float scaled = DM()->GetOffset1Scaled(ch);
    // With "-" chosen and 2.5 stored, the two tests differ and -2.5 is written; with -2.5 stored
    // they agree and nothing happens.
    if ((sel == 0) == (scaled >= 0.0f)) return; // the sign is already the chosen one
    const float negated = -scaled;
    DM()->SetOffset1Scaled(ch, negated);
    // The unscaled offset is derived from the negated number and the prefix in force, so both
    // forms carry the same sign.
    DM()->SetOffset1(ch, CDataManager::FromPrefix(negated, DM()->GetOffset1Prefix(ch)));
}

// ---- Prefix lists

CString CPrefixUnitsMenu::Label(int prefix, int unit)
{
    CString s;
    s += CDataManager::GetPrefixLetter(prefix);
    return s + CDataManager::GetUnitShortName(unit);
}

int CPrefixUnitsMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    Rebuild();
    return 0;
}

void CPrefixUnitsMenu::Rebuild()
{
    const int units = DM()->GetUnits(Channel());
    const bool prefixable = CDataManager::IsUnitPrefixable(units);
    std::lock_guard<std::mutex> lk(m_lock);
    // The labels depend on the unit alone, so an unchanged unit just moves the selection.
    // ForgetState sets the cached unit to -1 to force new labels.
    if (units != m_cachedUnits)
    {
        m_cachedUnits = units;
        RemoveAllItems();
        // Prefixes count from 1 and items from 0: prefix 4 is item 3. A unit without prefixes has
        // a single label, item 0.
        if (!prefixable)
            AddString(Label(CDataManager::kNoPrefix, units));
        else
            for (int p = 1; p <= 8; ++p)
                AddString(Label(p, units));
    }
    // The prefix in force, whoever set it.
    SetCurSel(prefixable ? PrefixIndex() - 1 : 0);
}

void CPrefixUnitsMenu::Apply(int reason)
{
    // No selection gives p = 0 and is refused. The single label of a unit without prefixes gives p
    // = 1, which ApplyPrefix ignores because prefixable is then false.
    const int p = GetCurSel() + 1;
    if (reason != MENU_ACCEPT || p < 1 || p > 8) return;
    const int ch = Channel();
    ApplyPrefix(ch, p, CDataManager::IsUnitPrefixable(DM()->GetUnits(ch)));
}

int COffset1UnitsMenu::Channel() const
{
    return CurrentChannel();
}

int COffset1UnitsMenu::PrefixIndex() const
{
    return DM()->GetOffset1Prefix(Channel());
}

void COffset1UnitsMenu::ApplyPrefix(int ch, int p, BOOL prefixable)
{
    if (!prefixable)
    {
        DM()->SetOffset1Prefix(ch, CDataManager::kNoPrefix);
        return;
    }
    DM()->SetOffset1Prefix(ch, p);
    // The number shown stays and the full offset is recomputed from it with the new prefix.
    DM()->SetOffset1(ch, CDataManager::FromPrefix(DM()->GetOffset1Scaled(ch), p));
}

int CRefValUnitsMenu::Channel() const
{
    // Values other than 1, including the default 2, mean channel A.
    return m_channelParam == 1 ? 1 : 0;
}

int CRefValUnitsMenu::PrefixIndex() const
{
    return DM()->GetRefUnitPrefixIndex(Channel());
}

void CRefValUnitsMenu::ApplyPrefix(int ch, int p, BOOL prefixable)
{
    // The reference takes over the channel's present unit in both cases, before its prefix is set.
    DM()->SetRefUnits(ch, DM()->GetUnits(ch));
    if (!prefixable)
    {
        DM()->SetRefUnitPrefixIndex(ch, CDataManager::kNoPrefix);
        return;
    }
    DM()->SetRefUnitPrefixIndex(ch, p);
    float x = DM()->GetRefValueScaled(ch);
    // Zero is the same value under every prefix, so there is nothing to recompute.
    if (x == 0.0f) return;
    DM()->SetRefValue(ch, CDataManager::FromPrefixByStep(x, p));
}

// ---- Data-store units

int CStoreUnitsMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    AddStrings(*this, {L"ms", L"sec", L"min", L"hr"});
    // The stored unit index is also the item index: 0 is "ms", 3 is "hr".
    SetCurSel(static_cast<int>(UnitsIndex(CurrentChannel())));
    return 0;
}

void CStoreUnitsMenu::SetValue(BOOL)
{
    SetCurSel(static_cast<int>(UnitsIndex(CurrentChannel())));
}

unsigned int CRateUnitsMenu::UnitsIndex(int ch) const
{
    return DM()->GetStoreRateUnits(ch);
}

void CRateUnitsMenu::Apply(int reason)
{
    const int s = GetCurSel();
    if (reason != MENU_ACCEPT || !IsValidIndex(s)) return;
    const int ch = CurrentChannel();
    // Scales the interval by the new unit's factor over the old one's. The work is done in double
    // because the product can exceed 32 bits, and the old unit must be read before it is
    // overwritten below.
    double x = static_cast<double>(DM()->GetStoreInterval(ch)) * CDataManager::GetTimeUnitFactor(s);
    const int r = static_cast<int>(DM()->GetStoreRateUnits(ch));
    if (r > 0) x /= CDataManager::GetTimeUnitFactor(r);
    DM()->SetStoreRateUnits(ch, static_cast<unsigned int>(s));
    // The interval command's limits: at least one reading, at most a signed 32-bit count.
    DM()->SetStoreInterval(ch, static_cast<unsigned int>(std::clamp(x, 1.0, double(INT_MAX))));
}

unsigned int CTimeUnitsMenu::UnitsIndex(int ch) const
{
    return DM()->GetStoreTimeUnits(ch);
}

void CTimeUnitsMenu::Apply(int reason)
{
    const int s = GetCurSel();
    if (reason != MENU_ACCEPT || !IsValidIndex(s)) return;
    const int ch = CurrentChannel();
    const double t = DM()->GetSampleTime(ch);
    // Without a positive sample time the size cannot be worked out from a duration, so just the
    // unit changes.
    if (t > 0.0)
    {
        // y is the time between two stored readings and x the whole storing time in the new unit;
        // x / y is the number of readings that fill it. If the new factor is 60 times the old one,
        // 100 readings become 6000 before the clamp.
        const double y = static_cast<double>(DM()->GetStoreInterval(ch)) * t;
        double x =
            CDataManager::GetTimeUnitFactor(s) * static_cast<double>(DM()->GetStoreSize(ch)) * y;
        const int r = static_cast<int>(DM()->GetStoreTimeUnits(ch));
        if (r > 0) x /= CDataManager::GetTimeUnitFactor(r);
        const double size = std::clamp(x / y, 1.0, double(CDataStore::kMaxSamples));
        DM()->SetStoreSize(ch, static_cast<unsigned int>(size));
    }
    DM()->SetStoreTimeUnits(ch, static_cast<unsigned int>(s));
}
