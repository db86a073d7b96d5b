/*
 * Lets a host read and set the amplifier settings, calibration record and EEPROM of the channel
 * its command came from. An ExecuteCommand body gets the channel from GetChannel, answers or
 * refuses the query form, checks the parameters and only then passes the values on to the data
 * manager, the I2C interface, the board or its record. Commands that differ only in the accessor
 * they use share a body in CAmplifierBodies and hand it member function pointers. A set that
 * succeeds sends no reply from here; failed checks end the command before anything is changed.
 */
#include "remote/commands/AmplifierCommands.h"

#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/AnalogBoard.h"
#include "instrument/EepromPort.h"
#include "instrument/FlashInterface.h"
#include "instrument/I2CInterface.h"
#include "instrument/LookupTable.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"
#include "remote/ErrorReply.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}
CI2CInterface* I2C()
{
    return CI2CInterface::GetInstance();
}

BYTE Chan(int ch)
{
    return static_cast<BYTE>(ch);
}

// The parameter as the device's 32-bit long would hold it.
int ToInt(long v)
{
    // Where long has 64 bits, 3000000000 becomes 2147483647 instead of wrapping to a negative
    // number.
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// The channel's board record and calibration-step object; 115 when the channel has none.
CAmplifierData* Record(int ch)
{
    CAmplifierData* amp = DM()->GetAmplifierData(ch);
    // Reported here, so callers just return on null; reporting again would give the host two
    // errors for one command.
    if (!amp) CCommand::ReportError(ERR_IDENTIFIER_NOT_VALID);
    return amp;
}
CAnalogBoard* Board(int ch)
{
    CAnalogBoard* board = DM()->GetAnalogBoard(ch);
    if (!board) CCommand::ReportError(ERR_IDENTIFIER_NOT_VALID);
    return board;
}

// The decimal number at the start of a parameter: "INF", "NAN" and hexadecimal floats
// are no decimal numbers, so they read as 0 as in the other commands.
CString DecimalText(const CString& param)
{
    const std::wstring& t = param.str();
    std::size_t begin = 0;
    while (begin < t.size() && std::iswspace(static_cast<wint_t>(t[begin])))
        ++begin;
    std::size_t end = begin;
    // wcschr also finds the terminator of its search string, so without the NUL test an embedded
    // NUL would count as part of the number.
    while (end < t.size() && t[end] != L'\0' && std::wcschr(L"0123456789+-.E", t[end]))
        ++end;
    return CString(t.substr(begin, end - begin));
}
// Expects text already cut by DecimalText. Empty text gives 0, which is finite and so passes the
// overflow test in Gains.
double ToDouble(const CString& decimal)
{
    return std::wcstod(decimal.GetString(), nullptr);
}

using ExpanderGet = BYTE (CI2CInterface::*)(BYTE) const;
using ExpanderSet = void (CI2CInterface::*)(BYTE, BYTE, int);

// The getter and setter of one expander. Both have to name the same one, or a query would not show
// what a set changed.
struct ExpanderAccess
{
    ExpanderGet get;
    ExpanderSet set;
};

using TextGet = CString (CAmplifierData::*)() const;
using TextSet = BOOL (CAmplifierData::*)(const CString&);
using GainSet = void (CAmplifierData::*)(const CString&, const CString&, int);

// The bodies shared by the classes of one kind.
class CAmplifierBodies : public CSettingCommand
{
public:
    // Query: the expander's shadow. Set: bit n (modulo 256; 8 and above is no bit) set
    // when f is 1, else cleared.
    static void Expander(CRawCommand* raw, ExpanderAccess access)
    {
        const BYTE ch = Chan(GetChannel(raw));
        // Lower-case hexadecimal without padding: a shadow of 10 is sent as "0xa".
        if (raw->IsQuery())
            return Reply(raw, CString::Formatted(L"0x%x", (I2C()->*access.get)(ch)));
        if (!CheckParamCount(raw, 2) || !CheckParamInt(raw, 0) || !CheckParamInt(raw, 1)) return;
        // 259 wraps to 3 and gives mask 0x08. Both 8 and -1 (which wraps to 255) give mask 0, and
        // the setter is still called with it.
        const int bit = ToInt(raw->GetParamInt(0)) & 0xFF;
        const BYTE mask = bit < 8 ? static_cast<BYTE>(1u << bit) : 0;
        (I2C()->*access.set)(ch, mask, ToInt(raw->GetParamInt(1)));
    }

    // Identity texts: the first parameter. None is a missing parameter (126) unless
    // the text has a value for it; a text the record refuses (one the EEPROM text
    // could not hold) is out of range.
    static void Text(CRawCommand* raw, TextGet get, TextSet set, const wchar_t* whenEmpty)
    {
        CAmplifierData* amp = Record(GetChannel(raw));
        if (!amp) return;
        if (raw->IsQuery()) return Reply(raw, (amp->*get)());
        // Only the first token is used, so a text with a comma is cut there: "12,34" stores "12".
        // The count is not checked; a missing parameter shows up as empty text.
        CString text = raw->GetParam(0);
        if (text.IsEmpty())
        {
            if (!whenEmpty) return ReportError(ERR_ARGUMENT_COUNT);
            text = whenEmpty;
        }
        CheckRange((amp->*set)(text));
    }

    // Answers a query in decimal. A set keeps the low 8 bits and raises no range error: 256 is
    // passed on as 0, 300 as 44 and -1 as 255.
    static void Trim(CRawCommand* raw, BYTE (CI2CInterface::*get)(BYTE) const,
                     void (CI2CInterface::*set)(BYTE, BYTE))
    {
        const BYTE ch = Chan(GetChannel(raw));
        if (raw->IsQuery()) return ReplyInt(raw, (I2C()->*get)(ch));
        long v = 0;
        if (!CheckedInt(raw, v)) return;
        (I2C()->*set)(ch, static_cast<BYTE>(ToInt(v) & 0xFF));
    }

    // Range r, gain and offset texts; the record holds ranges 0-7 only.
    static void Gains(CRawCommand* raw, GainSet set)
    {
        if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
        if (!CheckParamCount(raw, 3) || !CheckParamInt(raw, 0) || !CheckParamFloat(raw, 1) ||
            !CheckParamFloat(raw, 2))
            return;
        const long r = raw->GetParamInt(0);
        // Compared as long, before the cast to int below, so a huge number cannot wrap into a
        // valid range index.
        if (!CheckRange(r >= 0 && r < CAmplifierData::kRanges)) return;
        // Gain and offset travel on as text; the conversion to double serves only the overflow
        // test.
        const CString g = DecimalText(raw->GetParam(1));
        const CString o = DecimalText(raw->GetParam(2));
        // A value that overflows would put an infinity into the calibration.
        if (!CheckRange(std::isfinite(ToDouble(g)) && std::isfinite(ToDouble(o)))) return;
        // Looked up last, so bad parameters are reported ahead of a channel without a record. Text
        // does it the other way round.
        CAmplifierData* amp = Record(GetChannel(raw));
        if (!amp) return;
        (amp->*set)(g, o, static_cast<int>(r));
    }
};
} // namespace

