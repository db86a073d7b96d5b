/*
 * Answers the production and service commands: identity texts, serial-port state, single words of
 * physical memory, board and program versions and the debug switch. The identity and memory
 * commands check their parameters before they change anything. A new identity text goes into
 * CDataManager, from which the combined identity is rebuilt and then saved to flash. A memory
 * access passes through CheckedHex and CheckedAddress in that order; these queue their own error,
 * so the command simply returns when one of them fails.
 */
#include "remote/commands/ManufacturingCommands.h"

#include "datamap/Version.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/FlashInterface.h"
#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"
#include "remote/CommIO.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorReply.h"

#include <cwctype>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The identity string from the model and serial number, then bins 0 and 1 saved so
// that both hold it.
void UpdateIdentityAndSave()
{
    CDataManager* dm = DM();
    // The identity is composed from the values CDataManager holds now, so a caller has to store
    // its new model or serial number first. It must also be set before the two saves, or the bins
    // would keep the old one.
    dm->SetIdentity(ComposeIdentity(dm->GetInstrumentModel(), dm->GetInstrumentSerialNumber()));
    CFlashInterface::GetInstance()->SaveSettings(0);
    CFlashInterface::GetInstance()->SaveSettings(1);
}

// An identity text must stay one line of the identity reply and of the bins, and
// come back whole from bin 0.
BOOL IsIdentityText(const CString& text)
{
    return settingsfile::IsLineValue(text, settingsfile::kIdentityMax) ? TRUE : FALSE;
}

// A hexadecimal parameter: an optional "0X", then hex digits only. A token that is no
// such number is refused (106) rather than read as 0, which is a valid address.
BOOL CheckedHex(CRawCommand* raw, int i, unsigned long long& value)
{
    std::wstring t = raw->GetParam(i).str();
    // The prefix goes just when something follows it. A bare "0x" stays whole and is refused
    // below, because x is no hex digit.
    if (t.size() > 2 && t[0] == L'0' && (t[1] == L'X' || t[1] == L'x')) t = t.substr(2);
    if (t.empty())
    {
        CCommand::ReportError(ERR_DIGIT_EXPECTED);
        return FALSE;
    }
    unsigned long long v = 0;
    // "1F" gives 1, then 1 * 16 + 15 = 31. v stops growing once it is above 0xFFFFFFFF, so it
    // never needs more than 36 bits, but the characters that follow are still checked:
    // "1234567890Z" is refused as no number, not as too large.
    for (wchar_t c : t)
    {
        if (!std::iswxdigit(static_cast<wint_t>(c)) || c > 0x7F)
        {
            CCommand::ReportError(ERR_DIGIT_EXPECTED);
            return FALSE;
        }
        // The digits 0 to 9 come before the letters in the character set, so one comparison
        // separates the two groups; towupper lets a to f and A to F give 10 to 15.
        const unsigned digit = c <= L'9' ? c - L'0' : (std::towupper(c) - L'A' + 10);
        // Past 32 bits: the value no longer matters, only that it is too big.
        if (v <= 0xFFFFFFFFull) v = v * 16 + digit;
    }
    value = v;
    return TRUE;
}

// The uncached virtual address of a physical word; 0 (and 115) when no mapping covers it.
DWORD CheckedAddress(unsigned long long phys)
{
    // The limit is tested before the cast, which would otherwise cut 0x100000000 down to 0, a
    // valid address.
    const DWORD va = phys <= 0xFFFFFFFFull ? PhysToVirt(static_cast<DWORD>(phys), false) : 0;
    if (va == 0) CCommand::ReportError(ERR_IDENTIFIER_NOT_VALID);
    return va;
}

// Pairs one error bit of ClearCommError with the line that reports it.
struct FlagLine
{
    DWORD flag;
    const wchar_t* text;
};
// The flags are separate bits, so several lines can appear in one reply; they come in the order of
// this table.
const FlagLine kErrorLines[] = {
    {CE_BREAK, L"CE_BREAK\r\n"},       {CE_FRAME, L"CE_FRAME\r\n"},
    {CE_IOE, L"CE_IOE\r\n"},           {CE_MODE, L"CE_MODE\r\n"},
    {CE_OVERRUN, L"CE_OVERRUN\r\n"},   {CE_RXOVER, L"CE_RXOVER\r\n"},
    {CE_RXPARITY, L"CE_RXPARITY\r\n"}, {CE_TXFULL, L"CE_TXFULL\r\n"},
};
} // namespace

