// CDataManager: unit names, SI prefixes, prefix scaling and the build date.
#include "datamap/DataManager.h"

#include "datamap/Version.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// One row per unit. The file name spells the squared sign as a plain 2, and the letter code is the
// text that ParseUnitLetter turns back into the unit.
struct SUnitNames
{
    const wchar_t* shortName;
    const wchar_t* longName;
    const wchar_t* fileName;
    const wchar_t* letter;
    // 1 when SI prefixes may be used. dBm, dB and percent are among the rows with 0, so their
    // values are shown unscaled.
    int prefixable;
};

// Indexed by enumUnitType; the last row answers any other code.
// clang-format off
constexpr SUnitNames kUnitNames[kUnitTypeCount + 1] = {
    {L"A", L"Amps", L"A", L"A", 1},
    {L"V", L"Volts", L"V", L"V", 1},
    {L"W", L"Watts", L"W", L"W", 1},
    {L"W/cm\u00B2", L"Watts/cm\u00B2", L"W/cm2", L"WA", 1},
    {L"J", L"Joules", L"J", L"J", 1},
    {L"J/cm\u00B2", L"Joules/cm\u00B2", L"J/cm2", L"JA", 1},
    {L"dBm", L"dBm", L"dBm", L"D", 0},
    {L"L", L"Lux", L"L", L"L", 0},
    {L"Hz", L"Hertz", L"Hz", L"H", 0},
    {L"dB", L"dB", L"dB", L"B", 0},
    {L"%", L"%", L"%", L"P", 0},
    {L"Sun", L"Sun", L"Sun", L"S", 0},
    {L" ", L"Unknown", L" ", L"U", 0},
};
// clang-format on

const SUnitNames& UnitRow(int unit)
{
    // The range test comes before the indexing, so a negative or too large code lands on the extra
    // "Unknown" row and not outside the table.
    return kUnitNames[unit >= 0 && unit < kUnitTypeCount ? unit : kUnitTypeCount];
}

// The prefix letters by index; 5 (a space) is no prefix. U+00B5 is the micro sign.
constexpr wchar_t kPrefixLetters[CDataManager::kPrefixCount + 1] = L"fpn\u00B5m kMGT";
// Must stay in step with kPrefixLetters: one index up is a factor of 1000, with 1.0 at the index
// of the space.
constexpr double kPrefixFactors[CDataManager::kPrefixCount] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3,
                                                               1.0,   1e3,   1e6,  1e9,  1e12};

// First character after the unit letter that makes an area unit.
constexpr struct
{
    wchar_t letter;
    int unit;
    int areaUnit; // with a second "A"; -1 when there is none
} kUnitLetters[] = {
    {L'A', UNITS_AMPS, -1},
    {L'V', UNITS_VOLTS, -1},
    {L'W', UNITS_WATTS, UNITS_WATTS_CM2},
    {L'J', UNITS_JOULES, UNITS_JOULES_CM2},
    {L'D', UNITS_DBM, -1},
    {L'L', UNITS_LUX, -1},
    {L'H', UNITS_HERTZ, -1},
    {L'B', UNITS_DB, -1},
    {L'P', UNITS_PERCENT, -1},
    {L'S', UNITS_SUN, -1},
};

constexpr const wchar_t* kMonths[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                        L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
} // namespace

CString CDataManager::GetUnitShortName(int unit)
{
    return UnitRow(unit).shortName;
}

CString CDataManager::GetUnitLongName(int unit)
{
    return UnitRow(unit).longName;
}

CString CDataManager::GetUnitFileName(int unit)
{
    return UnitRow(unit).fileName;
}

CString CDataManager::GetUnitLetter(int unit)
{
    return UnitRow(unit).letter;
}

int CDataManager::IsUnitPrefixable(int unit)
{
    return unit >= 0 && unit < kUnitTypeCount ? kUnitNames[unit].prefixable : 0;
}

