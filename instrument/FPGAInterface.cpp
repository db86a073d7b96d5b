/*
 * Drives the board's FPGA through memory-mapped registers, from one object shared by the whole
 * process. The control, beeper/LED and auxiliary registers each have a copy in memory; a setter
 * changes its bits in the copy and writes the whole word out, so the other fields keep their
 * values. One mutex guards the control copy and the holdoff registers, a second guards the
 * beeper/LED and auxiliary copies. Status and period counts are read straight from the hardware
 * without a lock. Beeps are timed by a thread that the constructor starts, so the caller does not
 * wait for them.
 */
#include "instrument/FPGAInterface.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"

namespace
{
constexpr int kBeepThreadPriority = 74;

// Fields of the control word: bus select in bits 0 and 1, enables in 4 and 5, input selects in 6
// to 8 and 9 to 11, nibbles in 20 to 23 and 27 to 30, trigger edge in 31. They must not overlap,
// since setters clear and fill their own field.
constexpr DWORD kBusSelectMask = 0x3u;
constexpr DWORD kEnableBit[2] = {1u << 4, 1u << 5};
constexpr int kInputSelectShift[2] = {6, 9};
constexpr int kNibbleShift[2] = {20, 27};
constexpr DWORD kTrigEdgeBit = 1u << 31;
constexpr DWORD kBeeperBit = 1u << 0;
constexpr DWORD kLedBit = 1u << 1;
constexpr int kBacklightBit = 2;

// Maps a nonzero channel to 1, so the result is a valid index into the two-element tables above.
int Ch(BYTE channel)
{
    return channel == 0 ? 0 : 1;
}
} // namespace

CFPGAInterface* CFPGAInterface::GetInstance()
{
    // Created once even when first asked for by two threads; a failed construction
    // is tried again on the next call.
    static CFPGAInterface* s_instance = new CFPGAInterface();
    return s_instance;
}

CFPGAInterface::CFPGAInterface()
    : m_vaStatus(PhysToVirt(board_addr::kFpgaStatus, false)),
      m_vaControl(PhysToVirt(board_addr::kFpgaControl, false)),
      m_vaPeriodA(PhysToVirt(board_addr::kPeriodCountA, false)),
      m_vaPeriodB(PhysToVirt(board_addr::kPeriodCountB, false)),
      m_vaHoldoffA(PhysToVirt(board_addr::kTrigHoldoffA, false)),
      m_vaHoldoffB(PhysToVirt(board_addr::kTrigHoldoffB, false)),
      m_vaBeepLed(PhysToVirt(board_addr::kBeepLed, false)),
      m_vaAux(PhysToVirt(board_addr::kAuxControl, false))
{
    // Brings the register in line with its copy before SetBacklightPower changes a single bit of
    // it.
    WRITE_REGISTER_ULONG(m_vaAux, m_aux);

    m_hFpgaMutex = CreateMutex(nullptr, FALSE, L"ZE6173FPGAMutex");
    m_hBeepEvent = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
    m_hBeepLedMutex = CreateMutex(nullptr, FALSE, L"ZE6173BeepLEDMutex");
    if (!m_hFpgaMutex || !m_hBeepEvent || !m_hBeepLedMutex)
    {
        // A constructor that throws does not get its destructor run, so the handles that were
        // created must be closed here.
        for (HANDLE h : {m_hFpgaMutex, m_hBeepEvent, m_hBeepLedMutex})
            if (h) CloseHandle(h);
        throw CQuorException(L"CFPGAInterface", L"CFPGAInterface()",
                             L"Failed to create Synchronization Objects");
    }
    // Started after the event and mutexes exist, because the thread waits on them at once through
    // this pointer.
    m_hBeepThread = CreateThread(nullptr, 0, BeepThreadProc, this, 0, nullptr);
    if (!m_hBeepThread)
    {
        CloseHandle(m_hFpgaMutex);
        CloseHandle(m_hBeepEvent);
        CloseHandle(m_hBeepLedMutex);
        throw CQuorException(L"CFPGAInterface", L"CFPGAInterface()",
                             L"Failed to create Beep Thread");
    }
    CeSetThreadPriority(m_hBeepThread, kBeepThreadPriority);

    // Needs m_hBeepLedMutex, which SetAuxBit takes, so it cannot move above the creation of the
    // mutexes.
    SetBacklightPower(1);
}