void CAmpMode::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, static_cast<long>(DM()->GetAmpMode(ch)));
    long m = 0;
    if (!CheckedInt(raw, m)) return;
    const auto mode = static_cast<T_I2C_AMP_MODE>(ToInt(m));
    // Queries answer from the data manager, not from the I2C interface, so a set has to update
    // both or the two would disagree.
    DM()->SetAmpMode(ch, mode);
    I2C()->SetAmpMode(Chan(ch), mode);
}

void CAmpU22::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Expander(raw, {&CI2CInterface::GetU22, &CI2CInterface::SetU22Bits});
}
void CAmpU23::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Expander(raw, {&CI2CInterface::GetU23, &CI2CInterface::SetU23Bits});
}
void CAmpU25::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Expander(raw, {&CI2CInterface::GetU25, &CI2CInterface::SetU25Bits});
}
void CAmpU26::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Expander(raw, {&CI2CInterface::GetU26, &CI2CInterface::SetU26Bits});
}

void CABdPartNum::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Text(raw, &CAmplifierData::GetPartNumber, &CAmplifierData::SetPartNumber,
                           nullptr);
}
void CABdRevNum::ExecuteCommand(CRawCommand* raw)
{
    // With a default given, a set without a parameter stores "A" instead of reporting 126 as the
    // other identity texts do.
    CAmplifierBodies::Text(raw, &CAmplifierData::GetRevNumber, &CAmplifierData::SetRevNumber, L"A");
}
void CABdSerNum::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Text(raw, &CAmplifierData::GetSerNumber, &CAmplifierData::SetSerNumber,
                           nullptr);
}
void CABdCalDate::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Text(raw, &CAmplifierData::GetCalDate, &CAmplifierData::SetCalDate, nullptr);
}

void CABdCalState::ExecuteCommand(CRawCommand* raw)
{
    // Looked up before the form is known, so a channel without a board gives 115 for query and set
    // alike.
    CAnalogBoard* board = Board(GetChannel(raw));
    if (!board) return;
    if (raw->IsQuery()) return ReplyInt(raw, board->GetCalState());
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    board->SetCalState(ToInt(n));
}

