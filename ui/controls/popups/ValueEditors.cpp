/*
 * Runs the number fields for data-store rate, duration and size, multipliers, offset, reference
 * value and trigger delay. SetValue refreshes a field from the data manager or a channel element
 * and leaves the number alone during an edit; OnKeyDown hands Applying a function that stores the
 * entered number or sends it as a command. The three data-store fields are linked: the shown rate
 * is sample time times interval, and the duration is that times the store size. They therefore
 * depend on one another's settings, and a missing sample time makes rate and duration not
 * applicable.
 */
#include "ui/controls/popups/ValueEditors.h"

#include "datamap/DataStore.h"
#include "ui/controls/menus/PMenu.h"
#include "ui/controls/text/ProgressInfo.h"
#include "ui/controls/text/ReadoutSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The largest 32-bit unsigned value, kept as a double so that limits are tested before the
// conversion to an integer.
constexpr double kMaxInterval = 4294967295.0;
constexpr unsigned int kLastUnit = 3;

double Factor(unsigned int u)
{
    return static_cast<double>(CDataManager::GetTimeUnitFactor(static_cast<int>(u)));
}

bool PartlyFilled(int ch)
{
    // A channel without a store counts as not partly filled, so editing stays possible.
    CDataStore* store = DM()->GetDataStore(ch);
    return store && store->IsPartlyFilled();
}

// The creation set-up of a float editor.
void SetUp(COwnFloatEdit& field, int decimals, float maximum, float value)
{
    field.SetDecimals(decimals);
    field.SetMaximum(maximum);
    field.SetFloatValue(value);
}

bool StartsOrEndsEdit(UINT nChar)
{
    return nChar == VK_RETURN || nChar == VK_F4;
}

// The element of key on channel ch, looked up again when missing, forced or on another
// channel; throws naming the class when the map has none.
template <class T>
void FindAgain(CDataObject*& element, int& elementCh, int ch, BOOL bForce, const wchar_t* key,
               const wchar_t* className)
{
    if (element && !bForce && elementCh == ch) return;
    // Cleared before the look-up: if that throws, no stale pointer survives and the next call
    // searches again.
    element = nullptr;
    element = readout::FindElement<T>(ch, key, className);
    elementCh = ch;
}

float FloatOf(CDataObject* element)
{
    // The cast is unchecked, so the element must be non-null and come from a look-up for float.
    return static_cast<CElementObject<float>*>(element)->GetValue();
}

// Shows v when it changed or when forced.
void ShowChanged(COwnFloatEdit& field, float& shown, float v, BOOL bForce)
{
    if (v == shown && !bForce) return;
    shown = v;
    field.SetFloatValue(v);
}
} // namespace

// ---- Data-store rate and duration

float CDataStoreEditor::ScaleToUnits(int ch, double x, unsigned int u,
                                     void (CDataManager::*store)(int, unsigned int))
{
    const unsigned int given = u;
    // A unit index above the last one is brought into range first; it then differs from the given
    // one and is written back below.
    u = std::min(u, kLastUnit);
    double v = x / Factor(u);
    // Moves to larger units while the number is too wide for the field, then to smaller ones while
    // it is below 0.1. With factors 1 and 60 for units 0 and 1, 120000 in unit 0 becomes 2000 in
    // unit 1, and 3 in unit 1 would be 0.05, so it drops to 3 in unit 0. Dividing x afresh avoids
    // piling up rounding errors. An x of 0 ends in unit 0.
    while (v >= 100000.0 && u < kLastUnit)
        v = x / Factor(++u);
    while (v < 0.1 && u > 0)
        v = x / Factor(--u);
    // A mere refresh can thus change the stored unit setting, which the unit pop-up shows as well.
    if (u != given) (DM()->*store)(ch, u);
    return static_cast<float>(v);
}

bool CDataStoreEditor::Refused() const
{
    return !m_enabled || PartlyFilled(Channel());
}

void CDataStoreEditor::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!StartsOrEndsEdit(nChar))
    {
        CValueEditor<COwnFloatEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Enter and F4 are dropped here, so no edit starts while the field is not applicable or the
    // store is partly filled.
    if (Refused()) return;
    Applying(nChar, nRepCnt, nFlags, [this] { Store(); });
}

