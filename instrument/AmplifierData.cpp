/*
 * Keeps the identity texts and calibration numbers of an analog board and converts them to and
 * from two text forms: the tagged text in the board's EEPROM and a section of the settings file.
 * The constructor probes the EEPROM, writes defaults into a blank one and then reads it if asked;
 * the settings section is saved and loaded by separate calls. m_textLock guards the four texts and
 * m_numbersLock keeps sets of numbers together; where both are held, the numbers lock is taken
 * first. The texts share a byte budget, so that the EEPROM text fits whatever the numbers become.
 */
#include "instrument/AmplifierData.h"

#include "instrument/EepromPort.h"
#include "instrument/FlashInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
constexpr int kProbeSize = 10;
const char kProbe[] = "TEST\r\n";
// The six characters of kProbe without its closing NUL, which is neither written nor compared.
constexpr int kProbeLen = 6;

std::mutex g_instanceLock;
CAmplifierData* g_instances[2] = {nullptr, nullptr};

std::string Narrow(const CString& s)
{
    return cp1252::FromWide(s.str());
}

std::string E6(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%0.6e", v);
    return b;
}

// "%0.6e" then parsed back: the record holds what the text would give.
double Rounded(double v)
{
    // The EEPROM text keeps six decimals, so 1/3 becomes 0.3333333 here. Without this a record
    // with fresh defaults would differ slightly from one that read the same defaults back.
    return std::strtod(E6(v).c_str(), nullptr);
}

