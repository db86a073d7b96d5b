// The detector-data file "\Flash\DetData%d-%d.txt": one line per value, read back by
// position. The order of the lines is the format, so it is written down once, in
// VisitFile, and both the writer and the reader walk it.
#include "instrument/DetectorData.h"

#include "datamap/ModeUnitTables.h"
#include "platform/kernel/Debug.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

// Both directions pass through this copy. ComposeFileText fills it under the locks and formats it
// after they are released. RstrStngsFromFlsh parses into it, so a refused file leaves the record
// untouched. Both allocate it on the heap, which keeps its point tables off the thread's stack.
struct CDetectorData::FileImage
{
    int family = 0;
    std::string model, serNumber, attSerNumber, calDate;
    int thermopileType = 3;
    int attPresent = 0, attStatus = 0;
    std::string units, attUnits;
    int startWavelength = 0, initWavelength = 0, endWavelength = 0;
    float calTemp = 0, area = 0, timeConstant = 0, riseTime = 0, fallTime = 0, impedance = 0,
          satLevel = 0;
    int analogFilter = 0, digitalFilter = 0, configuration = 0;
    float rdbkCoeffs[3] = {}, rdbkResistance = 0, coolResistance = 0, coolSetpoint = 0;
    float coolCoeffs[3] = {};
    int pidGains[3] = {};
    float coolCurrentLimit = 0;
    // Decides how many table rows VisitFile walks; the user rows have a fixed number instead.
    int numPoints = 0;
    short wavelengths[kMaxPoints] = {};
    float resp[kMaxPoints] = {}, attResp[kMaxPoints] = {};
    short userWavelengths[kUserEntries] = {};
    float userResp[kUserEntries] = {}, userAttResp[kUserEntries] = {};
    int displayPrecision = 0, measMode = 0, rangeMode = 0, range = 0, measTimeout = 0;
    float spotSize = 0;
    int thermPrediction = 0, thermAutoscale = 0;
};

namespace
{
// Index 2 with "TEC PID Gains" gives "TEC PID Gains 2". The number counts from 0 and is part of
// the key that the reader compares.
std::string Indexed(const char* key, int i)
{
    return std::string(key) + " " + std::to_string(i);
}

// ---- writer ----

class CFileWriter
{
public:
    std::string text;

    void Int(const std::string& key, int v) { Line(key, std::to_string(v)); }
    // A text is never empty and never breaks its line, or every later value would move.
    void Str(const std::string& key, const std::string& v)
    {
        // An empty text is stored as one space and reads back as one space, because the reader
        // does not trim. Tabs may stay in the text: the reader splits a line at its first tab,
        // which is the one after the key.
        std::string s = v.empty() ? std::string(" ") : v;
        for (char& c : s)
            if (c == '\r' || c == '\n') c = ' ';
        Line(key, s);
    }
    void Flt(const std::string& key, float v) { Line(key, E(v)); }
    // One decimal place is kept, so 24.96 is stored as 25.0 and comes back as that. The reader
    // takes this form through its ordinary float parser.
    void Temp(const std::string& key, float v)
    {
        char b[64];
        std::snprintf(b, sizeof b, "%0.1f", static_cast<double>(v));
        Line(key, b);
    }
    void Count(const std::string& key, int& n) { Int(key, n); }
    // A row has no key, just three columns separated by tabs. Its meaning comes from its position
    // alone, so the number of rows must match what the reader expects.
    void Row(short& wl, float& r, float& ra)
    {
        text += std::to_string(wl);
        text += '\t';
        text += E(r);
        text += '\t';
        text += E(ra);
        text += "\r\n";
    }
    void End() { text += "End of File\r\n"; }

private:
    // Six digits follow the point, so 1.5 becomes 1.500000E+00. With seven significant digits, the
    // last bits of a float can differ after a save and a restore.
    static std::string E(float v)
    {
        char b[64];
        std::snprintf(b, sizeof b, "%E", static_cast<double>(v));
        return b;
    }
    // The colon, the tab and the CR LF are what CFileReader::Value and NextLine split on, so a
    // change here has to be made there too.
    void Line(const std::string& key, const std::string& value)
    {
        text += key;
        text += ":\t";
        text += value;
        text += "\r\n";
    }
};

// ---- reader: every line must be there, with its key and a value of its kind ----

class CFileReader
{
public:
    // The reader keeps a view and no copy, so the caller's buffer must outlive it.
    explicit CFileReader(std::string_view text) : m_rest(text) {}
    // Once false it stays false: NextLine then hands out nothing more. VisitFile can therefore run
    // to its end without testing for errors, and the caller looks at this flag once afterwards.
    bool ok = true;