void CABdCalReady::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // No else is needed: Board has already reported the missing board.
    if (CAnalogBoard* board = Board(GetChannel(raw))) ReplyInt(raw, board->IsCalReady());
}

void CABdTrimU54A::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Trim(raw, &CI2CInterface::GetTrimU54A, &CI2CInterface::SetTrimU54A);
}
void CABdTrimU54B::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Trim(raw, &CI2CInterface::GetTrimU54B, &CI2CInterface::SetTrimU54B);
}

void CABdVoltAmp::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Gains(raw, &CAmplifierData::SetVoltAmp);
}
void CABdCurrAmp::ExecuteCommand(CRawCommand* raw)
{
    CAmplifierBodies::Gains(raw, &CAmplifierData::SetCurrAmp);
}

void AnalogCardEEpromRead::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // Zeroed first, so cells the read leaves untouched end the text instead of adding stray
    // characters.
    std::vector<BYTE> buf(CAmplifierData::kEepromTextSize, 0);
    CEepromPort::Get().ReadBoard(Chan(GetChannel(raw)), 0, buf.data(),
                                 static_cast<UINT>(buf.size()));
    // Guarantees that the search below finds an end, at the cost of the last cell: the text has at
    // most kEepromTextSize - 1 characters.
    buf.back() = 0;
    // The text ends at its NUL or at the first erased cell.
    const auto end =
        std::find_if(buf.begin(), buf.end(), [](BYTE b) { return b == 0 || b == 0xFF; });
    // The length comes from the end found, not from a terminator: the bytes 'A', 'B', 0xFF give
    // "AB".
    const std::string_view text(reinterpret_cast<const char*>(buf.data()),
                                static_cast<std::size_t>(end - buf.begin()));
    Reply(raw, CString(cp1252::ToWide(text)));
}

void CABdCalSave::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (CAnalogBoard* board = Board(GetChannel(raw))) board->SaveCalToEeprom();
}

void CABdCalWriteAllAnalogEeprom::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CAnalogBoard* board = Board(GetChannel(raw));
    // A failed save is sent as 126, the code for a wrong argument count, so a host can get it here
    // without having sent any parameter.
    if (board && !board->SaveAM_EEpromData()) ReportError(ERR_ARGUMENT_COUNT);
}

void CABdCalData::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (CAnalogBoard* board = Board(GetChannel(raw))) Reply(raw, board->GetCalText());
}

void CABdADC::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    ReplyInt(raw, static_cast<long>(DM()->GetLMC(GetChannel(raw))));
}

void CABdCalDflt::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    CAmplifierData* amp = Record(ch);
    // Leaving here also keeps the bin files: nothing is deleted for a channel without a record.
    if (!amp) return;
    amp->WriteDefaultEEPROM(Chan(ch));
    // The paths depend on the bin number alone, so bins 1 to 5 go whichever channel sent the
    // command. The results are not looked at, so a file that cannot be deleted does not stop the
    // loop.
    for (BYTE bin = 1; bin <= 5; ++bin)
        platform::fs::DeleteFile(CFlashInterface::BinPath(bin).GetString());
}

void CPlsCalGain::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    CAmplifierData* amp = Record(ch);
    if (!amp) return;
    if (raw->IsQuery()) return Reply(raw, CString::Formatted(L"%0.6e", amp->GetPlsCalGain()));
    // A missing or non-numeric value would scale the gain to 0.
    float x = 0.0f;
    if (!CheckedFloat(raw, x)) return;
    const float lmv = DM()->GetLMV(ch);
    // A reading of zero, or too small for a normal float, cannot be divided by. The gain stays as
    // it is and the host gets no error.
    if (lmv >= -FLT_MIN && lmv <= FLT_MIN) return;
    // Over range or no reading: there is no pulse reading to scale.
    if (lmv <= -FLT_MAX || lmv >= FLT_MAX) return;
    // Rescales the gain so that the present reading would come out as x: gain 2, reading 4 and x 5
    // give 2 / 4 * 5 = 2.5.
    const float g = static_cast<float>(amp->GetPlsCalGain()) / lmv * x;
    // Catches an x that GetParamFloat turned into an infinity, and a NaN reading, which passes
    // both range tests above because its comparisons are false.
    if (!std::isfinite(g)) return;
    // Stored as text with six decimals, so 2.5 becomes "2.500000e+00".
    amp->SetPlsCalGain(CString::Formatted(L"%0.6e", g));
    // The lookup table holds the gain with its sign reversed, here -2.5, and has to follow each
    // change of the gain. A channel without a table only gets the stored value.
    if (CLookupTable* lut = CLookupTable::GetInstance(ch)) lut->m_pulseScale = -g;
}