// Splits at sep, dropping empty pieces.
std::vector<std::string_view> Split(std::string_view s, char sep)
{
    // The pieces are views into the caller's text, which must outlive them. Because empty pieces
    // go, ":GENERAL;P1:COMMON" split at ':' has GENERAL at index 0 despite the leading colon.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= s.size())
    {
        // With no further separator find gives npos; the minimum turns that into the end of the
        // text, so the last piece is taken and the loop then ends.
        const std::size_t j = std::min(s.find(sep, i), s.size());
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

int ToInt(std::string_view s)
{
    // The copy supplies the closing NUL that atoi needs and a view does not have. Text without a
    // leading number gives 0.
    return std::atoi(std::string(s).c_str());
}

double ToDouble(std::string_view s)
{
    return std::strtod(std::string(s).c_str(), nullptr);
}

// A settings-file number: the whole value, nothing else, and finite.
std::optional<long> StrictLong(std::string_view s)
{
    const std::string t(s);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
    // good number.
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

std::optional<double> StrictDouble(std::string_view s)
{
    const std::string t(s);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // "2.004" passes, while "2.004x", an empty value, "nan" and "1e999", which overflows to
    // infinity, are refused.
    if (t.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

void Debug(const CString& s)
{
    OutputDebugString(s);
}

// The value lines of the settings section, in file order.
enum class Kind
{
    Text,
    // A whole number, of which the record stores the low byte.
    Trim,
    Real,
};
struct SectionLine
{
    std::string key;
    Kind kind;
};

// Lists the 47 value lines: 4 texts, 10 trims and 33 reals. ComposeSection writes this same order
// and RstrStngsFromFlsh stores by position, so a change of order here has to be made in both of
// them too.
std::vector<SectionLine> SectionLines()
{
    std::vector<SectionLine> v = {{"Part Number", Kind::Text},
                                  {"Rev. Number", Kind::Text},
                                  {"Ser. Number", Kind::Text},
                                  {"Cal. Date", Kind::Text}};
    for (int i = 0; i < 3; ++i)
        v.push_back({"IAmp Input Offset " + std::to_string(i), Kind::Trim});
    for (int i = 0; i < 3; ++i)
        v.push_back({"VAmp Input Offset " + std::to_string(i), Kind::Trim});
    for (int i = 0; i < 4; ++i)
        v.push_back({"Output Offset " + std::to_string(i), Kind::Trim});
    v.push_back({"Pls. Cal. Gain", Kind::Real});
    for (int r = 0; r < CAmplifierData::kRanges; ++r)
    {
        v.push_back({"Volt. Amp. Gain " + std::to_string(r), Kind::Real});
        v.push_back({"Volt. Amp. Offset " + std::to_string(r), Kind::Real});
    }
    for (int r = 0; r < CAmplifierData::kRanges; ++r)
    {
        v.push_back({"Curr. Amp. Gain " + std::to_string(r), Kind::Real});
        v.push_back({"Curr. Amp. Offset " + std::to_string(r), Kind::Real});
    }
    return v;
}

const char* HeaderOf(BYTE channel)
{
    // The CR LF belongs to the header, so a search for it matches only where the line ends there,
    // and the values start right behind it.
    return channel == 0 ? "[ANALOG BOARD - A]\r\n" : "[ANALOG BOARD - B]\r\n";
}
} // namespace

CAmplifierData* CAmplifierData::GetInstance(BYTE channel, BOOL bReadEEPROM)
{
    if (channel > 1) return nullptr;
    std::lock_guard<std::mutex> l(g_instanceLock);
    // bReadEEPROM counts only in the call that creates the channel's record; later calls get the
    // existing record whatever they pass. The lock stays held through the constructor's EEPROM
    // transfers, so two threads cannot both probe the board.
    if (!g_instances[channel]) g_instances[channel] = new CAmplifierData(channel, bReadEEPROM);
    return g_instances[channel];
}

CAmplifierData::CAmplifierData(BYTE channel, BOOL bReadEEPROM) : m_channel(channel)
{
    CString msg;
    msg.Format(L"\nCAmplifierData-Start chan=%d bReadEEPROM=%d\n", static_cast<int>(channel),
               static_cast<int>(bReadEEPROM));
    Debug(msg);

    CEepromPort& port = CEepromPort::Get();
    // The transfers report no failure; a read that never happened leaves the buffer as
    // it was, so the two buffers start different and such reads cannot agree.
    BYTE first[kProbeSize];
    std::memset(first, 0x00, sizeof first);
    port.ReadBoard(channel, 0, first, kProbeSize);
    // The text written by GetEEPROMText starts with ':', so any other first byte means that the
    // board holds no text or was misread.
    if (first[0] != ':')
    {
        // One misread must not cost the factory calibration: the probe below writes
        // over the start of the text. Only a second read that agrees makes it blank.
        BYTE second[kProbeSize];
        std::memset(second, 0xFF, sizeof second);
        port.ReadBoard(channel, 0, second, kProbeSize);
        // If the second read does find the ':', the first was a misread and the constructor goes
        // on as with a filled EEPROM.
        if (second[0] != ':')
        {
            if (std::memcmp(first, second, kProbeSize) != 0)
            {
                Debug(CString(L"CAmplifierData: EEPROM reads disagree, left as it is\n"));
                return;
            }
            // Zeroed, so that a read-back that never happened cannot pass for the probe.
            BYTE back[kProbeLen] = {};
            port.WriteBoard(channel, 0, reinterpret_cast<const BYTE*>(kProbe), kProbeLen);
            port.ReadBoard(channel, 0, back, kProbeLen);
            if (std::memcmp(back, kProbe, kProbeLen) != 0)
                return; // no writable EEPROM: the record stays empty
            // The probe has just overwritten the first six cells, so a complete text must follow.
            // This also fills the record, even when bReadEEPROM is false.
            WriteDefaultEEPROM(channel);
        }
    }
    if (bReadEEPROM) ReadEEPROMText();
}

// ---- identity ------------------------------------------------------------------

// A text the identity can hold: no item separator, one line the EEPROM text can take.
bool CAmplifierData::IsIdentityText(const CString& s)
{
    // Both characters separate items in the EEPROM text: a serial number "A;R2" would read back as
    // serial number "A" and revision "2".
    return s.Find(L':') < 0 && s.Find(L';') < 0 && settingsfile::IsLineValue(s, kEepromTextMax);
}

BOOL CAmplifierData::SetText(CString& field, const CString& s)
{
    if (!IsIdentityText(s)) return FALSE;
    const std::size_t budget = TextBudget();
    std::lock_guard<std::mutex> l(m_textLock);
    // Summed under the same lock that guards the store, so two setters at once cannot both pass
    // against the old total. The sizes are those of the code-page bytes, which is what the EEPROM
    // holds.
    const std::size_t used = Narrow(m_partNumber).size() + Narrow(m_revNumber).size() +
                             Narrow(m_serNumber).size() + Narrow(m_calDate).size();
    // The field's old text is replaced, so its bytes are given back first: going from 8 to 10
    // bytes needs only 2 free. field must be one of the four members summed above, or the
    // subtraction could wrap.
    if (used - Narrow(field).size() + Narrow(s).size() > budget) return FALSE;
    field = s;
    return TRUE;
}

BOOL CAmplifierData::SetPartNumber(const CString& s)
{
    return SetText(m_partNumber, s);
}
BOOL CAmplifierData::SetRevNumber(const CString& s)
{
    return SetText(m_revNumber, s);
}
BOOL CAmplifierData::SetSerNumber(const CString& s)
{
    return SetText(m_serNumber, s);
}
BOOL CAmplifierData::SetCalDate(const CString& s)
{
    return SetText(m_calDate, s);
}

CString CAmplifierData::GetPartNumber() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_partNumber;
}

CString CAmplifierData::GetRevNumber() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_revNumber;
}

CString CAmplifierData::GetSerNumber() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_serNumber;
}

CString CAmplifierData::GetCalDate() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_calDate;
}