    void Int(const std::string& key, int& v)
    {
        std::string_view s;
        if (Value(key, s) && !ParseInt(s, v)) ok = false;
    }
    void Str(const std::string& key, std::string& v)
    {
        std::string_view s;
        if (Value(key, s)) v.assign(s);
    }
    void Flt(const std::string& key, float& v)
    {
        std::string_view s;
        if (Value(key, s) && !ParseFloat(s, v)) ok = false;
    }
    void Temp(const std::string& key, float& v) { Flt(key, v); }
    void Count(const std::string& key, int& n)
    {
        // The mask must be applied here, before VisitFile uses the count as its loop limit. A
        // stored 300 becomes 44 and 44 rows are then expected. If the line is refused, the count
        // keeps the 0 it had in a new image and the row loop is skipped.
        Int(key, n);
        n &= 0xFF; // the count is a byte
    }
    void Row(short& wl, float& r, float& ra)
    {
        std::string_view line;
        if (!NextLine(line)) return;
        const auto t1 = line.find('\t');
        // With no first tab, t2 takes over npos, so the single test below covers a line with one
        // column as well as one with two.
        const auto t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        int w = 0;
        if (t2 == std::string_view::npos || !ParseInt(line.substr(0, t1), w) ||
            !ParseFloat(line.substr(t1 + 1, t2 - t1 - 1), r) ||
            !ParseFloat(line.substr(t2 + 1), ra))
        {
            // The float columns may already have been stored when a later one fails. That is
            // acceptable because a false ok makes RstrStngsFromFlsh drop the whole image.
            ok = false;
            return;
        }
        wl = static_cast<short>(w);
    }
    void End()
    {
        std::string_view line;
        // The end mark shows that the text was not cut short. It needs its own CR LF like other
        // lines, and whatever follows it is not looked at.
        if (NextLine(line) && line != "End of File") ok = false;
    }

private:
    // Cuts the next line off the front of m_rest, without its CR LF. A last line that lacks the CR
    // LF counts as missing, so a file truncated in the middle of a number is refused rather than
    // read as a shorter number.
    bool NextLine(std::string_view& line)
    {
        if (!ok) return false;
        const auto cr = m_rest.find("\r\n");
        if (cr == std::string_view::npos)
        {
            ok = false; // short file
            return false;
        }
        line = m_rest.substr(0, cr);
        m_rest.remove_prefix(cr + 2);
        return true;
    }

    // Returns the part after the first tab, provided that the part before it is exactly the key
    // and a colon. The view points into the caller's text. A false result means that ok is already
    // false, so callers need not set it again.
    bool Value(const std::string& key, std::string_view& value)
    {
        std::string_view line;
        if (!NextLine(line)) return false;
        const auto tab = line.find('\t');
        // A line out of place would put its value into the wrong field.
        if (tab == std::string_view::npos || line.substr(0, tab) != key + ":")
        {
            ok = false;
            return false;
        }
        value = line.substr(tab + 1);
        return true;
    }

    // Lets blanks follow a number while other characters refuse it: "12 " passes and "12x" does
    // not.
    static bool OnlySpace(const char* p, const char* end)
    {
        for (; p < end; ++p)
            if (*p != ' ' && *p != '\t') return false;
        return true;
    }

