#include "instrument/FlashInterface.h"

#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "instrument/SaveToFlash.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace settingsfile
{
std::optional<std::string_view> CPositionReader::Next()
{
    const std::size_t tab = m_text.find('\t', m_pos);
    if (tab == std::string_view::npos) return std::nullopt;
    const std::size_t cr = m_text.find('\r', tab + 1);
    if (cr == std::string_view::npos) return std::nullopt;
    m_pos = cr + 1;
    return m_text.substr(tab + 1, cr - tab - 1);
}

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t SkipSpace(std::string_view v)
{
    std::size_t i = 0;
    while (i < v.size() && IsSpace(v[i]))
        ++i;
    return i;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool IsLineValue(const CString& text, std::size_t maxBytes)
{
    for (wchar_t c : text.str())
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return cp1252::FromWide(text.str()).size() <= maxBytes;
}

int ToInt(std::string_view v)
{
    std::size_t i = SkipSpace(v);
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && IsDigit(v[i]); ++i)
    {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

double ToDouble(std::string_view v)
{
    // Accept only [sign] digits [. digits] [e [sign] digits], as a decimal conversion.
    std::size_t i = SkipSpace(v);
    const std::size_t start = i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < v.size() && IsDigit(v[i]))
        ++i, ++digits;
    if (i < v.size() && v[i] == '.')
    {
        ++i;
        while (i < v.size() && IsDigit(v[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    std::size_t end = i;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E'))
    {
        std::size_t j = i + 1;
        if (j < v.size() && (v[j] == '+' || v[j] == '-')) ++j;
        if (j < v.size() && IsDigit(v[j]))
        {
            while (j < v.size() && IsDigit(v[j]))
                ++j;
            end = j;
        }
    }
    const std::string number(v.substr(start, end - start));
    return std::strtod(number.c_str(), nullptr);
}

namespace
{
constexpr unsigned int kDefaultWavelengths[kCustomWavelengths] = {458,  670,  800,  809,
                                                                  1152, 1535, 1570, 1910};

// Defaults of the lines that name something the program indexes or counts.
constexpr int kDefaultAnalogChannels = 1;
constexpr int kDefaultPrimaryChannel = 0;
constexpr int kDefaultBrightness = 6;
constexpr int kDefaultPrefix = 5;
constexpr int kDefaultBacklightPower = 1;

int InRange(int v, int lo, int hi, int fallback)
{
    return v >= lo && v <= hi ? v : fallback;
}

// A restored value its own command would refuse: the setting's default, said on the
// debug output.
int Checked(const char* key, int v, int lo, int hi, int fallback)
{
    if (v >= lo && v <= hi) return v;
    CString msg;
    msg.Format(L"Restored %s %d refused, %d used\n", key, v, fallback);
    OutputDebugString(msg);
    return fallback;
}

std::optional<float> FloatOr(std::string_view v, float fallback)
{
    const double d = ToDouble(v);
    const float f = static_cast<float>(d);
    return std::isfinite(f) ? f : fallback;
}

std::string ToText(const CString& s)
{
    return cp1252::FromWide(s.str());
}

// A line break inside a text would move every later line of the file.
CString OneLine(const CString& s)
{
    CString t = s;
    t.Replace(L'\r', L' ');
    t.Replace(L'\n', L' ');
    return t;
}
} // namespace

SSystemSection SSystemSection::Defaults()
{
    SSystemSection s;
    s.model = CString(kDefaultModel);
    s.serialNumber = CString("P1001");
    s.beeperEnabled = 1;
    s.brightness = kDefaultBrightness;
    s.echo = 1;
    s.address = 1;
    s.analogChannels = kDefaultAnalogChannels;
    s.colorScheme = 0;
    s.measView = 100;
    s.primaryChannel = kDefaultPrimaryChannel;
    for (int i = 0; i < kCustomWavelengths; ++i)
        s.customWavelength[i] = kDefaultWavelengths[i];
    for (auto& c : s.channel)
    {
        c.multiplier1 = 1.0f;
        c.offset1Scaled = 0.0f;
        c.offset1Prefix = kDefaultPrefix;
        c.multiplier2 = 1.0f;
    }
    s.acBacklightPower = kDefaultBacklightPower;
    return s;
}

std::string ComposeSystemSection(const SSystemSection& s)
{
    CString t;
    CString line;
    t += L"[SYSTEM]\r\n";
    line.Format(L"Model:\t%s\r\n", OneLine(s.model.value()));
    t += line;
    line.Format(L"Ser. Number:\t%s\r\n", OneLine(s.serialNumber.value()));
    t += line;
    line.Format(L"Beeper Enabled:\t%d\r\n", s.beeperEnabled.value());
    t += line;
    line.Format(L"Display Brightness:\t%d\r\n", s.brightness.value());
    t += line;
    line.Format(L"Echo Enabled:\t%d\r\n", s.echo.value());
    t += line;
    line.Format(L"Instrument Address:\t%d\r\n", s.address.value());
    t += line;
    // A count the program cannot hold is written as the default, with its blocks.
    const int channels = InRange(s.analogChannels.value(), 0, kChannels, kDefaultAnalogChannels);
    line.Format(L"Analog Channels:\t%d\r\n", channels);
    t += line;
    t += L"TEC Channels:\t0\r\n";
    line.Format(L"Color Scheme:\t%d\r\n", s.colorScheme.value());
    t += line;
    line.Format(L"Meas. View:\t%d\r\n", s.measView.value());
    t += line;
    line.Format(L"Primary Channel:\t%d\r\n", s.primaryChannel.value());
    t += line;
    for (int i = 0; i < kCustomWavelengths; ++i)
    {
        line.Format(L"Custom Wavelength. %d:\t%d\r\n", i, s.customWavelength[i].value());
        t += line;
    }
    for (int c = 0; c < channels; ++c)
    {
        const auto& ch = s.channel[c];
        line.Format(L"Multiplier1-%d:\t%E\r\n", c, ch.multiplier1.value());
        t += line;
        line.Format(L"Offset1-%d:\t%E\r\n", c, ch.offset1Scaled.value());
        t += line;
        line.Format(L"Offset1UnitPrefixIndex %d:\t%d\r\n", c, ch.offset1Prefix.value());
        t += line;
        line.Format(L"Multiplier2-%d:\t%E\r\n", c, ch.multiplier2.value());
        t += line;
    }
    line.Format(L"AC Backlight Power:\t%d\r\n", s.acBacklightPower.value());
    t += line;
    return ToText(t);
}

SSystemSection ParseSystemSection(std::string_view text)
{
    SSystemSection s;
    const std::size_t header = text.find(kSystemHeader);
    if (header == std::string_view::npos) return s;
    CPositionReader r(text, header + kSystemHeader.size());
    const SSystemSection d = SSystemSection::Defaults();

    // Each step takes one line; the first missing line ends the section.
    auto text_ = [&](std::optional<CString>& out)
    {
        auto v = r.Next();
        if (v) out = CString(cp1252::ToWide(*v));
        return v.has_value();
    };
    auto int_ = [&](std::optional<int>& out, const char* key, int lo, int hi, int fallback)
    {
        auto v = r.Next();
        if (v) out = Checked(key, ToInt(*v), lo, hi, fallback);
        return v.has_value();
    };
    auto any_ = [&](std::optional<int>& out) { return int_(out, "", INT_MIN, INT_MAX, 0); };
    auto float_ = [&](std::optional<float>& out, float fallback)
    {
        auto v = r.Next();
        if (v) out = FloatOr(*v, fallback);
        return v.has_value();
    };

    // Each value within what its command accepts (beeper, brightness, echo, address).
    if (!text_(s.model) || !text_(s.serialNumber) ||
        !int_(s.beeperEnabled, "Beeper Enabled", 0, 1, *d.beeperEnabled) ||
        !int_(s.brightness, "Display Brightness", 0, 7, *d.brightness) ||
        !int_(s.echo, "Echo Enabled", 0, 1, *d.echo) ||
        !int_(s.address, "Instrument Address", kAddressMin, kAddressMax, *d.address))
        return s;
    auto channels = r.Next();
    if (!channels) return s;
    // A count the program cannot hold is not applied: the instrument keeps the count
    // it has (at start-up the one of its identity file), so a damaged line cannot take
    // a fitted channel away. 0 is an instrument without boards, when the line says so
    // (a text that is no number also reads as 0). The blocks that follow are those the
    // writer wrote, so a bin of an instrument without boards keeps its positions.
    const int written = ToInt(*channels);
    if ((written >= 1 && written <= kChannels) || (written == 0 && *channels == "0"))
        s.analogChannels = written;
    const int blocks = InRange(written, 0, kChannels, *d.analogChannels);
    if (!r.Next()) return s; // TEC channels: read and ignored
    if (!any_(s.colorScheme) || !any_(s.measView) ||
        !int_(s.primaryChannel, "Primary Channel", 0, kChannels - 1, *d.primaryChannel))
        return s;
    for (int i = 0; i < kCustomWavelengths; ++i)
    {
        auto v = r.Next();
        if (!v) return s;
        s.customWavelength[i] = static_cast<unsigned int>(ToInt(*v));
    }
    for (int c = 0; c < blocks; ++c)
    {
        auto& ch = s.channel[c];
        if (!float_(ch.multiplier1, 1.0f) || !float_(ch.offset1Scaled, 0.0f) ||
            !int_(ch.offset1Prefix, "Offset1UnitPrefixIndex", 0, 9, kDefaultPrefix) ||
            !float_(ch.multiplier2, 1.0f))
            return s;
    }
    int_(s.acBacklightPower, "AC Backlight Power", 0, 4, *d.acBacklightPower);
    return s;
}

namespace
{
// The text after key up to the next CR (or the end), at most 99 characters.
std::optional<std::string_view> ValueOfKey(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view v = text.substr(at + key.size());
    v = v.substr(0, std::min(v.find('\r'), v.size()));
    return v.substr(0, std::min<std::size_t>(v.size(), kIdentityMax));
}
} // namespace

SIdentity ParseIdentity(std::string_view text)
{
    SIdentity id;
    auto model = ValueOfKey(text, "Model:\t");
    id.model = model ? CString(cp1252::ToWide(*model)) : CString(kDefaultModel);
    if (auto serial = ValueOfKey(text, "Ser. Number:\t"))
        id.serialNumber = CString(cp1252::ToWide(*serial));
    if (auto address = ValueOfKey(text, "Instrument Address:\t"))
        id.address = Checked("Instrument Address", ToInt(*address), kAddressMin, kAddressMax,
                             *SSystemSection::Defaults().address);
    return id;
}
} // namespace settingsfile

namespace instrument::shell
{
namespace
{
std::mutex g_lock;
std::function<int()> g_viewPriority;
std::function<void()> g_refresh;
std::function<int()> g_getScheme;
std::function<void(int)> g_setScheme;
int g_scheme = 0;
constexpr int kMeasurementPriority = 75;

template <class F> F Copy(const F& f)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return f;
}
} // namespace

void SetViewPriorityFn(std::function<int()> fn)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_viewPriority = std::move(fn);
}

int CurrentViewPriority()
{
    auto fn = Copy(g_viewPriority);
    return fn ? fn() : kMeasurementPriority;
}

void SetRefreshViewFn(std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_refresh = std::move(fn);
}

void RefreshCurrentView()
{
    if (auto fn = Copy(g_refresh)) fn();
}

void SetColorSchemeFns(std::function<int()> get, std::function<void(int)> set)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_getScheme = std::move(get);
    g_setScheme = std::move(set);
}

int GetColorScheme()
{
    if (auto fn = Copy(g_getScheme)) return fn();
    std::lock_guard<std::mutex> guard(g_lock);
    return g_scheme;
}

void SetColorScheme(int index)
{
    if (auto fn = Copy(g_setScheme)) return fn(index);
    std::lock_guard<std::mutex> guard(g_lock);
    if (index >= 0) g_scheme = index;
}
} // namespace instrument::shell

// ---- CFlashInterface ---------------------------------------------------------------

namespace
{
constexpr int kFlashPriority = 254;
constexpr double kSmallestNormal = 1.1754943508222875e-38;
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr double kOffsetLimit = 1e17; // the offset command's bound
constexpr int kNoPrefix = 5;          // 10^0

CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// One bin written or read at a time, whoever calls (commands, housekeeping).
std::mutex g_binLock;
// One write of a detector-data file at a time (channel savers and bin saves): a kernel
// mutex per file, made once.
HANDLE g_detFileLock[CDetectorData::kChannels][CDetectorData::kSlots] = {};
std::once_flag g_detFileLockOnce;

void Debug(const CString& text)
{
    OutputDebugString(text);
}

CString DetectorPath(BYTE channel, BYTE slot)
{
    CString path;
    path.Format(L"\\Flash\\DetData%d-%d.txt", channel, slot);
    return path;
}

// The number of channel blocks and board sections the program handles now.
int AnalogChannels()
{
    const int n = DM()->GetAnalogChan();
    return n < 0 ? 0 : (n > settingsfile::kChannels ? settingsfile::kChannels : n);
}
} // namespace

CFlashInterface* CFlashInterface::GetInstance()
{
    static CFlashInterface* const instance = []
    {
        // The periodic save reaches the files through this interface.
        CSaveToFlash::ConnectMeasurementEngine();
        return new CFlashInterface();
    }();
    return instance;
}

CString CFlashInterface::BinPath(BYTE bin)
{
    CString path;
    path.Format(L"\\Flash\\UsrCfg%d.txt", bin);
    return path;
}

BOOL CFlashInterface::SaveSystemSettings(platform::fs::File& file)
{
    CDataManager* dm = DM();
    settingsfile::SSystemSection s;
    s.model = dm->GetInstrumentModel();
    s.serialNumber = dm->GetInstrumentSerialNumber();
    s.beeperEnabled = dm->GetBeepEnabled();
    s.brightness = dm->GetDfltBrightness();
    s.echo = dm->GetEcho();
    s.address = dm->GetAddress();
    s.analogChannels = dm->GetAnalogChan();
    s.colorScheme = instrument::shell::GetColorScheme();
    s.measView = dm->GetMeasView();
    s.primaryChannel = dm->GetChannel(3);
    for (int i = 0; i < settingsfile::kCustomWavelengths; ++i)
        s.customWavelength[i] = dm->GetCustomWavelength(i);
    for (int c = 0; c < settingsfile::kChannels; ++c)
    {
        s.channel[c].multiplier1 = dm->GetMultiplier1(c);
        s.channel[c].offset1Scaled = dm->GetOffset1Scaled(c);
        s.channel[c].offset1Prefix = dm->GetOffset1Prefix(c);
        s.channel[c].multiplier2 = dm->GetMultiplier2(c);
    }
    s.acBacklightPower = dm->GetACBacklightPower();

    const std::string text = settingsfile::ComposeSystemSection(s);
    if (text.size() > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"ERROR: SaveSystemSettings buffer Size=0x%X of 0x2000\n", text.size());
        Debug(msg);
        return FALSE;
    }
    return file.Write(text) ? TRUE : FALSE;
}

BOOL CFlashInterface::SaveAnalogBoards(platform::fs::File& file)
{
    for (int c = 0; c < AnalogChannels(); ++c)
        if (CAmplifierData* amp = DM()->GetAmplifierData(c))
            if (!amp->SaveSettings2Flash(file)) return FALSE;
    return TRUE;
}

BOOL CFlashInterface::SaveSettings(BYTE bin)
{
    if (bin >= settingsfile::kBins) return FALSE;
    std::lock_guard<std::mutex> guard(g_binLock);
    CDataManager* dm = DM();

    // Written to a temporary and renamed over the bin only when whole: a failure or a
    // power cut keeps the old file.
    platform::fs::AtomicFile file;
    if (!file.Open(BinPath(bin)))
    {
        dm->SetHintText(CString(L"Unable to save settings"));
        return FALSE;
    }
    dm->SetMeasPriority(kFlashPriority);
    BOOL ok = SaveSystemSettings(file.Stream()) && SaveAnalogBoards(file.Stream()) &&
              file.Write(settingsfile::kEndOfFile);
    // A bin the reader would refuse must not replace a good one.
    if (ok && file.Stream().Size() > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"ERROR: SaveSettings buffer Size=0x%X of 0x2000\n", file.Stream().Size());
        Debug(msg);
        ok = FALSE;
    }
    if (ok) ok = file.Commit() ? TRUE : FALSE;
    if (!ok)
    {
        file.Abandon();
        dm->SetHintText(CString(L"Unable to save settings"));
    }
    else
    {
        for (int c = 0; c < AnalogChannels(); ++c)
            if (CDetectorData* record = dm->GetDetectorData(c)) SaveDetectorFile(record);
    }
    dm->SetMeasPriority(instrument::shell::CurrentViewPriority());
    return ok;
}