CString FormatComStat(DWORD errors, const COMSTAT& s)
{
    CString text(L" ");
    for (const FlagLine& l : kErrorLines)
        if (errors & l.flag) text += l.text;
    // The seven flags are one-bit fields of COMSTAT and print as 0 or 1; the two queue values
    // after them are byte counts.
    text.AppendFormat(L"comstat.fCtsHold: %d\r\n", static_cast<int>(s.fCtsHold));
    text.AppendFormat(L"comstat.fDsrHold: %d\r\n", static_cast<int>(s.fDsrHold));
    text.AppendFormat(L"comstat.fRlsdHold: %d\r\n", static_cast<int>(s.fRlsdHold));
    text.AppendFormat(L"comstat.fXoffHold: %d\r\n", static_cast<int>(s.fXoffHold));
    text.AppendFormat(L"comstat.fXoffSent: %d\r\n", static_cast<int>(s.fXoffSent));
    text.AppendFormat(L"comstat.fEof: %d\r\n", static_cast<int>(s.fEof));
    text.AppendFormat(L"comstat.fTxim: %d\r\n", static_cast<int>(s.fTxim));
    text.AppendFormat(L"comstat.cbInQue: %d\r\n", s.cbInQue);
    text.AppendFormat(L"comstat.cbOutQue: %d\r\n", s.cbOutQue);
    return text;
}

void CMfgInstrSerNum::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return Reply(raw, DM()->GetInstrumentSerialNumber());
    const CString text = raw->GetParam(0);
    // A text that does not fit is refused here, before the stored number, the identity or the bins
    // are touched.
    if (!CheckRange(IsIdentityText(text))) return;
    DM()->SetInstrumentSerialNumber(text);
    UpdateIdentityAndSave();
}

void CMfgInstrModel::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return Reply(raw, DM()->GetInstrumentModel());
    const CString text = raw->GetParam(0);
    if (!CheckRange(IsIdentityText(text))) return;
    DM()->SetInstrumentModel(text);
    // The identity combines the new model with the serial number already held, so either command
    // can be sent alone.
    UpdateIdentityAndSave();
}

void CMfgComstat::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // ClearCommError hands over the error flags and resets them, so a second query shows just what
    // went wrong since the first.
    DWORD errors = 0;
    COMSTAT status;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // If the port or its device is null, the handle stays INVALID_HANDLE_VALUE; ClearCommError
    // then fails and the zeros below are reported.
    if (CCommIO* port = CCommandExecutive::GetInstance()->GetPort(COMM_PORT_COM1))
        if (CCommDevice* device = port->GetDevice()) handle = device->GetHandle();
    // No open port: nothing is held, waiting or wrong.
    if (!ClearCommError(handle, &errors, &status))
    {
        // After a failed call neither variable can be relied on, status not having been set
        // before, so both are cleared.
        errors = 0;
        status = COMSTAT{};
    }
    Reply(raw, FormatComStat(errors, status));
}

void CMemoryRead::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    unsigned long long phys = 0;
    if (!CheckParamCount(raw, 1) || !CheckedHex(raw, 0, phys)) return;
    const DWORD va = CheckedAddress(phys);
    if (va == 0) return;
    // Reads one 32-bit word and sends it in hex with the 0x in front, a form that CheckedHex
    // accepts as a parameter.
    Reply(raw, CString::Formatted(L"0x%x", READ_REGISTER_ULONG(va)));
}

void CMemoryWrite::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    unsigned long long phys = 0, value = 0;
    // Both parameters are read before the address is looked up, so a bad value never leads to a
    // write.
    if (!CheckParamCount(raw, 2) || !CheckedHex(raw, 0, phys) || !CheckedHex(raw, 1, value)) return;
    const DWORD va = CheckedAddress(phys);
    // The value must fit 32 bits before the cast: 0x100000001 would otherwise be written as 1.
    if (va == 0 || !CheckRange(value <= 0xFFFFFFFFull)) return;
    WRITE_REGISTER_ULONG(va, static_cast<DWORD>(value));
}

void CDigBdVersion::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"Rev:%d", CFPGAInterface::GetInstance()->GetBoardVersion()));
}

void CAmpBdVersion::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    // A channel past the counted boards may still hold an empty record.
    CAmplifierData* amp = ch < DM()->GetAnalogChan() ? DM()->GetAmplifierData(ch) : nullptr;
    // The error covers a channel beyond the counted boards and a board without a record.
    if (!amp) return ReportError(ERR_IDENTIFIER_NOT_VALID);
    Reply(raw, CString::Formatted(L"Rev:%s SN:%s Cal:%s", amp->GetRevNumber(), amp->GetSerNumber(),
                                  amp->GetCalDate()));
}

void EnableIlDebug::ExecuteCommand(CRawCommand* raw)
{
    // The number is the code the set form takes, 1 for on and 2 for off, and the words name the
    // two choices in that order: "2 Enabled Disabled" means off.
    if (raw->IsQuery())
        return Reply(raw, CString::Formatted(L"%d Enabled Disabled", GetILDebug() ? 1 : 2));
    if (raw->GetParamCount() != 1) return;
    switch (raw->GetParamInt(0))
    {
    case 1:
        SetILDebug(TRUE);
        break;
    case 2:
        SetILDebug(FALSE);
        break;
    default:
        ReportError(ERR_SYNTAX);
        break;
    }
}

void AppVersion::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // The fourth part of the version is a fixed 0, and the text itself ends with a line feed.
    Reply(raw, CString::Formatted(L"%d.%d.%d.%d %s %s\n", kVersionMajor, kVersionMinor, kVersionBuild, 0,
                                  BuildDateText(), BuildTimeText()));
}