// ---- numbers -------------------------------------------------------------------

double CAmplifierData::ParseDouble(const CString& text)
{
    // Never refuses: text without a leading number gives 0 and "12abc" gives 12, unlike
    // StrictDouble, which the settings file goes through.
    return std::strtod(Narrow(text).c_str(), nullptr);
}

// The range index is not checked in this setter or in the ones below; the caller must keep it
// within 0 to kRanges - 1.
void CAmplifierData::SetVoltAmpGain(const CString& t, int r)
{
    const double v = ParseDouble(t);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_voltGain[r] = v;
}
void CAmplifierData::SetVoltAmpOffset(const CString& t, int r)
{
    const double v = ParseDouble(t);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_voltOffset[r] = v;
}
void CAmplifierData::SetCurrAmpGain(const CString& t, int r)
{
    const double v = ParseDouble(t);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_currGain[r] = v;
}
void CAmplifierData::SetCurrAmpOffset(const CString& t, int r)
{
    const double v = ParseDouble(t);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_currOffset[r] = v;
}
// Takes no lock, because ParseEEPROMText and SetDefaults call it while they hold m_numbersLock,
// and locking a std::mutex twice in one thread is undefined and may hang.
void CAmplifierData::SetPlsCalGain(const CString& t)
{
    m_plsCalGain = ParseDouble(t);
}

// Stores both numbers under one lock, so that GetAmp cannot pair a new gain with an old offset, as
// it could between two calls of the single setters.
void CAmplifierData::SetVoltAmp(const CString& gain, const CString& offset, int r)
{
    const double g = ParseDouble(gain), o = ParseDouble(offset);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_voltGain[r] = g;
    m_voltOffset[r] = o;
}

void CAmplifierData::SetCurrAmp(const CString& gain, const CString& offset, int r)
{
    const double g = ParseDouble(gain), o = ParseDouble(offset);
    std::lock_guard<std::mutex> l(m_numbersLock);
    m_currGain[r] = g;
    m_currOffset[r] = o;
}