BOOL CFlashInterface::RestoreSettings(BYTE bin)
{
    if (bin >= settingsfile::kBins) return FALSE;
    std::lock_guard<std::mutex> guard(g_binLock);
    const CString path = BinPath(bin);
    platform::fs::File file(path, platform::fs::Access::ReadWrite);
    if (!file.IsOpen())
    {
        DM()->SetHintText(CString(L"Unable to restore settings"));
        return FALSE;
    }
    const std::uint64_t size = file.Size();
    if (size > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"RestoreSettings buffer Size=0x%X of 0x2000\n", size);
        Debug(msg);
    }
    const std::string text = file.ReadAll(settingsfile::kBinBufferSize);
    file.Close();
    if (text.empty() || text.find(settingsfile::kEndOfFile) == std::string::npos) return FALSE;

    if (bin == 0)
        RestoreDfltSettings(text);
    else
    {
        RestoreSystemSettings(text);
        RestoreAnalogBoards(text);
    }
    return TRUE;
}

void CFlashInterface::RestoreSystemSettings(std::string_view text)
{
    CDataManager* dm = DM();
    const settingsfile::SSystemSection s = settingsfile::ParseSystemSection(text);
    if (s.model) dm->SetInstrumentModel(*s.model);
    if (s.serialNumber) dm->SetInstrumentSerialNumber(*s.serialNumber);
    if (s.beeperEnabled) dm->SetBeepEnabled(*s.beeperEnabled);
    if (s.brightness)
    {
        dm->SetCurrBrightness(*s.brightness);
        dm->SetDfltBrightness(*s.brightness, FALSE);
    }
    if (s.echo) dm->SetEcho(*s.echo);
    if (s.address) dm->SetAddress(*s.address);
    // A count of 0 says that no board was fitted when the bin was written: at start-up,
    // before any board is counted, the boards are then counted from their EEPROMs;
    // boards counted since are kept.
    const bool counted = dm->GetAmplifierData(0) || dm->GetAmplifierData(1);
    if (s.analogChannels && (*s.analogChannels > 0 || !counted))
        dm->SetAnalogChan(*s.analogChannels);
    if (s.colorScheme) instrument::shell::SetColorScheme(*s.colorScheme);
    if (s.measView) dm->SetMeasView(*s.measView);
    if (s.primaryChannel) dm->SetCurrentChannel(*s.primaryChannel);
    for (int i = 0; i < settingsfile::kCustomWavelengths; ++i)
        if (s.customWavelength[i]) dm->SetCustomWavelength(i, *s.customWavelength[i]);
    for (int c = 0; c < settingsfile::kChannels; ++c)
    {
        const auto& ch = s.channel[c];
        if (ch.multiplier1) dm->SetMultiplier1(c, *ch.multiplier1);
        if (ch.offset1Scaled) dm->SetOffset1Scaled(c, *ch.offset1Scaled);
        if (ch.offset1Prefix) dm->SetOffset1Prefix(c, *ch.offset1Prefix);
        if (ch.multiplier2) dm->SetMultiplier2(c, *ch.multiplier2);
        if (ch.offset1Scaled && ch.offset1Prefix)
        {
            const double scaled = *ch.offset1Scaled;
            const double offset = std::fabs(scaled) > kSmallestNormal
                                      ? scaled * std::pow(10.0, 3 * (*ch.offset1Prefix - 5))
                                      : scaled;
            if (offset < kOffsetLimit && offset >= -kLargestFloat)
                dm->SetOffset1(c, static_cast<float>(offset));
            else
            {
                // What the offset command refuses (or a float cannot hold): no offset.
                CString msg;
                msg.Format(L"Restored Offset1-%d %E refused, 0 used\n", c, offset);
                OutputDebugString(msg);
                dm->SetOffset1Scaled(c, 0.0f);
                dm->SetOffset1Prefix(c, kNoPrefix);
                dm->SetOffset1(c, 0.0f);
            }
        }
    }
    if (s.acBacklightPower) dm->SetACBacklightPower(*s.acBacklightPower);

    instrument::shell::RefreshCurrentView();
    // A restore by itself starts no background save.
    dm->SetSettingsChanged(0);
}