void CDataStoreEditor::ShowNotApplicable()
{
    // Keeps Refused true until a later SetValue finds a sample time.
    m_enabled = FALSE;
    SetText(L"Rep. Rate");
}

float CSetDSRate::ScaleToRateUnits(int ch, double x)
{
    return ScaleToUnits(ch, x, DM()->GetStoreRateUnits(ch), &CDataManager::SetStoreRateUnits);
}

float CSetDSTime::ScaleToTimeUnits(int ch, double x)
{
    return ScaleToUnits(ch, x, DM()->GetStoreTimeUnits(ch), &CDataManager::SetStoreTimeUnits);
}

int CSetDSRate::OnCreate(LPCREATESTRUCT cs)
{
    if (CDataStoreEditor::OnCreate(cs) < 0) return -1;
    SetUp(*this, 1, 99999.9f, 0.1f);
    return 0;
}

void CSetDSRate::SetValue(BOOL bForce)
{
    if (Busy()) return;
    const int ch = Channel();
    const float s = DM()->GetSampleTime(ch);
    const unsigned int n = DM()->GetStoreInterval(ch);
    // Compares the inputs, not the scaled result, so a new rate unit alone is picked up here only
    // by a forced call.
    if (!bForce && m_shownOnce && n == m_shownInterval && s == m_shownTime) return;
    m_shownOnce = true;
    m_shownInterval = n;
    m_shownTime = s;
    if (!(s > 0.0f))
    {
        ShowNotApplicable();
        return;
    }
    m_enabled = TRUE;
    SetFloatValue(ScaleToRateUnits(ch, static_cast<double>(s) * n));
}

void CSetDSRate::Store()
{
    ShowViewItem(FALSE, CProgressInfo::kDataStoreView, CProgressInfo::kProgressItem);
    const int ch = Channel();
    const double s = DM()->GetSampleTime(ch);
    // Without a sample time there is no interval to work out.
    if (!(s > 0.0)) return;
    double p = Factor(DM()->GetStoreRateUnits(ch)) * static_cast<double>(GetFloatValue());
    // With sample times above 0.1 the period is moved to the nearest multiple of s and a hint is
    // shown. For s = 0.25 and p = 0.6, p / s is 2.4, k is 2 and p becomes 0.5. Shorter sample
    // times leave the entered number in the field and only round the interval at the end.
    if (s > 0.1 && p / s != std::floor(p / s))
    {
        const double k = std::floor((p + s / 2.0) / s);
        // A period that would round to nothing becomes one sample time; an entered 0 is already a
        // whole multiple and stores interval 0.
        p = k == 0.0 ? s : s * k;
        SetFloatValue(ScaleToRateUnits(ch, p));
        DM()->SetHintText(L"Rate rounded per detector/measurement settings");
    }
    double d = std::max(p / s, 0.0);
    if (d > kMaxInterval)
    {
        d = kMaxInterval;
        SetFloatValue(ScaleToRateUnits(ch, s * kMaxInterval));
    }
    // Adding 0.5 rounds to the nearest integer; the second limit is needed because kMaxInterval +
    // 0.5 would not fit an unsigned int.
    DM()->SetStoreInterval(ch, static_cast<unsigned int>(std::min(d + 0.5, kMaxInterval)));
}

int CSetDSTime::OnCreate(LPCREATESTRUCT cs)
{
    if (CDataStoreEditor::OnCreate(cs) < 0) return -1;
    SetUp(*this, 4, 99999.9f, 1.0f);
    return 0;
}

void CSetDSTime::SetValue(BOOL bForce)
{
    if (Busy()) return;
    const int ch = Channel();
    const double s = DM()->GetSampleTime(ch);
    // Marks a missing sample time; real durations are products of non-negative numbers and cannot
    // equal it.
    double d = -2.0;
    // The first factor is made a double so that size times interval is not multiplied as integers:
    // 250000 * 100000 would overflow 32 bits.
    if (s > 0.0) d = static_cast<double>(DM()->GetStoreSize(ch)) * DM()->GetStoreInterval(ch) * s;
    if (!bForce && d == m_shown) return;
    // Remembers the duration before it is limited, so the comparison above still recognises it
    // next time.
    m_shown = d;
    if (d > kMaxDuration)
        d = kMaxDuration;
    else if (d == -2.0)
    {
        ShowNotApplicable();
        return;
    }
    m_enabled = TRUE;
    SetFloatValue(ScaleToTimeUnits(ch, d));
}