void CAmplifierData::GetAmp(BOOL voltage, int r, double& gain, double& offset) const
{
    std::lock_guard<std::mutex> l(m_numbersLock);
    gain = voltage ? m_voltGain[r] : m_currGain[r];
    offset = voltage ? m_voltOffset[r] : m_currOffset[r];
}

// ---- EEPROM text ---------------------------------------------------------------

namespace
{
// The identity section, with the items' tags and separators.
std::string GeneralText(const std::string& p, const std::string& r, const std::string& s,
                        const std::string& d)
{
    return ":GENERAL;P" + p + ";R" + r + ";S" + s + ";D" + d;
}
} // namespace

// Builds the four number sections of the EEPROM text. With widest set, each number is replaced by
// the longest one that can occur, so that the length is an upper bound. It takes no lock; a caller
// that wants a consistent set of values holds m_numbersLock.
std::string CAmplifierData::NumbersText(bool widest) const
{
    auto trim = [widest](BYTE v) { return std::to_string(widest ? 255 : v); };
    // -DBL_MAX prints as "-1.797693e+308", 14 characters, the longest a double gets in this
    // format: a sign and a three-digit exponent.
    auto real = [widest](double v) { return E6(widest ? -DBL_MAX : v); };
    std::string t = ":COMMON";
    // The tags run on through the section: A to D for the output offsets, E to G for the first
    // input group, H to J for the second. ParseEEPROMText relies on these letters.
    char tag = 'A';
    for (int i = 0; i < 4; ++i)
        t += std::string(";") + tag++ + trim(m_outputOffset[i]);
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i)
            t += std::string(";") + tag++ + trim(m_inputOffset[g][i]);
    const Relaxed<double>* const amps[2][2] = {{m_voltGain, m_voltOffset},
                                               {m_currGain, m_currOffset}};
    const char* const names[2] = {":VOLTAGE", ":CURRENT"};
    for (int a = 0; a < 2; ++a)
    {
        t += names[a];
        // Each amplifier starts again at 'A' and alternates gain and offset, so range 0 has A and
        // B and range 7 has O and P.
        tag = 'A';
        for (int r = 0; r < kRanges; ++r)
        {
            t += std::string(";") + tag++ + real(amps[a][0][r]);
            t += std::string(";") + tag++ + real(amps[a][1][r]);
        }
    }
    t += ":PULSE;A" + real(m_plsCalGain);
    return t;
}

std::size_t CAmplifierData::TextBudget() const
{
    // Whatever a calibration later puts into the numbers, the text still fits.
    return kEepromTextMax - GeneralText("", "", "", "").size() - NumbersText(true).size();
}

CString CAmplifierData::GetEEPROMText() const
{
    std::string t = GeneralText(Narrow(GetPartNumber()), Narrow(GetRevNumber()),
                                Narrow(GetSerNumber()), Narrow(GetCalDate()));
    {
        // The identity getters above have each released m_textLock by now, so the two locks are
        // not nested here.
        std::lock_guard<std::mutex> l(m_numbersLock);
        t += NumbersText(false);
    }
    return CString(cp1252::ToWide(t));
}