CFPGAInterface::~CFPGAInterface() = default; // the singleton lives for the process

void CFPGAInterface::Lock(HANDLE mutex)
{
    WaitForSingleObject(mutex, INFINITE);
}

DWORD CFPGAInterface::ReadStatus()
{
    return READ_REGISTER_ULONG(m_vaStatus);
}

BYTE CFPGAInterface::GetDetectorSense(BYTE channel)
{
    const DWORD status = ReadStatus();
    // The sense bit is bit 0 for channel 0 and bit 7 for other channel numbers.
    return static_cast<BYTE>((status >> (channel == 0 ? 0 : 7)) & 1u);
}

BYTE CFPGAInterface::GetBoardVersion()
{
    // The version is the three bits from 20 up, 0 to 7: a status of 0x00500000 gives 5.
    return static_cast<BYTE>((ReadStatus() >> 20) & 0x7u);
}

DWORD CFPGAInterface::GetFreqCount(BYTE channel)
{
    return READ_REGISTER_ULONG(channel == 0 ? m_vaPeriodA : m_vaPeriodB);
}

// The caller must hold m_hFpgaMutex; otherwise another thread could change m_control between the
// update and this write.
void CFPGAInterface::WriteControl()
{
    WRITE_REGISTER_ULONG(m_vaControl, m_control);
}

void CFPGAInterface::SelectI2CChannel(BYTE channel)
{
    Lock(m_hFpgaMutex);
    // Compares with the copy in memory, so selecting the current segment again costs neither the
    // delay nor a write. During a switch the mutex is held through the sleep, and other control
    // changes wait.
    if ((m_control & kBusSelectMask) != (channel & kBusSelectMask))
    {
        Sleep(5); // let the previous segment settle before switching
        m_control = (m_control & ~kBusSelectMask) | (channel & kBusSelectMask);
        WriteControl();
    }
    ReleaseMutex(m_hFpgaMutex);
}

void CFPGAInterface::SetChannelEnable(BYTE channel, BYTE on)
{
    Lock(m_hFpgaMutex);
    const DWORD bit = kEnableBit[Ch(channel)];
    m_control = on ? (m_control | bit) : (m_control & ~bit);
    WriteControl();
    ReleaseMutex(m_hFpgaMutex);
}

void CFPGAInterface::SetInputSelect(BYTE channel, BYTE value)
{
    Lock(m_hFpgaMutex);
    const int shift = kInputSelectShift[Ch(channel)];
    // For channel 1 and value 5 the shift is 9: bits 9 to 11 are cleared and 0xA00 is put in.
    // Higher bits of value are masked off so they cannot spill into the next field.
    m_control = (m_control & ~(0x7u << shift)) | (static_cast<DWORD>(value & 0x7u) << shift);
    WriteControl();
    ReleaseMutex(m_hFpgaMutex);
}

BYTE CFPGAInterface::GetInputSelect(BYTE channel)
{
    Lock(m_hFpgaMutex);
    const BYTE v = static_cast<BYTE>((m_control >> kInputSelectShift[Ch(channel)]) & 0x7u);
    ReleaseMutex(m_hFpgaMutex);
    return v;
}

void CFPGAInterface::SetChannelNibble(BYTE channel, BYTE value)
{
    Lock(m_hFpgaMutex);
    const int shift = kNibbleShift[Ch(channel)];
    m_control = (m_control & ~(0xFu << shift)) | (static_cast<DWORD>(value & 0xFu) << shift);
    WriteControl();
    ReleaseMutex(m_hFpgaMutex);
}