void CSetDSTime::Store()
{
    ShowViewItem(FALSE, CProgressInfo::kDataStoreView, CProgressInfo::kProgressItem);
    const int ch = Channel();
    // Recording is switched off before the size changes, and also when the test below leaves the
    // size alone.
    DM()->SetStoreRecording(ch, FALSE);
    const double s = DM()->GetSampleTime(ch);
    const double period = DM()->GetStoreInterval(ch) * s;
    // A zero period, from interval 0, would otherwise be a divisor below.
    if (!(s > 0.0) || !(period > 0.0)) return;
    // Clamped while still a double, so the count never wraps.
    const double wanted =
        Factor(DM()->GetStoreTimeUnits(ch)) * static_cast<double>(GetFloatValue()) / period + 0.5;
    // The upper limit is one more than kMaxSamples, so an excessive request still fails the next
    // test and the field is corrected. With a period of 0.5, an entered 10.2 gives 20.4 + 0.5 and
    // so 20 samples.
    unsigned int n = static_cast<unsigned int>(
        std::clamp(wanted, 0.0, static_cast<double>(CSetSamples::kMaxSamples) + 1.0));
    if (n > static_cast<unsigned int>(CSetSamples::kMaxSamples))
    {
        n = CSetSamples::kMaxSamples;
        SetFloatValue(ScaleToTimeUnits(ch, period * CSetSamples::kMaxSamples));
    }
    DM()->SetStoreSize(ch, n);
}

// ---- Multipliers

int CSetMultiplierVal::OnCreate(LPCREATESTRUCT cs)
{
    if (CValueEditor<COwnFloatEdit>::OnCreate(cs) < 0) return -1;
    SetUp(*this, 4, 99999.9f, 1.0f);
    return 0;
}

void CSetMultiplierVal::SetValue(BOOL bForce)
{
    // Only applying stops the refresh here; during an edit the element is still looked up, and
    // just the display waits.
    if (m_applying) return;
    const int ch = Channel();
    // Resetting m_shown, rather than forcing ShowChanged, lets the request outlast an edit: the
    // value appears on the first refresh afterwards.
    if (!m_element || bForce || ch != m_elementCh) m_shown = -1.0f; // shown anew
    FindAgain<float>(m_element, m_elementCh, ch, bForce, GetKey().GetString(),
                     L"CSetMultiplierVal");
    if (IsEditing()) return;
    ShowChanged(*this, m_shown, FloatOf(m_element), FALSE);
}

void CSetMultiplierVal::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN)
    {
        CValueEditor<COwnFloatEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    Applying(nChar, nRepCnt, nFlags, [this] { StoreValue(DM(), Channel(), GetFloatValue()); });
}

void CSetMultiplier1Val::StoreValue(CDataManager* dm, int channel, float value)
{
    dm->SetMultiplier1(channel, value);
}

void CSetMultiplier2Val::StoreValue(CDataManager* dm, int channel, float value)
{
    dm->SetMultiplier2(channel, value);
}

// ---- User offset and reference value

int CSetOffset1Val::OnCreate(LPCREATESTRUCT cs)
{
    if (CValueEditor<COwnFloatEdit>::OnCreate(cs) < 0) return -1;
    SetUp(*this, 4, 99999.9f, 1.0f);
    return 0;
}

void CSetOffset1Val::SetValue(BOOL bForce)
{
    if (Busy()) return;
    // Only the magnitude is shown; the sign has its own pop-up.
    ShowChanged(*this, m_shown, std::fabs(DM()->GetOffset1Scaled(Channel())), bForce);
}

void CSetOffset1Val::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN)
    {
        CValueEditor<COwnFloatEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    Applying(nChar, nRepCnt, nFlags,
             [this]
             {
                 // While an edit is still open the number is not final, so nothing is stored.
                 if (IsEditing()) return;
                 const int ch = Channel();
                 float v = GetFloatValue();
                 // The field holds no sign, so the one in force is put back: entering 2.5 over -4
                 // stores -2.5.
                 if (DM()->GetOffset1Scaled(ch) < 0.0f) v = -v;
                 DM()->SetOffset1Scaled(ch, v);
                 // Both forms are written, since this field reads the scaled offset and the sign
                 // pop-up the plain one.
                 DM()->SetOffset1(ch, CDataManager::FromPrefix(v, DM()->GetOffset1Prefix(ch)));
             });
}