void CFlashInterface::RestoreAnalogBoards(std::string_view text)
{
    const std::string copy(text);
    for (int c = 0; c < AnalogChannels(); ++c)
    {
        CAmplifierData* amp = CAmplifierData::GetInstance(static_cast<BYTE>(c), FALSE);
        if (!amp) continue;
        DM()->SetAmplifierData(c, amp);
        if (amp->RstrStngsFromFlsh(copy.c_str())) continue;
        // Never a half-filled calibration: the board's own EEPROM holds it.
        CString msg;
        msg.Format(L"RestoreAnalogBoards: board section %d unreadable, calibration from "
                   L"its EEPROM\n",
                   c);
        OutputDebugString(msg);
        amp->ReadEEPROMText();
    }
}

void CFlashInterface::RestoreDfltSettings(std::string_view text)
{
    CDataManager* dm = DM();
    const settingsfile::SIdentity id = settingsfile::ParseIdentity(text);
    dm->SetInstrumentModel(id.model);
    if (id.serialNumber) dm->SetInstrumentSerialNumber(*id.serialNumber);
    if (id.address) dm->SetAddress(*id.address);
}

void CFlashInterface::RestoreDetectorData(BYTE channel)
{
    if (channel >= CDetectorData::kChannels) return;
    for (BYTE slot = 0; slot < CDetectorData::kSlots; ++slot)
    {
        platform::fs::File file(DetectorPath(channel, slot), platform::fs::Access::Read);
        if (!file.IsOpen()) continue;
        const std::uint64_t size = file.Size();
        if (size > settingsfile::kDetBufferSize)
        {
            CString msg;
            msg.Format(L"RestoreDetectorData buffer Size=0x%X of 0x4000\n", size);
            Debug(msg);
        }
        const std::string text = file.ReadAll(settingsfile::kDetBufferSize);
        if (text.empty() || text.find(settingsfile::kEndOfFile) == std::string::npos) continue;
        if (CDetectorData* record = CDetectorData::CreateRecord(channel, slot))
            record->RstrStngsFromFlsh(text.c_str());
    }
}

HANDLE CFlashInterface::GetDetectorFileLock(BYTE channel, BYTE slot)
{
    if (channel >= CDetectorData::kChannels || slot >= CDetectorData::kSlots) return nullptr;
    std::call_once(g_detFileLockOnce,
                   []
                   {
                       for (auto& row : g_detFileLock)
                           for (HANDLE& h : row)
                               h = CreateMutex(nullptr, FALSE, nullptr);
                   });
    return g_detFileLock[channel][slot];
}

BOOL CFlashInterface::SaveDetectorFile(CDetectorData* record)
{
    if (!record) return FALSE;
    HANDLE lock = GetDetectorFileLock(record->GetChannel(), record->GetSlot());
    if (!lock || WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0) return FALSE;
    const BOOL ok = record->SaveSettings2Flash();
    ReleaseMutex(lock);
    return ok;
}
