/*
 * Turns stored statistics and math operands into numbers, each paired with a prefix index written
 * back to the data map for a unit label. A refresh reads the raw value, stops if it equals the
 * last one, and otherwise scales it for SetNumber. What is remembered is the unscaled value, so
 * the comparison stays in the source's units. A forced refresh puts the number back to 0 first.
 */
#include "ui/controls/text/ReadingDisplays.h"

#include "datamap/DataManager.h"
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <cmath>

namespace
{
// clang-format off
const CStoreStatDisplay::SStat kMax = {L"CPowerMaxDisplay", &CDataManager::GetStoreMax, true, -FLT_MAX, &CDataManager::SetPMaxUnitPrefixIndex};
// FLT_MAX marks a store without a minimum, where the other marked statistics use -FLT_MAX.
// SetValue tests for equality, so a mark must match its getter exactly.
const CStoreStatDisplay::SStat kMin = {L"CPowerMinDisplay", &CDataManager::GetStoreMin, true, FLT_MAX, &CDataManager::SetPMinUnitPrefixIndex};
const CStoreStatDisplay::SStat kRange = {L"CPowerRgeDisplay", &CDataManager::GetStoreRange, true, -FLT_MAX, &CDataManager::SetPRgeUnitPrefixIndex};
const CStoreStatDisplay::SStat kMean = {L"CPowerMeanDisplay", &CDataManager::GetStoreMean, true, -FLT_MAX, &CDataManager::SetPMeanUnitPrefixIndex};
const CStoreStatDisplay::SStat kStdDev = {L"CPowerStDevDisplay", &CDataManager::GetStoreStdDev, false, 0.0f, &CDataManager::SetPStDevUnitPrefixIndex};
// clang-format on

constexpr int kNoPrefix = CDataManager::kNoPrefix;
} // namespace

CPowerMaxDisplay::CPowerMaxDisplay() : CStoreStatDisplay(kMax) {}
CPowerMinDisplay::CPowerMinDisplay() : CStoreStatDisplay(kMin) {}
CPowerRgeDisplay::CPowerRgeDisplay() : CStoreStatDisplay(kRange) {}
CPowerMeanDisplay::CPowerMeanDisplay() : CStoreStatDisplay(kMean) {}
CPowerStDevDisplay::CPowerStDevDisplay() : CStoreStatDisplay(kStdDev) {}

void CStoreStatDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = dm->GetChannel(m_channel);
    if (bForce)
    {
        // The 0 shown here and the cleared prefix agree with m_last, so a statistic that is 0 or
        // missing can return early below.
        m_last = 0.0f;
        SetNumber(0.0f);
        (dm->*m_stat.setPrefix)(ch, kNoPrefix);
    }
    float x = (dm->*m_stat.get)(ch);
    if (x == m_last || (m_stat.hasNoValueMark && x == m_stat.noValueMark)) return;
    m_last = x;
    int p = kNoPrefix;
    if (!CDataManager::IsUnitPrefixable(dm->GetUnits(ch)) || x == 0.0f)
        ;
    else if (dm->GetRangeMode(ch) != RANGEMODE_MANUAL)
        p = CDataManager::ScaleToPrefix(x);
    else
    {
        // In manual mode the range's full scale picks the prefix, not the reading, so the prefix
        // holds still while the reading moves within the range.
        p = readout::ScaleByFullScale(x, dm->GetRangeFullScale(ch, dm->GetRange(ch)));
        if (p < 0)
        {
            // No full scale: no number to show.
            x = FLT_MAX;
            p = kNoPrefix;
        }
    }
    SetNumber(x);
    (dm->*m_stat.setPrefix)(ch, p);
}

void CStatsNumber::SetValue(BOOL bForce)
{
    if (!m_stats || bForce)
    {
        m_stats = nullptr;
        m_stats = readout::FindElement<float>(2, L"STATS", L"CStatsNumber");
        m_last = 0.0f;
        SetNumber(0.0f);
    }
    float x = m_stats->GetValue();
    if (x == m_last) return;
    m_last = x;
    CDataManager* dm = CDataManager::GetInstance();
    int p = kNoPrefix;
    // Amps are shown unscaled.
    if (x != 0.0f && dm->GetUnits(dm->GetChannel(m_channel)) != UNITS_AMPS)
        p = CDataManager::ScaleToPrefix(x);
    SetNumber(x);
    dm->SetStatPrefix(p);
}

namespace
{
// Readings and reference values of A and B, looked up once for every math number.
struct SMathSources
{
    CElementObject<float>* lmv[2] = {};
    CElementObject<float>* ref[2] = {};
};

const SMathSources& MathSources()
{
    // Built on the first call and then kept; a look-up that throws leaves it unbuilt, so the next
    // call tries again. A forced refresh does not repeat it, so these elements must stay in place.
    static const SMathSources s = []
    {
        SMathSources m;
        for (int ch = 0; ch < 2; ++ch)
        {
            m.lmv[ch] = readout::FindElement<float>(ch, L"LMV", L"CMathNumber");
            m.ref[ch] = readout::FindElement<float>(ch, L"REFVALUE", L"CMathNumber");
        }
        return m;
    }();
    return s;
}

// True for magnitudes strictly between FLT_MIN and FLT_MAX, which turns away 0 as a divisor, the
// FLT_MAX mark, infinities and NaN.
bool Between(float x)
{
    const float a = std::fabs(x);
    return a > FLT_MIN && a < FLT_MAX;
}

enum
{
    kOpPlus = 0,
    kOpMinus = 1,
    kOpPercent = 2,
    kOpDb = 3,
    kOpRatio = 4
};
constexpr int kCompanionId = 253;
} // namespace