int CSetRefVal::OnCreate(LPCREATESTRUCT cs)
{
    if (CValueEditor<COwnFloatEdit>::OnCreate(cs) < 0) return -1;
    SetUp(*this, 4, 99999.9f, 1.0f);
    return 0;
}

void CSetRefVal::SetValue(BOOL)
{
    if (Busy()) return;
    ShowChanged(*this, m_shown, DM()->GetRefValueScaled(RefChannel()), FALSE);
}

void CSetRefVal::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN)
    {
        CValueEditor<COwnFloatEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    Applying(nChar, nRepCnt, nFlags,
             [this]
             {
                 if (IsEditing()) return;
                 const int ch = RefChannel();
                 float x = GetFloatValue();
                 DM()->SetRefValueScaled(ch, x);
                 // For units that take no prefix the plain value equals the entered one.
                 if (CDataManager::IsUnitPrefixable(DM()->GetUnits(ch)))
                     x = CDataManager::FromPrefixByStep(x, DM()->GetRefUnitPrefixIndex(ch));
                 DM()->SetRefValue(ch, x);
             });
}

// ---- Trigger delay

int CSetTrigDelay::OnCreate(LPCREATESTRUCT cs)
{
    if (CValueEditor<COwnFloatEdit>::OnCreate(cs) < 0) return -1;
    SetUp(*this, 4, 10000.0f, 0.0f);
    return 0;
}

void CSetTrigDelay::SetValue(BOOL bForce)
{
    // Looked up even during an edit, so the element always belongs to the field's current channel
    // once this returns.
    FindAgain<float>(m_element, m_elementCh, Channel(), bForce, L"TRIGGERHOLDOFF",
                     L"CSetTrigDelay");
    if (Busy()) return;
    ShowChanged(*this, m_shown, FloatOf(m_element), bForce);
}

void CSetTrigDelay::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN)
    {
        CValueEditor<COwnFloatEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    Applying(nChar, nRepCnt, nFlags,
             [this]
             {
                 // The delay goes out as a command, with six decimals: 12.5 is sent as
                 // "PM:TRIG:HOLD 12.500000". The element that SetValue reads is not written here.
                 SubmitChannelCommand(
                     Channel(),
                     CString::Formatted(L"PM:TRIG:HOLD %f", static_cast<double>(GetFloatValue())));
             });
}

// ---- Data-store size

int CSetSamples::OnCreate(LPCREATESTRUCT cs)
{
    if (CValueEditor<COwnIntEdit>::OnCreate(cs) < 0) return -1;
    SetNumDigits(6);
    SetIntValue(0);
    return 0;
}

void CSetSamples::SetValue(BOOL bForce)
{
    if (Busy()) return;
    const int ch = Channel();
    const unsigned int n = DM()->GetStoreSize(ch);
    const bool noTime = !(DM()->GetSampleTime(ch) > 0.0f);
    // The missing sample time is compared too, because it changes the digit count even when the
    // size stays the same.
    if (!bForce && static_cast<long long>(n) == m_shown && noTime == m_shownNoTime) return;
    m_shown = n;
    m_shownNoTime = noTime;
    // A size of 250 gets three digits, or six when there is no sample time.
    SetNumDigits(CString::Formatted(noTime ? L"%6u" : L"%u", n).GetLength());
    SetIntValue(static_cast<int>(std::min(n, 99999999u)));
}

void CSetSamples::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!StartsOrEndsEdit(nChar))
    {
        CValueEditor<COwnIntEdit>::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Unlike rate and duration, the size can be edited without a sample time; only a partly filled
    // store blocks it.
    if (PartlyFilled(Channel())) return;
    Applying(nChar, nRepCnt, nFlags,
             [this]
             {
                 ShowViewItem(FALSE, CProgressInfo::kDataStoreView, CProgressInfo::kProgressItem);
                 // Negative entries become 0, which keeps the later conversion to unsigned from
                 // wrapping.
                 int n = std::max(GetIntValue(), 0);
                 if (n > kMaxSamples)
                 {
                     n = kMaxSamples;
                     SetIntValue(n);
                 }
                 DM()->SetStoreSize(Channel(), static_cast<unsigned int>(n));
             });
}
