/*
 * Runs the instrument, display and diagnostic commands received from a source. Each body first
 * decides, where it matters, whether the command is a query, then answers it with Reply or
 * ReplyInt or acts on its argument; a form the command does not take is reported as an error.
 * Settings live in the data manager, flash and FPGA singletons, so a change made by one source is
 * seen by the others. Arguments that pass through CheckedInt, CheckParamInt and CheckRange are
 * tested before anything is changed, and a failed test ends the body there.
 */
#include "remote/commands/SystemCommands.h"

#include "datamap/Version.h"
#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"
#include "instrument/FlashInterface.h"
#include "instrument/PhysToVirt.h"
#include "platform/kernel/MemoryStatus.h"
#include "platform/mmio/Mmio.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/CommandChecks.h"
#include "ui/shell/ViewMessages.h"

namespace
{
CDataManager* DM() { return CDataManager::GetInstance(); }

// The instrument's own text, not the identity.
const wchar_t* const kEquipment = L"QUORVEX 6174-C";
} // namespace

void CStarCAL::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString(BuildDateText()));
}

void CStarIDN::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // Bodies run one at a time under the queue lock: one buffer serves every call.
    static CString identity;
    DM()->CopyIdentity(identity);
    Reply(raw, identity);
}

void CStarRCL::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (!CheckParamInt(raw, 0)) return;
    long bin = raw->GetParamInt(0);
    // Bin 0, which CAddress also writes, is out of reach here. The range is tested before the cast
    // to BYTE, where 257 would otherwise become bin 1.
    if (!CheckRange(bin >= 1 && bin <= 5)) return;
    if (!CFlashInterface::GetInstance()->RestoreSettings(static_cast<BYTE>(bin)))
        ReportError(ERR_NO_SAVED_BIN);
}

void CStarRST::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) ReportError(ERR_SYNTAX);
}

void CStarSAV::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (!CheckParamInt(raw, 0)) return;
    long bin = raw->GetParamInt(0);
    // The same 1 to 5 as in CStarRCL, so a bin that can be saved can also be recalled.
    if (!CheckRange(bin >= 1 && bin <= 5)) return;
    CFlashInterface::GetInstance()->SaveSettings(static_cast<BYTE>(bin));
}

void CStarSTB::ExecuteCommand(CRawCommand* raw)
{
    // The query answers nothing at all.
    if (!raw->IsQuery()) ReportError(ERR_SYNTAX);
}

void CAddress::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetAddress());
    long n = 0;
    if (!CheckedInt(raw, n) ||
        !CheckRange(n >= settingsfile::kAddressMin && n <= settingsfile::kAddressMax))
        return;
    // Setting the address it already has ends here, so repeating a value from the front panel
    // causes no flash writes.
    if (n == DM()->GetAddress()) return;
    DM()->SetAddress(static_cast<int>(n));
    // Only a change made at the front panel is saved at once, to bins 0 and 1; one from another
    // source stays in the data manager. Bin 1 is also among those CStarSAV writes and CStarRCL
    // reads.
    if (IsFrontPanel(raw))
    {
        CFlashInterface::GetInstance()->SaveSettings(0);
        CFlashInterface::GetInstance()->SaveSettings(1);
    }
}

void CBeep::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetBeepEnabled());
    switch (raw->GetParamInt(0))
    {
    case 0: DM()->SetBeepEnabled(0); break;
    case 1: DM()->SetBeepEnabled(1); break;
    case 2:
        // Value 2 sounds a beep and leaves the setting alone. With beeping disabled it does
        // nothing and reports no error; testing first matters because Beep stores its duration
        // even when it makes no sound.
        if (DM()->GetBeepEnabled()) CFPGAInterface::GetInstance()->Beep(500);
        break;
    default: ReportError(ERR_OUT_OF_RANGE); break;
    }
}

void CBuild::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"v%d.%d.%d", kVersionMajor, kVersionMinor, kVersionBuild));
}

void CDelay::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    long n = 0;
    // Zero and negative values must be refused before the cast to DWORD: -1 would become INFINITE
    // and the sleep would never end, with the lock still held.
    if (!CheckedInt(raw, n) || !CheckRange(n >= 1 && n <= kMaxDelayMs)) return;
    ::Sleep(static_cast<DWORD>(n));
}

void CEcho::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetEcho());
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetEcho(static_cast<int>(n));
}

void CEquipment::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString(kEquipment));
}