    static bool ParseInt(std::string_view s, int& v)
    {
        // strtol needs a terminated string, and the view ends in the middle of the buffer. Without
        // the copy, an empty first column in a row would let strtol skip the tab and take the
        // number of the second column.
        const std::string z(s);
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would refuse a good number.
        errno = 0;
        const long r = std::strtol(z.c_str(), &end, 10);
        // An end pointer still at the start means that no digits were found, which is also how an
        // empty value is refused. On failure v keeps its old value.
        if (end == z.c_str() || errno == ERANGE || !OnlySpace(end, z.c_str() + z.size()))
            return false;
        v = static_cast<int>(r);
        return true;
    }

    // Follows ParseInt but has no overflow test. strtod also accepts words such as INF and NAN, so
    // a value that passes here need not be finite; CheckFileValues tests that for spot size and
    // saturation level.
    static bool ParseFloat(std::string_view s, float& v)
    {
        const std::string z(s);
        char* end = nullptr;
        const double r = std::strtod(z.c_str(), &end);
        if (end == z.c_str() || !OnlySpace(end, z.c_str() + z.size())) return false;
        v = static_cast<float>(r);
        return true;
    }

    std::string_view m_rest;
};
} // namespace

// V is CFileWriter or CFileReader, and both offer the same method names: the writer takes the
// fields as input, the reader fills them through references. A line added, moved or renamed here
// changes both sides at once, but files already saved in the old layout are then refused.
template <class V> void CDetectorData::VisitFile(FileImage& f, V& v)
{
    v.Int("Family", f.family);
    v.Str("Model", f.model);
    v.Int("Thermopile Type", f.thermopileType);
    v.Str("Ser. Number", f.serNumber);
    v.Str("Att. Ser. Number", f.attSerNumber);
    v.Str("Cal. Date", f.calDate);
    v.Int("Attenuator present", f.attPresent);
    v.Int("Attenuator status", f.attStatus);
    v.Str("Units", f.units);
    v.Str("Att. Units", f.attUnits);
    v.Int("Start Wavelength", f.startWavelength);
    v.Int("Init. Wavelength", f.initWavelength);
    v.Int("End Wavelength", f.endWavelength);
    v.Temp("Cal. Temp.", f.calTemp);
    v.Flt("Area", f.area);
    v.Flt("Time Constant", f.timeConstant);
    v.Flt("Rise Time", f.riseTime);
    v.Flt("Fall Time", f.fallTime);
    v.Flt("Impedance", f.impedance);
    v.Flt("Sat Level", f.satLevel);
    v.Int("Analog Filter", f.analogFilter);
    v.Int("Digital Filter", f.digitalFilter);
    v.Int("Configuration", f.configuration);
    for (int i = 0; i < 3; ++i)
        v.Flt(Indexed("Rdbk Therm SH Coeff", i), f.rdbkCoeffs[i]);
    v.Flt("Rdbk Therm Resistance", f.rdbkResistance);
    v.Flt("Cool Therm Resistance", f.coolResistance);
    v.Flt("Cool Temp Setpoint", f.coolSetpoint);
    for (int i = 0; i < 3; ++i)
        v.Flt(Indexed("Cool Therm SH Coeff", i), f.coolCoeffs[i]);
    for (int i = 0; i < 3; ++i)
        v.Int(Indexed("TEC PID Gains", i), f.pidGains[i]);
    v.Flt("TEC Current Limit", f.coolCurrentLimit);
    // The count has to come before the rows, because the reader learns from this line how many to
    // expect.
    v.Count("Data Points", f.numPoints);
    for (int i = 0; i < f.numPoints; ++i)
        v.Row(f.wavelengths[i], f.resp[i], f.attResp[i]);
    // The user table is written in full, unused entries included, so it needs no count of its own.
    for (int i = 0; i < kUserEntries; ++i)
        v.Row(f.userWavelengths[i], f.userResp[i], f.userAttResp[i]);
    v.Int("Disp. Prec", f.displayPrecision);
    v.Int("Measurement Mode", f.measMode);
    v.Int("Measurement Range Mode", f.rangeMode);
    v.Int("Measurement Range", f.range);
    v.Int("Measurement Timeout", f.measTimeout);
    v.Flt("Spot Size", f.spotSize);
    v.Int("Therm Prediction", f.thermPrediction);
    v.Int("Therm Autoscale", f.thermAutoscale);
    v.End();
}