// "W" gives UNITS_WATTS and "WA" gives UNITS_WATTS_CM2; other trailing characters are ignored.
// Empty text or a single space gives 0, which is also UNITS_AMPS, while an unknown letter gives
// -1.
int CDataManager::ParseUnitLetter(const CString& text)
{
    if (text.IsEmpty() || text == L" ") return 0;
    const wchar_t first = text.GetAt(0);
    for (const auto& row : kUnitLetters)
    {
        if (row.letter != first) continue;
        if (row.areaUnit >= 0 && text.GetLength() > 1 && text.GetAt(1) == L'A') return row.areaUnit;
        return row.unit;
    }
    return -1;
}

wchar_t CDataManager::GetPrefixLetter(int index)
{
    return index >= 0 && index < kPrefixCount ? kPrefixLetters[index] : L' ';
}

double CDataManager::GetPrefixFactor(int index)
{
    return index >= 0 && index < kPrefixCount ? kPrefixFactors[index] : 1.0;
}

int CDataManager::ScaleToPrefix(float& v, int minIndex, int maxIndex)
{
    if (v == 0.0f) return kNoPrefix;
    return ScaleToPrefixOf(v, v, minIndex, maxIndex);
}

int CDataManager::ScaleToPrefixOf(float guide, float& v, int minIndex, int maxIndex)
{
    int p = kNoPrefix;
    while (std::fabs(guide) < 1.0f && p > minIndex)
    {
        guide *= 1000.0f;
        v *= 1000.0f;
        --p;
    }
    while (std::fabs(guide) >= 1000.0f && p < maxIndex)
    {
        guide *= 0.001f;
        v *= 0.001f;
        ++p;
    }
    return p;
}

float CDataManager::FromPrefix(float v, int prefix)
{
    if (std::fabs(v) <= FLT_MIN) return v;
    return v * static_cast<float>(GetPrefixFactor(prefix));
}

float CDataManager::FromPrefixByStep(float v, int prefix)
{
    for (int i = prefix; i < kNoPrefix; ++i)
        v *= 0.001f;
    for (int i = kNoPrefix; i < prefix; ++i)
        v *= 1000.0f;
    return v;
}

// Shows four significant digits: a full scale of 0.003 W becomes "3.000 mW", and 30 W gets two
// decimals.
void CDataManager::FormatRangeFullScale(CString& out, int ch, int range) const
{
    float v = GetRangeFullScale(ch, range);
    const int unit = GetUnits(ch);
    int p = kNoPrefix;
    if (v != 0.0f && IsUnitPrefixable(unit)) p = ScaleToPrefix(v);
    static constexpr float kPowersOfTen[] = {1.0f, 10.0f, 100.0f, 1000.0f};
    int digits = 1;
    // Counts the digits before the point. The limit of 4 keeps the index inside the table; an
    // unscaled 2500 reaches it and prints without decimals.
    while (digits < 4 && std::fabs(v) >= kPowersOfTen[digits])
        ++digits;
    CString format;
    // The doubled percent sign survives as one, so two digits before the point build the format
    // "%.2f".
    format.Format(L"%%.%df", 4 - digits);
    CString number;
    number.Format(format.GetString(), static_cast<double>(v));
    out = number + L" " + GetPrefixLetter(p) + GetUnitShortName(unit);
}

// Reads fixed columns: month name in the first three, day in columns 4 and 5, year in the last
// four. A day padded with a blank still parses, because wcstol skips leading spaces. An unknown
// month name stays 1.
CString CDataManager::FormatBuildDate(const CString& date)
{
    int month = 1;
    const CString name = date.Left(3);
    for (int i = 0; i < 12; ++i)
        if (name == kMonths[i]) month = i + 1;
    const int day = static_cast<int>(std::wcstol(date.Mid(4, 2).GetString(), nullptr, 10));
    const int year = static_cast<int>(std::wcstol(date.Right(4).GetString(), nullptr, 10)) - 2000;
    CString out;
    out.Format(L"%02d/%02d/%02d", month, day, year);
    return out;
}

CString CDataManager::FormatBuildDate()
{
    // Made once; the build date does not change while the program runs.
    static const CString s_result = FormatBuildDate(CString(BuildDateText()));
    return s_result;
}