void CErrors::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
    int code = e->GetCode();
    // The code is copied out first, since the entry must not be used once it is released.
    CErrorReply::Release(e);
    ReplyInt(raw, code);
}

void CErrorstring::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
    // Code and message are formatted into a string of their own before the release, because
    // GetText() may point into the entry.
    CString text = CString::Formatted(L"%d,%s", e->GetCode(), e->GetText());
    CErrorReply::Release(e);
    Reply(raw, text);
}

void CSystemConfig::ExecuteCommand(CRawCommand* raw)
{
    // The unsigned word goes out as a signed number: 0xFFFFFFFF is answered as -1, and setting -1
    // stores the same bits again.
    if (raw->IsQuery()) return ReplyInt(raw, static_cast<long>(static_cast<int>(DM()->GetHWConfig())));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    DM()->SetHWConfig(static_cast<unsigned int>(n));
}

void CMemStats::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    // The two physical sizes are decimal, the two virtual sizes hexadecimal without a prefix, and
    // the load is a decimal percentage. A reader of the reply has to treat the fields differently.
    Reply(raw, CString::Formatted(L"%ld; %ld; %lx; %lx; %d", ms.dwTotalPhys, ms.dwAvailPhys,
                                  ms.dwTotalVirtual, ms.dwAvailVirtual, ms.dwMemoryLoad));
}

void CEsc::ExecuteCommand(CRawCommand*) {}
void CLocal::ExecuteCommand(CRawCommand*) {}

void CBright::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetCurrBrightness());
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 7)) return;
    DM()->SetCurrBrightness(static_cast<int>(n));
    // The default follows the current level whatever the source; the last argument only passes on
    // whether the front panel asked.
    DM()->SetDfltBrightness(static_cast<int>(n), IsFrontPanel(raw));
}

void CDispChan::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetChannel(3) + 1);
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 1 || n == 2)) return;
    // Channels count from 1 in the command and from 0 inside, so 2 is stored as 1; the query adds
    // the 1 back.
    DM()->SetCurrentChannel(static_cast<int>(n - 1));
}

void CDispRemErr::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString(kEquipment));
}

void CDispScreen::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, CurrentViewNumber());
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    // The executive's lock is held: post, never wait for the user-interface thread.
    PostSwitchView(static_cast<int>(n));
}

void FPGA_Verion::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_ARGUMENT_COUNT);
    DWORD status = CFPGAInterface::GetInstance()->ReadStatus();
    // The version is the six bits 17 to 22 of the status word. A status of 0x340000 shifted right
    // by 17 gives 0x1A, answered as "0x1A"; the mask drops the bits above.
    Reply(raw, CString::Formatted(L"0x%X", (status >> 17) & 0x3F));
}

void CWiggle::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_ARGUMENT_COUNT);
    // GPIO 16 (bank 0 bit 16), GPIO 80 (bank 2 bit 16), GPIO 33 (bank 1 bit 1).
    constexpr DWORD kGPSR0 = 0x18, kGPSR1 = 0x1C, kGPSR2 = 0x20;
    constexpr DWORD kGPCR0 = 0x24, kGPCR1 = 0x28, kGPCR2 = 0x2C;
    DM()->InitGPIO();
    const DWORD base = PhysToVirt(board_addr::kGpio, false);
    // The set and clear registers act only on bits written as 1, so one pin can be pulsed without
    // reading or disturbing the others in its bank.
    auto pulse = [base](DWORD set, DWORD clear, DWORD bit) {
        WRITE_REGISTER_ULONG(base + set, bit);
        WRITE_REGISTER_ULONG(base + clear, bit);
    };
    // The three lines get different pulse counts: GPIO 16 on each of the 50 passes, GPIO 80 on the
    // 25 even ones, and GPIO 33 on the 13 passes 0, 4, up to 48.
    for (int i = 0; i < 50; ++i)
    {
        pulse(kGPSR0, kGPCR0, 1u << 16);
        if (i % 2 == 0) pulse(kGPSR2, kGPCR2, 1u << 16);
        if (i % 4 == 0) pulse(kGPSR1, kGPCR1, 1u << 1);
    }
    // Whatever the last pass pulsed, all three lines are left low.
    WRITE_REGISTER_ULONG(base + kGPCR0, 1u << 16);
    WRITE_REGISTER_ULONG(base + kGPCR2, 1u << 16);
    WRITE_REGISTER_ULONG(base + kGPCR1, 1u << 1);
}