// Takes both locks just long enough to copy the record, so the text describes one moment and the
// slower formatting runs without blocking other threads.
std::string CDetectorData::ComposeFileText()
{
    auto f = std::make_unique<FileImage>();
    {
        // The responsivity lock comes before the text lock here and in RstrStngsFromFlsh.
        // Reversing the order in one of them could deadlock the two.
        CRespLock resp(m_hMutex);
        std::lock_guard<std::mutex> text(m_textLock);
        f->family = m_family;
        f->model = cp1252::FromWide(m_model.str());
        f->thermopileType = m_thermopileType;
        f->serNumber = cp1252::FromWide(m_serNumber.str());
        f->attSerNumber = cp1252::FromWide(m_attSerNumber.str());
        f->calDate = cp1252::FromWide(m_calDate.str());
        f->attPresent = m_attPresent;
        f->attStatus = m_attStatus;
        f->units = cp1252::FromWide(m_units.str());
        f->attUnits = cp1252::FromWide(m_attUnits.str());
        f->startWavelength = m_startWavelength;
        f->initWavelength = m_initWavelength;
        f->endWavelength = m_endWavelength;
        f->calTemp = m_calTemp;
        f->area = m_area;
        f->timeConstant = m_timeConstant;
        f->riseTime = m_riseTime;
        f->fallTime = m_fallTime;
        f->impedance = m_impedance;
        f->satLevel = m_satLevel;
        f->analogFilter = m_analogFilter;
        f->digitalFilter = m_digitalFilter;
        // Passing through short gives the 16-bit value a sign: 0xFFFF is written as -1. The cast
        // to WORD in RstrStngsFromFlsh turns -1 back into 0xFFFF.
        f->configuration = static_cast<short>(m_configuration);
        for (int i = 0; i < 3; ++i)
        {
            f->rdbkCoeffs[i] = m_rdbkCoeffs[i];
            f->coolCoeffs[i] = m_coolCoeffs[i];
            f->pidGains[i] = m_pidGains[i];
        }
        f->rdbkResistance = m_rdbkResistance;
        f->coolResistance = m_coolResistance;
        f->coolSetpoint = m_coolSetpoint;
        f->coolCurrentLimit = m_coolCurrentLimit;
        f->numPoints = m_numPoints;
        // Copies the full table whatever the count is; VisitFile then writes just the first
        // numPoints rows.
        for (int i = 0; i < kMaxPoints; ++i)
        {
            f->wavelengths[i] = m_wavelengths[i];
            f->resp[i] = m_resp[i];
            f->attResp[i] = m_attResp[i];
        }
        for (int i = 0; i < kUserEntries; ++i)
        {
            f->userWavelengths[i] = m_userWavelengths[i];
            f->userResp[i] = m_userResp[i];
            f->userAttResp[i] = m_userAttResp[i];
        }
        f->displayPrecision = m_displayPrecision;
        f->measMode = m_measMode;
        f->rangeMode = m_rangeMode;
        f->range = m_range;
        f->measTimeout = m_measTimeout;
        f->spotSize = m_spotSize;
        f->thermPrediction = m_thermPrediction;
        f->thermAutoscale = m_thermAutoscale;
    }
    CFileWriter w;
    VisitFile(*f, w);
    return w.text;
}

CString CDetectorData::GetFilePath() const
{
    CString path;
    // Channel 0 and slot 1 give \Flash\DetData0-1.txt, so records of different channels or slots
    // do not share a file. The casts supply the int that %d expects.
    path.Format(L"\\Flash\\DetData%d-%d.txt", static_cast<int>(m_channel),
                static_cast<int>(m_slot));
    return path;
}

BOOL CDetectorData::SaveSettings2Flash()
{
    const std::string text = ComposeFileText();
    // The reader looks at no more than kFileBufferSize characters. A longer text would lose its
    // end mark there and be refused, while one of exactly that size still fits.
    if (text.size() > static_cast<std::size_t>(kFileBufferSize))
    {
        // Keep the old, complete file rather than write one the reader would refuse.
        CString msg;
        msg.Format(L"SaveSettings2Flash buffer Size=0x%X of 0x4000\n", text.size());
        OutputDebugString(msg);
        return FALSE;
    }
    if (!WriteFlashFile(GetFilePath(), text))
    {
        ShowHint(CString(L"Unable to save settings to flash."));
        return FALSE;
    }
    return TRUE;
}

