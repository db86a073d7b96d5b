// Responsivity of a detector record: table interpolation, user entries, the
// one-entry cache and the temperature correction by sensor material.
#include "instrument/DetectorData.h"

#include <cmath>

namespace
{
struct Term
{
    double coef;
    int power;
};

// The terms summed in the order they are written, powers of x in double precision.
double Poly(const Term* t, int count, double x)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        double p = 1.0;
        for (int k = 0; k < t[i].power; ++k)
            p *= x;
        sum += t[i].coef * p;
    }
    return sum;
}

enum class Range
{
    AtLeast, // wavelength >= lo
    Above,   // wavelength > lo
    AtMost,  // wavelength <= lo
    Below,   // wavelength < lo
    Between, // lo <= wavelength <= hi
};

struct Row
{
    const wchar_t* code;
    Range range;
    int lo, hi;
    int w0;
    int count;
    Term t[7];
};

// Rows of a material are tested in order; the first code the model contains wins.
const Row kRows[] = {
    {L"SL",
     Range::AtLeast,
     940,
     0,
     930,
     7,
     {{2.9534e-8, 6},
      {-1.5529e-6, 5},
      {3.0345e-5, 4},
      {-0.00027346, 3},
      {0.0012099, 2},
      {-0.0023055, 1},
      {0.0015363, 0}}},
    {L"UV", Range::AtLeast, 700, 0, 690, 3, {{9.04e-6, 1}, {5.88e-7, 2}, {2.14e-7, 3}}},
    {L"IR",
     Range::Above,
     1530,
     0,
     1530,
     7,
     {{5.5297e-9, 6},
      {-4.8191e-7, 5},
      {1.5978e-5, 4},
      {-0.00024509, 3},
      {0.0016508, 2},
      {-0.0031048, 1},
      {0.0014061, 0}}},
    {L"IR", Range::AtMost, 1530, 0, 770, 3, {{5.14e-7, 2}, {-6.85e-5, 1}, {0.00231, 0}}},
    {L"IG", Range::Below, 910, 0, 790, 2, {{0.00012755, 0}, {-0.00011708, 1}}},
    {L"IG",
     Range::Between,
     910,
     989,
     900,
     5,
     {{2.1683e-5, 4}, {-0.00053419, 3}, {0.0044713, 2}, {-0.01372, 1}, {0.008432, 0}}},
    {L"IG", Range::Between, 990, 1399, 980, 2, {{2.5192e-6, 1}, {0.00022665, 0}}},
    {L"IG",
     Range::Above,
     1399,
     0,
     1390,
     7,
     {{7.812e-10, 6},
      {-5.8032e-8, 5},
      {1.654e-6, 4},
      {-2.2377e-5, 3},
      {0.00014482, 2},
      {-0.00038247, 1},
      {0.00062841, 0}}},
};
const wchar_t* const kCodeOrder[] = {L"SL", L"UV", L"IR", L"IG"};

bool InRange(const Row& r, int wl)
{
    switch (r.range)
    {
    case Range::AtLeast:
        return wl >= r.lo;
    case Range::Above:
        return wl > r.lo;
    case Range::AtMost:
        return wl <= r.lo;
    case Range::Below:
        return wl < r.lo;
    case Range::Between:
        return wl >= r.lo && wl <= r.hi;
    }
    return false;
}
} // namespace

float CDetectorData::TempCoefficient(const CString& model, short wavelength)
{
    for (const wchar_t* code : kCodeOrder)
    {
        if (model.Find(CString(code)) < 0) continue;
        for (const Row& r : kRows)
        {
            if (CString(r.code) == CString(code) && InRange(r, wavelength))
            {
                const float x = static_cast<float>(wavelength - r.w0) * 0.1f;
                return static_cast<float>(Poly(r.t, r.count, static_cast<double>(x)));
            }
        }
        return 0.0f; // the material has no row for this wavelength
    }
    return 0.0f;
}