void CAmplifierData::ParseEEPROMText(const char* text, std::size_t length)
{
    // Stops at the NUL that WriteEEPROMText puts behind the text, or at the end of the buffer when
    // there is none.
    const std::size_t len = strnlen(text, std::min<std::size_t>(length, kEepromTextSize));
    const auto tokens = Split(std::string_view(text, len), ':');
    std::lock_guard<std::mutex> numbers(m_numbersLock);
    // Sections are known by their position, not by their names, so the order must be that of
    // GeneralText and NumbersText. Items that are missing leave the record's present value as it
    // is.
    for (std::size_t s = 0; s < tokens.size() && s < 5; ++s)
    {
        const std::string_view tok = tokens[s];
        const std::size_t semi = tok.find(';');
        if (semi == std::string_view::npos) continue;
        for (std::string_view item : Split(tok.substr(semi + 1), ';'))
        {
            // Split drops empty pieces, so an item has at least its tag character.
            const char tag = item[0];
            const std::string_view value = item.substr(1);
            switch (s)
            {
            case 0: // GENERAL
            {
                const CString v(cp1252::ToWide(value));
                std::lock_guard<std::mutex> l(m_textLock);
                if (tag == 'P')
                    m_partNumber = v;
                else if (tag == 'R')
                    m_revNumber = v;
                else if (tag == 'S')
                    m_serNumber = v;
                else if (tag == 'D')
                    m_calDate = v;
                break;
            }
            case 1: // COMMON
                if (tag >= 'A' && tag <= 'D')
                    m_outputOffset[tag - 'A'] = static_cast<BYTE>(ToInt(value));
                else if (tag >= 'E' && tag <= 'G')
                    m_inputOffset[0][tag - 'E'] = static_cast<BYTE>(ToInt(value));
                else if (tag >= 'H' && tag <= 'J')
                    m_inputOffset[1][tag - 'H'] = static_cast<BYTE>(ToInt(value));
                break;
            case 2: // VOLTAGE
            case 3: // CURRENT
                if (tag >= 'A' && tag <= 'P')
                {
                    // Even letters are gains and odd ones offsets, two per range: 'D' gives k = 3,
                    // the offset of range 1.
                    const int k = tag - 'A';
                    Relaxed<double>* gain = s == 2 ? m_voltGain : m_currGain;
                    Relaxed<double>* offset = s == 2 ? m_voltOffset : m_currOffset;
                    (k % 2 == 0 ? gain : offset)[k / 2] = ToDouble(value);
                }
                break;
            case 4: // PULSE
                if (tag == 'A') m_plsCalGain = ToDouble(value);
                break;
            }
        }
    }
    // A text that ends before the PULSE section has no pulse gain, so the default is set instead
    // of leaving an older value.
    if (tokens.size() < 5) SetPlsCalGain(CString(L"2.004"));
}

void CAmplifierData::ReadEEPROMText()
{
    // Zero-filled, so a read that never happened parses as an empty text: the record keeps its
    // values except for the pulse gain, which becomes 2.004.
    std::vector<BYTE> buf(kEepromTextSize + 1, 0);
    CEepromPort::Get().ReadBoard(m_channel, 0, buf.data(), kEepromTextSize);
    ParseEEPROMText(reinterpret_cast<const char*>(buf.data()), kEepromTextSize);
}

void CAmplifierData::SetDefaults()
{
    {
        std::lock_guard<std::mutex> l(m_textLock);
        m_partNumber = CString(L"90015912");
        m_revNumber = CString(L"A");
        m_serNumber = CString(L"21084");
        m_calDate = CString(L"12MAR2008");
    }
    std::lock_guard<std::mutex> numbers(m_numbersLock);
    for (int i = 0; i < 3; ++i)
        m_inputOffset[0][i] = m_inputOffset[1][i] = 127;
    for (int i = 0; i < 4; ++i)
        m_outputOffset[i] = 127;
    SetPlsCalGain(CString(L"2.004"));
    // Each range is ten times the one before: for range 2, k is 100, so the voltage gain is
    // 7.629511e-6 and the offset -0.25.
    double k = 1.0;
    for (int r = 0; r < kRanges; ++r, k *= 10.0)
    {
        m_voltGain[r] = Rounded(7.629511e-8 * k);
        m_voltOffset[r] = Rounded(-2.5e-3 * k);
        m_currGain[r] = Rounded(7.629511e-14 * k);
        m_currOffset[r] = Rounded(-2.5e-9 * k);
    }
}

void CAmplifierData::WriteEEPROMText(BYTE channel)
{
    std::string bytes = cp1252::FromWide(GetEEPROMText().str());
    // A NUL ends the text: a shorter text must not run on into the old one's tail.
    bytes.push_back('\0');
    CEepromPort::Get().WriteBoard(channel, 0, reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<UINT>(bytes.size()));
}