// Repairs single values in the image instead of refusing the file, and reports each replacement to
// the debug output. Returns true when the saturation level had to be replaced, which the caller
// keeps in m_satLevelFromHead.
bool CDetectorData::CheckFileValues(FileImage& f) const
{
    const FamilyDefaults d = DefaultsOf(static_cast<BYTE>(f.family));
    const int highestRange = HighestRange(AmpModeOf(f.family));
    auto flag = [](int v) { return v == 0 || v == 1; };
    struct IntRule
    {
        const char* key;
        // A reference into the image, so the loop below can repair the field even though the table
        // is const.
        int& value;
        bool accepted;
        int fallback;
    };
    // The accepted flags and fallbacks are worked out while the table is built, before a repair is
    // made, so they judge the values as read. With start 400 and end 1100, an initial wavelength
    // of 1200 is refused and becomes 400. If start lies above end, no initial wavelength can pass
    // and start is used. A timeout of 10 is kept, while 9 becomes 1000.
    const IntRule ints[] = {
        {"Attenuator status", f.attStatus, flag(f.attStatus), 0},
        {"Init. Wavelength", f.initWavelength,
         f.initWavelength >= f.startWavelength && f.initWavelength <= f.endWavelength,
         f.startWavelength},
        {"Analog Filter", f.analogFilter, f.analogFilter >= 0 && f.analogFilter <= 4,
         f.family == DETECTOR_PYROELECTRIC ? AnalogFilterForRiseTime(f.riseTime) : d.analogFilter},
        {"Digital Filter", f.digitalFilter, f.digitalFilter >= 0 && f.digitalFilter <= 10000,
         d.digitalFilter},
        {"Measurement Mode", f.measMode, IsModeOffered(f.family, f.measMode), d.measMode},
        {"Measurement Range Mode", f.rangeMode, flag(f.rangeMode), d.rangeMode},
        {"Measurement Range", f.range, f.range >= 0 && f.range <= highestRange, d.range},
        {"Measurement Timeout", f.measTimeout, f.measTimeout >= 10, 1000},
        {"Therm Prediction", f.thermPrediction, flag(f.thermPrediction), 1},
        {"Therm Autoscale", f.thermAutoscale, flag(f.thermAutoscale), 1},
    };
    CString msg;
    for (const IntRule& r : ints)
        if (!r.accepted)
        {
            msg.Format(L"%s: restored %s %d refused, %d used\n", GetFilePath(), r.key, r.value,
                       r.fallback);
            OutputDebugString(msg);
            r.value = r.fallback;
        }
    // Spot size and saturation level: what their command takes, a number above FLT_MIN.
    auto real = [](float v) { return std::isfinite(v) && v > FLT_MIN; };
    if (!real(f.spotSize))
    {
        // The area stands in for a missing spot size if it passes the same test; otherwise 1.0 is
        // used, so the result is finite and above zero.
        const float area = real(f.area) ? f.area : 1.0f;
        msg.Format(L"%s: restored Spot Size %E refused, %E used\n", GetFilePath(), f.spotSize,
                   area);
        OutputDebugString(msg);
        f.spotSize = area;
    }
    // Tested last because its outcome is the return value; an earlier return would skip the
    // repairs above.
    if (real(f.satLevel)) return false;
    msg.Format(L"%s: restored Sat Level %E refused, the head's own used\n", GetFilePath(),
               f.satLevel);
    OutputDebugString(msg);
    f.satLevel = kDefaultSatLevel;
    return true;
}