// The channel is ignored because one bit holds the edge for both. Edge 0 sets the bit, other
// values clear it.
void CFPGAInterface::SetTrigEdge(BYTE, WORD edge)
{
    Lock(m_hFpgaMutex);
    m_control = edge == 0 ? (m_control | kTrigEdgeBit) : (m_control & ~kTrigEdgeBit);
    WriteControl();
    ReleaseMutex(m_hFpgaMutex);
}

DWORD CFPGAInterface::HoldoffCount(float seconds)
{
    // Ticks of 50 us; the FPGA adds 3 ticks of its own.
    const float ticks = seconds * 20000.0f + 0.5f;
    // The test for a positive value comes first because converting a negative float to an unsigned
    // type is undefined. For 0.001 s the ticks are 20.5, cut to 20, and the result is 17. Counts
    // below 3 give 0, and counts of 3 to 5 give 3.
    const DWORD n = ticks > 0.0f ? static_cast<DWORD>(ticks) : 0;
    if (n < 3) return 0;
    if (n < 6) return 3;
    return n - 3;
}

void CFPGAInterface::SetTrigHoldoff(BYTE channel, float seconds)
{
    const DWORD value = HoldoffCount(seconds);
    Lock(m_hFpgaMutex);
    WRITE_REGISTER_ULONG(channel == 0 ? m_vaHoldoffA : m_vaHoldoffB, value);
    ReleaseMutex(m_hFpgaMutex);
}

void CFPGAInterface::Beep(WORD ms)
{
    // The length is stored before the event is pulsed, so the woken thread finds it. PulseEvent
    // leaves nothing pending: a request made while a beep is sounding is not queued.
    m_beepMs = ms;
    if (CDataManager::GetInstance()->GetBeepEnabled() != 0) PulseEvent(m_hBeepEvent);
}

void CFPGAInterface::KeyClick()
{
    Beep(2);
}

void CFPGAInterface::SetLED(BYTE on)
{
    Lock(m_hBeepLedMutex);
    m_beepLed = on ? (m_beepLed | kLedBit) : (m_beepLed & ~kLedBit);
    WRITE_REGISTER_ULONG(m_vaBeepLed, m_beepLed);
    ReleaseMutex(m_hBeepLedMutex);
}

DWORD CFPGAInterface::BeepThreadProc(LPVOID param)
{
    auto* self = static_cast<CFPGAInterface*>(param);
    for (;;)
    {
        WaitForSingleObject(self->m_hBeepEvent, INFINITE);
        self->Lock(self->m_hBeepLedMutex);
        self->m_beepLed |= kBeeperBit;
        WRITE_REGISTER_ULONG(self->m_vaBeepLed, self->m_beepLed);
        ReleaseMutex(self->m_hBeepLedMutex);

        // The mutex is free while the beep sounds, so SetLED does not have to wait for its end.
        // The beeper bit is then cleared in the current copy, which keeps an LED change made
        // meanwhile.
        Sleep(self->m_beepMs.load());

        self->Lock(self->m_hBeepLedMutex);
        self->m_beepLed &= ~kBeeperBit;
        WRITE_REGISTER_ULONG(self->m_vaBeepLed, self->m_beepLed);
        ReleaseMutex(self->m_hBeepLedMutex);
    }
    return 0;
}

// Uses the beeper/LED mutex, not the control one, for the auxiliary copy. The bit number must be 0
// to 31 for the shift to be defined.
void CFPGAInterface::SetAuxBit(int bit, BYTE on)
{
    Lock(m_hBeepLedMutex);
    const DWORD mask = 1u << bit;
    m_aux = on ? (m_aux | mask) : (m_aux & ~mask);
    WRITE_REGISTER_ULONG(m_vaAux, m_aux);
    ReleaseMutex(m_hBeepLedMutex);
}

void CFPGAInterface::SetAuxBit0(BYTE on)
{
    SetAuxBit(0, on);
}
void CFPGAInterface::SetAuxBit1(BYTE on)
{
    SetAuxBit(1, on);
}
void CFPGAInterface::SetBacklightPower(BYTE on)
{
    SetAuxBit(kBacklightBit, on);
}