int CDetectorData::FindUser(short wavelength) const
{
    for (int i = 0; i < m_userCount && i < kUserEntries; ++i)
        if (m_userWavelengths[i] == wavelength) return i;
    return -1;
}

// Index of the table point with exactly this wavelength, or -1.
int CDetectorData::FindPoint(short wavelength) const
{
    const int n = m_numPoints;
    if (n == 0) return -1;
    int lo = 0, hi = n - 1;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (wavelength > m_wavelengths[mid])
            lo = mid;
        else
            hi = mid;
    }
    if (m_wavelengths[lo] == wavelength) return lo;
    if (m_wavelengths[hi] == wavelength) return hi;
    return -1;
}

// The uncorrected value: a user entry, a table point, or the straight line through
// the two points around the wavelength. Outside the table the first or last segment
// is extended; the search never reads past the n points in use.
float CDetectorData::LookupLocked(short wavelength, BOOL bAttenuated) const
{
    const int u = FindUser(wavelength);
    if (u >= 0) return bAttenuated ? m_userAttResp[u] : m_userResp[u];
    const float* v = bAttenuated ? m_attResp : m_resp;
    const int n = m_numPoints;
    if (n == 0) return 1.0f;
    if (n == 1) return v[0];
    int lo = 0, hi = n - 1;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (wavelength > m_wavelengths[mid])
            lo = mid;
        else
            hi = mid;
    }
    if (wavelength == m_wavelengths[lo]) return v[lo];
    if (wavelength == m_wavelengths[hi]) return v[hi];
    const float span = static_cast<float>(m_wavelengths[hi] - m_wavelengths[lo]);
    if (span == 0.0f) return v[lo];
    const float slope = (v[hi] - v[lo]) / span;
    return v[hi] - static_cast<float>(m_wavelengths[hi]) * slope +
           static_cast<float>(wavelength) * slope;
}

float CDetectorData::GetResponsivity(short wavelength, BOOL bAttenuated)
{
    float temperature = 0.0f;
    const bool correct = TempCorrectionActive(m_channel, temperature);

    CRespLock lock(m_hMutex);
    if (correct && std::fabs(temperature - m_cacheTemp) > 0.1f)
    {
        m_cacheTemp = temperature;
        m_cacheRecompute = true;
    }
    // A change of the correction's state also invalidates the cached answer.
    if (!m_cacheRecompute && m_cacheWavelength == wavelength && m_cacheAtt == bAttenuated &&
        m_cacheCorrected == correct)
        return m_cacheValue;

    m_cacheWavelength = wavelength;
    m_cacheAtt = bAttenuated;
    m_cacheCorrected = correct;
    m_cacheRecompute = false;
    float value = LookupLocked(wavelength, bAttenuated);
    if (correct)
    {
        const float dT = m_cacheTemp - m_calTemp;
        const float f = TempCoefficient(GetModel(), wavelength);
        value = value * (1.0f + f * dT);
    }
    m_cacheValue = value;
    return value;
}

BOOL CDetectorData::SetResponsivity(short wavelength, float value, BOOL bAttenuated)
{
    CRespLock lock(m_hMutex);
    m_cacheRecompute = true;
    const int u = FindUser(wavelength);
    if (u >= 0)
    {
        (bAttenuated ? m_userAttResp : m_userResp)[u] = value;
        m_dirty = true;
        return TRUE;
    }
    const int p = FindPoint(wavelength);
    if (p >= 0)
    {
        // A factory point: saved with the next save that something else causes.
        (bAttenuated ? m_attResp : m_resp)[p] = value;
        return TRUE;
    }
    if (m_userCount >= kUserEntries) return FALSE; // the user table is full
    const int i = m_userCount;
    m_userWavelengths[i] = wavelength;
    (bAttenuated ? m_userAttResp : m_userResp)[i] = value;
    m_userCount = static_cast<BYTE>(i + 1);
    m_dirty = true;
    return TRUE;
}

BYTE CDetectorData::GetUserCount()
{
    CRespLock lock(m_hMutex);
    return m_userCount;
}
