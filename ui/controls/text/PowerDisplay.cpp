#include "ui/controls/text/PowerDisplay.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "ui/controls/text/ReadoutSupport.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr int kMilli = 4;
constexpr int kKilo = 6;

// Thermopile readings in W, by magnitude: the number is v times the factor, with its
// prefix and digit count; variant B (thermopile types 2 and 4) differs below 10 mW.
struct SThermRow
{
    double below; // |v| below this, in W
    float factor;
    int prefix;
    int digitsA;
    int digitsB;
};
constexpr SThermRow kThermRows[] = {
    {0.01, 1000.0f, kMilli, 1, 3},
    {0.1, 1000.0f, kMilli, 2, 3},
    {1.0, 1000.0f, kMilli, 3, 3},
    {10.0, 1.0f, CDataManager::kNoPrefix, 3, 3},
    {100.0, 1.0f, CDataManager::kNoPrefix, 4, 4},
    {1000.0, 1.0f, CDataManager::kNoPrefix, 5, 5},
    {10000.0, 0.001f, kKilo, 3, 3},
    {100000.0, 0.001f, kKilo, 4, 4},
    {1000000.0, 0.001f, kKilo, 5, 5},
};

CPowerDisplay::Scaled Thermopile(float v, bool variantB)
{
    const double a = std::fabs(static_cast<double>(v));
    if (a < 1.0)
    {
        // Below 1 W the bounds are tested on the milliwatts.
        const float mw = v * 1000.0f;
        const double m = std::fabs(static_cast<double>(mw));
        if (!variantB && m < 1.0) return {0.0f, kMilli, 1};
        if (variantB && m < static_cast<double>(0.001f)) return {0.0f, kMilli, 4};
        if (variantB && m < 1.0) return {mw, kMilli, 4};
    }
    for (const SThermRow& r : kThermRows)
        if (a < r.below) return {v * r.factor, r.prefix, variantB ? r.digitsB : r.digitsA};
    return {v, CDataManager::kNoPrefix, -1};
}
} // namespace

CPowerDisplay::Scaled CPowerDisplay::ScaleReading(int ch, float v)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int units = dm->GetUnits(ch);
    if (v == 0.0f || !CDataManager::IsUnitPrefixable(units))
        return {v, CDataManager::kNoPrefix, -1};
    if (dm->GetDetectorType(ch) == DETECTOR_THERMOPILE && units == UNITS_WATTS &&
        dm->GetThermAutoScale(ch) == 1)
    {
        CDetectorData* det = dm->GetDetectorData(ch);
        const int type = det ? det->GetThermopileType() : 0;
        return Thermopile(v, type == 2 || type == 4);
    }
    if (dm->GetRange(ch) == 0 || dm->GetMode(ch) == MODE_RMS)
    {
        // By the value; with range 0 the lowest prefix is p.
        const int p = CDataManager::ScaleToPrefix(v, dm->GetRange(ch) == 0 ? 1 : 0);
        return {v, p, -1};
    }
    // By the range's full scale, so that the prefix stays within a range; without a full
    // scale there is no reading to show.
    const int p = readout::ScaleByFullScale(v, dm->GetRangeFullScale(ch, dm->GetRange(ch)));
    if (p < 0) return {FLT_MAX, CDataManager::kNoPrefix, -1};
    return {v, p, -1};
}

void CPowerDisplay::UseFont(int state, double factor)
{
    if (m_fontState == state) return;
    m_fontState = state;
    LOGFONT lf{};
    GetFont()->GetLogFont(&lf);
    if (GetFontHeight() == 0)
    {
        // A control that fits its own font: the status texts start from a share of the
        // present height, the reading fits again.
        if (state == kReadingFont)
        {
            SetAutoFit(TRUE);
            return;
        }
        lf.lfHeight = static_cast<LONG>(lf.lfHeight * factor);
    }
    else
        lf.lfHeight = static_cast<LONG>(GetFontHeight() * factor);
    if (state == kReadingFont) SetAutoFit(FALSE);
    CFont font;
    if (font.CreateFontIndirect(&lf)) SetFont(&font);
}

void CPowerDisplay::ShowReading(int ch)
{
    const float v = m_lmv->GetValue();
    if (v == m_lastValue) return;
    m_lastValue = v;
    const Scaled s = ScaleReading(ch, v);
    SetNumber(s.number);
    CDataManager::GetInstance()->SetUnitPrefixIndex(ch, s.prefix);
    // The thermopile rules set the digit count by magnitude.
    if (s.digits > 0) m_precision->SetValue(s.digits);
}

void CPowerDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = dm->GetChannel(m_channel);
    if (!m_lmv || bForce)
    {
        m_lmv = nullptr;
        m_lmv = readout::FindElement<float>(ch, L"LMV", L"CPowerDisplay");
        m_lastValue = -1.0f;
        SetNumber(0.0f);
        dm->SetUnitPrefixIndex(ch, CDataManager::kNoPrefix);
    }
    if (!readout::IsChannel(ch)) return; // only the channel maps hold LMV
    const int present = dm->GetDetPresent(ch) ? 1 : 0;
    CDetectorData* det = dm->GetDetectorData(ch);
    const int valid = present && det && det->IsValid() ? 1 : 0;
    const int mode = dm->GetMode(ch) != MODE_NONE ? 1 : 0;
    const BYTE raw = dm->IsRawMode(ch) ? 1 : 0;
    if (!m_precision || bForce)
    {
        m_precision = nullptr;
        m_precision = readout::FindElement<int>(ch, L"DISPLAYPRECISION", L"CPowerDisplay");
        m_lastDigits = -1;
        if (bForce)
        {
            // The opposite of the present state, so that the status is decided again.
            m_detPresent[ch] = !present;
            m_headValid[ch] = !valid;
            m_mode[ch] = !mode;
            m_raw[ch] = !raw;
        }
    }

    if (present && mode && valid)
    {
        if (raw)
        {
            if (m_raw[ch]) return;
            UseFont(kStatusFont, 0.8);
            m_lastValue = -1.0f;
            m_lastDigits = -1;
            SetText(L"Saturated");
            SetAutoFit(FALSE);
            m_raw[ch] = raw;
            return;
        }
        m_raw[ch] = raw;
        m_detPresent[ch] = present;
        m_mode[ch] = mode;
        // Remembered here too, so that head data turning invalid is noticed.
        m_headValid[ch] = valid;
        UseFont(kReadingFont, 1.0);
        ShowReading(ch);
        const int digits = m_precision->GetValue();
        if (digits != m_lastDigits)
        {
            m_lastDigits = digits;
            SetNumDigits(digits);
        }
        return;
    }

    if (present == m_detPresent[ch] && mode == m_mode[ch] && valid == m_headValid[ch]) return;
    UseFont(kStatusFont, 0.94);
    m_lastValue = -1.0f;
    m_lastDigits = -1;
    SetText(!present ? readout::kNoDetector : !valid ? L"Inv. Cal." : L"Inv. Det.");
    SetAutoFit(FALSE);
    m_detPresent[ch] = present;
    m_mode[ch] = mode;
    m_headValid[ch] = valid;
    // "Saturated" is no longer shown.
    m_raw[ch] = 0;
}