void CAmplifierData::WriteDefaultEEPROM(BYTE channel)
{
    // Must come first, since WriteEEPROMText writes whatever the record holds.
    SetDefaults();
    WriteEEPROMText(channel);
}

// ---- settings-file section -----------------------------------------------------

std::string CAmplifierData::ComposeSection() const
{
    std::string t = HeaderOf(m_channel);
    // Gives lines such as "Output Offset 0:", a tab, "127" and CR LF. The restore takes what
    // follows the first tab, so a key must not contain one.
    auto line = [&t](const std::string& key, const std::string& value)
    { t += key + ":\t" + value + "\r\n"; };
    line("Part Number", Narrow(GetPartNumber()));
    line("Rev. Number", Narrow(GetRevNumber()));
    line("Ser. Number", Narrow(GetSerNumber()));
    line("Cal. Date", Narrow(GetCalDate()));
    // One calibration, copied under the lock and written out after it.
    BYTE inputOffset[2][3], outputOffset[4];
    double plsCalGain, voltGain[kRanges], voltOffset[kRanges], currGain[kRanges],
        currOffset[kRanges];
    {
        std::lock_guard<std::mutex> numbers(m_numbersLock);
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 3; ++i)
                inputOffset[g][i] = m_inputOffset[g][i];
        for (int i = 0; i < 4; ++i)
            outputOffset[i] = m_outputOffset[i];
        plsCalGain = m_plsCalGain;
        for (int r = 0; r < kRanges; ++r)
        {
            voltGain[r] = m_voltGain[r];
            voltOffset[r] = m_voltOffset[r];
            currGain[r] = m_currGain[r];
            currOffset[r] = m_currOffset[r];
        }
    }
    // Group 0 belongs to the current amplifier and group 1 to the voltage amplifier; the restore
    // fills them in the same order.
    for (int i = 0; i < 3; ++i)
        line("IAmp Input Offset " + std::to_string(i), std::to_string(inputOffset[0][i]));
    for (int i = 0; i < 3; ++i)
        line("VAmp Input Offset " + std::to_string(i), std::to_string(inputOffset[1][i]));
    for (int i = 0; i < 4; ++i)
        line("Output Offset " + std::to_string(i), std::to_string(outputOffset[i]));
    line("Pls. Cal. Gain", E6(plsCalGain));
    for (int r = 0; r < kRanges; ++r)
    {
        line("Volt. Amp. Gain " + std::to_string(r), E6(voltGain[r]));
        line("Volt. Amp. Offset " + std::to_string(r), E6(voltOffset[r]));
    }
    for (int r = 0; r < kRanges; ++r)
    {
        line("Curr. Amp. Gain " + std::to_string(r), E6(currGain[r]));
        line("Curr. Amp. Offset " + std::to_string(r), E6(currOffset[r]));
    }
    return t;
}

BOOL CAmplifierData::SaveSettings2Flash(platform::fs::File& file)
{
    const std::string t = ComposeSection();
    // Checked before anything is written, because the restore looks at no more than kBufferSize
    // characters and could miss the end of a longer section.
    if (t.size() > static_cast<std::size_t>(kBufferSize))
    {
        CString msg;
        msg.Format(L"CAmplifierData::SaveSettings2Flash buffer Size=0x%X of 0x4000\n", t.size());
        Debug(msg);
        return FALSE;
    }
    return file.Write(t) ? TRUE : FALSE;
}