// Parses and checks the text completely before taking a lock or changing a member. On FALSE the
// record is as it was, and on TRUE the file's fields have been replaced together under both locks.
BOOL CDetectorData::RstrStngsFromFlsh(const char* text)
{
    if (!text) return FALSE;
    auto f = std::make_unique<FileImage>();
    // strnlen stops at the terminator or at the buffer size, so a buffer filled to the end without
    // a terminator is not read beyond that size.
    CFileReader r(std::string_view(text, strnlen(text, kFileBufferSize)));
    VisitFile(*f, r);
    if (!r.ok)
    {
        CString msg;
        msg.Format(L"CDetectorData::RstrStngsFromFlsh rejected %s\n", GetFilePath());
        OutputDebugString(msg);
        return FALSE;
    }
    const bool satLevelFromHead = CheckFileValues(*f);

    CRespLock resp(m_hMutex);
    std::lock_guard<std::mutex> lock(m_textLock);
    auto wide = [](const std::string& s) { return CString(cp1252::ToWide(s)); };
    m_family = static_cast<BYTE>(f->family);
    m_model = wide(f->model);
    m_thermopileType = f->thermopileType;
    m_serNumber = wide(f->serNumber);
    m_attSerNumber = wide(f->attSerNumber);
    m_calDate = wide(f->calDate);
    m_attPresent = f->attPresent;
    m_attStatus = f->attStatus;
    m_units = wide(f->units);
    m_attUnits = wide(f->attUnits);
    m_startWavelength = static_cast<short>(f->startWavelength);
    m_initWavelength = static_cast<short>(f->initWavelength);
    m_endWavelength = static_cast<short>(f->endWavelength);
    m_calTemp = f->calTemp;
    m_area = f->area;
    m_timeConstant = f->timeConstant;
    m_riseTime = f->riseTime;
    m_fallTime = f->fallTime;
    m_impedance = f->impedance;
    m_satLevel = f->satLevel;
    m_analogFilter = f->analogFilter;
    m_digitalFilter = f->digitalFilter;
    m_configuration = static_cast<WORD>(f->configuration);
    for (int i = 0; i < 3; ++i)
    {
        m_rdbkCoeffs[i] = f->rdbkCoeffs[i];
        m_coolCoeffs[i] = f->coolCoeffs[i];
        m_pidGains[i] = f->pidGains[i];
    }
    m_rdbkResistance = f->rdbkResistance;
    m_coolResistance = f->coolResistance;
    m_coolSetpoint = f->coolSetpoint;
    m_coolCurrentLimit = f->coolCurrentLimit;
    // Count has already limited the value to 0 to 255, so the cast loses nothing. Table entries
    // past the new count keep their old contents, and lookups stop at m_numPoints.
    m_numPoints = static_cast<BYTE>(f->numPoints);
    for (int i = 0; i < m_numPoints; ++i)
    {
        m_wavelengths[i] = f->wavelengths[i];
        m_resp[i] = f->resp[i];
        m_attResp[i] = f->attResp[i];
    }
    // The file has no count of user entries: they are filled in order, and a row
    // with wavelength 0 was never used.
    m_userCount = 0;
    for (int i = 0; i < kUserEntries; ++i)
    {
        m_userWavelengths[i] = f->userWavelengths[i];
        m_userResp[i] = f->userResp[i];
        m_userAttResp[i] = f->userAttResp[i];
        // The count grows only while no gap has been met. Wavelengths 500, 600, 0, 700 give a
        // count of 2: the fourth row is copied but FindUser does not reach it, and the next new
        // user entry goes into index 2.
        if (m_userCount == i && m_userWavelengths[i] != 0) m_userCount = static_cast<BYTE>(i + 1);
    }
    m_displayPrecision = f->displayPrecision;
    m_measMode = f->measMode;
    m_rangeMode = f->rangeMode;
    m_range = static_cast<BYTE>(f->range);
    m_measTimeout = f->measTimeout;
    m_spotSize = f->spotSize;
    m_thermPrediction = f->thermPrediction;
    m_thermAutoscale = f->thermAutoscale;
    m_satLevelFromHead = satLevelFromHead;
    // Without this, GetResponsivity could still answer from the cache with a value computed from
    // the previous table.
    m_cacheRecompute = true;
    SyncPersisted();
    m_valid = TRUE;
    m_dirty = false;
    return TRUE;
}