// The unit is set even when the result is FLT_MAX, and an unknown operator code adds. With a = 2
// and b = 8, percent gives 25 and ratio 0.25.
float CMathNumber::Compute(int op, float a, float b, int sourceUnit, int& unit)
{
    switch (op)
    {
    case kOpMinus:
        unit = sourceUnit;
        return a - b;
    case kOpPercent:
        unit = UNITS_PERCENT;
        return Between(b) ? a / b * 100.0f : FLT_MAX;
    case kOpDb:
        unit = UNITS_DB;
        // The signs must agree so that log10 gets a positive quotient; two negatives are accepted.
        // With a = 100 and b = 1 the result is 20.
        if ((a < 0.0f) != (b < 0.0f) || !Between(a) || !Between(b)) return FLT_MAX;
        return 10.0f * std::log10(a / b);
    case kOpRatio:
        unit = -1;
        return Between(b) ? a / b : FLT_MAX;
    default:
        unit = sourceUnit;
        return a + b;
    }
}

void CMathNumber::ShowWithCompanion(bool show)
{
    CWnd* companion = nullptr;
    CMainFrame* frame = GetMainFrame();
    CPMView* view = frame ? frame->GetCurrentView() : nullptr;
    if (view && (view->GetViewID() == 100 || view->GetViewID() == 103))
        companion = view->GetDlgItem(kCompanionId);
    const int cmd = show ? SW_SHOW : SW_HIDE;
    if (m_hWnd) ShowWindow(cmd);
    if (companion) companion->ShowWindow(cmd);
}

void CMathNumber::SetValue(BOOL bForce)
{
    const SMathSources& src = MathSources();
    if (!m_mathNum || !m_prefix || !m_operator || !m_src1 || !m_src2 || !m_disp || bForce)
    {
        // m_mathNum is cleared first and assigned last. If a look-up in between throws, it is
        // still null and the next refresh repeats the whole set.
        m_mathNum = nullptr;
        const wchar_t* cls = L"CMathNumber";
        auto* num = readout::FindElement<float>(2, L"MATHNUM", cls);
        m_prefix = readout::FindElement<int>(2, L"MATHPREFIX", cls);
        m_operator = readout::FindElement<enumMathOperator>(2, L"MATHOPERATOR", cls);
        m_src1 = readout::FindElement<enumMathSource>(2, L"MATHSRC1", cls);
        m_src2 = readout::FindElement<enumMathSource>(2, L"MATHSRC2", cls);
        m_disp = readout::FindElement<int>(2, L"MATHDISP", cls);
        m_mathNum = num;
        m_lastDisp = -1;
        m_last = 0.0f;
        SetNumber(0.0f);
    }
    const int disp = m_disp->GetValue();
    if (disp != m_lastDisp)
    {
        m_lastDisp = disp;
        ShowWithCompanion(disp != 0);
    }
    if (disp == 0) return;

    CDataManager* dm = CDataManager::GetInstance();
    auto source = [&](int code, float& value, int& unit)
    {
        // Bit 0 picks the channel, and codes 2 and 3 the reference value, so 3 is channel 1's
        // reference. A code outside 0 to 3 counts as channel 0's reading.
        if (code < 0 || code > 3) code = 0;
        const int ch = code & 1;
        if (code < 2)
        {
            value = src.lmv[ch]->GetValue();
            unit = dm->GetUnits(ch);
        }
        else
        {
            value = src.ref[ch]->GetValue();
            unit = dm->GetRefUnits(ch);
        }
    };
    float a = 0.0f, b = 0.0f;
    int unitA = 0, unitB = 0;
    source(m_src1->GetValue(), a, unitA);
    source(m_src2->GetValue(), b, unitB);
    const int op = m_operator->GetValue();
    // Sources of different units have no result.
    int unit = -1;
    float r = unitA == unitB ? Compute(op, a, b, unitA, unit) : FLT_MAX;
    // Written before the unchanged test because the unit can change while the number does not:
    // with a = 4 and b = 2, minus and ratio both give 2.
    dm->SetMathUnits(static_cast<enumUnitType>(unit));
    if (r == m_last) return;
    m_last = r;
    int p = kNoPrefix;
    const bool ratio = op == kOpPercent || op == kOpDb || op == kOpRatio;
    if (r != 0.0f && !ratio && CDataManager::IsUnitPrefixable(unitA))
        p = CDataManager::ScaleToPrefix(r);
    SetNumber(r);
    m_prefix->SetValue(p);
}