BOOL CAmplifierData::RstrStngsFromFlsh(const char* text)
{
    if (!text) return FALSE;
    // Looks one character further than the limit, to tell a text that just fits from one that is
    // too long.
    const std::size_t len = strnlen(text, kBufferSize + 1);
    if (len > static_cast<std::size_t>(kBufferSize))
    {
        CString msg;
        msg.Format(L"CAmplifierData::RstrStngsFromFlsh buffer Size=0x%X of 0x4000\n",
                   std::strlen(text));
        Debug(msg);
    }
    // A longer text is cut, not refused: a section that lies wholly within the limit still loads,
    // and one that the cut runs through fails the line checks below.
    const std::string copy(text, std::min<std::size_t>(len, kBufferSize));
    const std::size_t at = copy.find(HeaderOf(m_channel));
    if (at == std::string::npos) return FALSE;
    std::string_view rest(copy);
    rest.remove_prefix(at + std::strlen(HeaderOf(m_channel)));

    // The values by position (the keys are not compared), all checked before any is
    // stored: a section that is not whole changes nothing.
    const auto lines = SectionLines();
    std::vector<CString> texts;
    std::vector<long> trims;
    std::vector<double> reals;
    for (const SectionLine& want : lines)
    {
        const std::size_t cr = rest.find("\r\n");
        // The last value line needs its CR LF too, so a number cut short at the end of the file is
        // not taken for a whole one.
        if (cr == std::string_view::npos) return FALSE;
        const std::string_view line = rest.substr(0, cr);
        rest.remove_prefix(cr + 2);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return FALSE;
        const std::string_view value = line.substr(tab + 1);
        if (want.kind == Kind::Text)
        {
            CString v(cp1252::ToWide(value));
            // The same rule as in the setters, so a file cannot bring in a text that would break
            // up the EEPROM text.
            if (!IsIdentityText(v)) return FALSE;
            texts.push_back(std::move(v));
        }
        else if (want.kind == Kind::Trim)
        {
            const std::optional<long> n = StrictLong(value);
            if (!n) return FALSE;
            trims.push_back(*n);
        }
        else
        {
            const std::optional<double> d = StrictDouble(value);
            if (!d) return FALSE;
            reals.push_back(*d);
        }
    }

    // The four texts must fit the EEPROM text together, whatever the record held before.
    std::size_t textBytes = 0;
    // The setters check one text against the other three in the record; here all four are
    // replaced, so only their own sum counts.
    for (const CString& text : texts)
        textBytes += Narrow(text).size();
    if (textBytes > TextBudget()) return FALSE;

    // A whole load under the numbers lock: a reading or a saved section never mixes two.
    std::lock_guard<std::mutex> numbers(m_numbersLock);
    {
        // Nested inside the numbers lock, as in ParseEEPROMText; the opposite order in one place
        // could deadlock with the other.
        std::lock_guard<std::mutex> l(m_textLock);
        m_partNumber = texts[0];
        m_revNumber = texts[1];
        m_serNumber = texts[2];
        m_calDate = texts[3];
    }
    for (std::size_t trim = 0; trim < trims.size(); ++trim)
    {
        // A file value of 300 is stored as 44 and -1 as 255.
        const BYTE b = static_cast<BYTE>(trims[trim]); // the low 8 bits
        // Positions 0 to 2 are the IAmp inputs, 3 to 5 the VAmp inputs and 6 to 9 the outputs, so
        // position 7 is output offset 1.
        if (trim < 3)
            m_inputOffset[0][trim] = b;
        else if (trim < 6)
            m_inputOffset[1][trim - 3] = b;
        else
            m_outputOffset[trim - 6] = b;
    }
    m_plsCalGain = reals[0];
    for (int r = 0; r < kRanges; ++r)
    {
        // Behind the pulse gain at 0 come the voltage pairs at 1 to 16 and the current pairs at 17
        // to 32; range 2 has its gains at 5 and 21. The fixed 17 and 18 hold only for eight
        // ranges.
        m_voltGain[r] = reals[1 + 2 * r];
        m_voltOffset[r] = reals[2 + 2 * r];
        m_currGain[r] = reals[17 + 2 * r];
        m_currOffset[r] = reals[18 + 2 * r];
    }
    return TRUE;
}
