#include "instrument/I2CInterface.h"

#include "datamap/DataManager.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/AmplifierData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"

#include <algorithm>

namespace
{
// I2C unit registers.
constexpr DWORD kIdbr = 0x08, kIcr = 0x10, kIsr = 0x18, kIsar = 0x20;
// Control bits.
constexpr DWORD kStart = 1u << 0, kStop = 1u << 1, kAckNak = 1u << 2, kTransferByte = 1u << 3,
                kSclEnable = 1u << 5, kUnitEnableAndGcd = 0xC0, kArbLossEnable = 1u << 12,
                kUnitReset = 1u << 14;
// Status bits.
constexpr DWORD kUnitBusy = 1u << 2, kArbLoss = 1u << 5, kTransmitEmpty = 1u << 6,
                kReceiveFull = 1u << 7;
// WaitStatus and WaitUnit pause 1 ms after each unsuccessful poll, so these counts are also rough
// timeouts in milliseconds.
constexpr int kStartPolls = 20, kWritePolls = 250, kReadPolls = 60, kBusyPolls = 5;

// Clock manager, GPIO and OS timer.
constexpr DWORD kCken = 0x04, kI2cClock = 1u << 14;
constexpr DWORD kGpdr3 = 0x10C, kGpio117And118 = (1u << 21) | (1u << 22);
constexpr DWORD kGafr3U = 0x70, kAltFn1Mask = (3u << 10) | (3u << 12),
                kAltFn1 = (1u << 10) | (1u << 12);
constexpr DWORD kOscr = 0x10, kCountsPerMs = 3250;

constexpr int kEepromPage = 8;
constexpr int kEepromTries = 50;

// Range patterns. Current amplifier: U23 per range 0..7.
constexpr BYTE kCurrentU23[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1C, 0x3C, 0x78};
// Voltage amplifier, ranges 0..5: U25 := (U25 AND keep) OR set; U26 := (U26 AND 0xE1) OR u26.
struct VoltageRow
{
    // u25Keep holds the U25 bits that survive a range change; bit 3, which SetAnalogImpedance
    // drives, is kept in ranges 0..3 (0x1C) and cleared in ranges 4 and 5 (0x14).
    BYTE u25Keep, u25Set, u26Set;
};
constexpr VoltageRow kVoltage[6] = {{0x1C, 0xA1, 0x1C}, {0x1C, 0x21, 0x0C}, {0x1C, 0x21, 0x14},
                                    {0x1C, 0x21, 0x18}, {0x14, 0x41, 0x18}, {0x14, 0x01, 0x18}};

// Analog filter select (U26 bits 5-7) for the values -1..4.
constexpr BYTE kFilterSelect[6] = {2, 1, 3, 4, 5, 6};

constexpr BYTE kPotWiper1 = 0x00, kPotWiper2 = 0x80;

int ChIndex(BYTE channel)
{
    return channel == 0 ? 0 : 1;
}
} // namespace

CI2CInterface* CI2CInterface::GetInstance()
{
    static CI2CInterface* s_instance = new CI2CInterface();
    return s_instance;
}

CI2CInterface::CI2CInterface()
    : m_vaClocks(PhysToVirt(board_addr::kClockManager, false)),
      m_vaGpio(PhysToVirt(board_addr::kGpio, false)),
      m_vaI2c(PhysToVirt(board_addr::kI2cUnit, false)),
      m_vaTimer(PhysToVirt(board_addr::kOsTimer, false))
{
    // Without the mutex the bus still works, unguarded.
    m_hMutex = CreateMutex(nullptr, FALSE, L"VA6174I2CMutex");
}

CI2CInterface::~CI2CInterface() = default; // the singleton lives for the process

// ---- Bus mechanics

void CI2CInterface::Begin(BYTE channel)
{
    // A Win32 mutex lets its owner in again, but a nested Begin for the other channel would leave
    // the outer transfer on the wrong segment, so operations reach End before calling one another.
    if (m_hMutex) WaitForSingleObject(m_hMutex, INFINITE);
    // Lock order: the bus mutex, then the FPGA's inside the select.
    CFPGAInterface::GetInstance()->SelectI2CChannel(channel);
}

void CI2CInterface::End()
{
    if (m_hMutex) ReleaseMutex(m_hMutex);
}

void CI2CInterface::PauseMs(DWORD ms)
{
    // Busy wait on the 3.25 MHz OS timer; unsigned differences survive its wrap. A
    // count that never moves (no timer behind the address) ends the wait.
    const DWORD start = READ_REGISTER_ULONG(m_vaTimer + kOscr);
    DWORD last = start;
    unsigned still = 0;
    for (;;)
    {
        const DWORD now = READ_REGISTER_ULONG(m_vaTimer + kOscr);
        // Across a wrap, start 0xFFFFFF00 and now 0x00000C00 differ by 0xD00 = 3328 counts, which
        // is past the 3250 of 1 ms.
        if (now - start >= kCountsPerMs * ms) return;
        if (now == last)
        {
            if (++still > 1000000) return;
        }
        else
        {
            still = 0;
            last = now;
        }
    }
}

DWORD CI2CInterface::ReadIcr()
{
    return READ_REGISTER_ULONG(m_vaI2c + kIcr);
}

void CI2CInterface::WriteIcr(DWORD value)
{
    WRITE_REGISTER_ULONG(m_vaI2c + kIcr, value);
}

// Reads before it pauses, so a bit that is already up costs no delay. An arbitration loss by
// itself does not end the wait; it runs into the timeout.
bool CI2CInterface::WaitStatus(DWORD bit, int polls)
{
    for (int i = 0; i < polls; ++i)
    {
        const DWORD status = READ_REGISTER_ULONG(m_vaI2c + kIsr);
        if (status & bit)
        {
            // Status bits are cleared by writing 1 to them. Left set, this bit would satisfy the
            // wait for the next byte before that byte had moved.
            WRITE_REGISTER_ULONG(m_vaI2c + kIsr, bit | (status & kArbLoss));
            return true;
        }
        PauseMs(1);
    }
    return false;
}

void CI2CInterface::WaitUnit()
{
    for (int i = 0; i < kBusyPolls && (READ_REGISTER_ULONG(m_vaI2c + kIsr) & kUnitBusy); ++i)
        PauseMs(1);
}

void CI2CInterface::InitBus()
{
    WriteIcr(kUnitReset);
    WriteIcr(0);
    WRITE_REGISTER_ULONG(m_vaClocks + kCken, READ_REGISTER_ULONG(m_vaClocks + kCken) | kI2cClock);
    WRITE_REGISTER_ULONG(m_vaGpio + kGpdr3,
                         READ_REGISTER_ULONG(m_vaGpio + kGpdr3) | kGpio117And118);
    // The two-bit fields are cleared before function 1 is ORed in, since an old value of 10 would
    // otherwise become 11.
    WRITE_REGISTER_ULONG(m_vaGpio + kGafr3U,
                         (READ_REGISTER_ULONG(m_vaGpio + kGafr3U) & ~kAltFn1Mask) | kAltFn1);
    WRITE_REGISTER_ULONG(m_vaI2c + kIsar, 0);
    WriteIcr(kSclEnable);
    // The transfers change the control register by read-modify-write so that these enable bits
    // survive; a plain write there would switch the unit off.
    WriteIcr(ReadIcr() | kUnitEnableAndGcd);
}

// Sends START with the address (0x21 goes out as 0x42, bit 0 clear for a write), then the data
// byte by byte. With stop false the bus stays claimed, so a following MasterRead opens with a
// repeated START. STOP goes with the last data byte.
bool CI2CInterface::MasterWrite(BYTE address, const BYTE* data, UINT length, bool stop)
{
    WRITE_REGISTER_ULONG(m_vaI2c + kIdbr, static_cast<DWORD>(address) << 1);
    WriteIcr((ReadIcr() | kStart | kTransferByte) & ~(kStop | kArbLossEnable));
    bool ok = WaitStatus(kTransmitEmpty, kStartPolls);
    for (UINT i = 0; ok && i < length; ++i)
    {
        WRITE_REGISTER_ULONG(m_vaI2c + kIdbr, data[i]);
        // START and STOP left over from an earlier byte have to go, or this byte would repeat
        // them.
        DWORD icr = (ReadIcr() & ~(kStart | kStop | kAckNak)) | kTransferByte | kArbLossEnable;
        if (stop && i + 1 == length) icr |= kStop;
        WriteIcr(icr);
        ok = WaitStatus(kTransmitEmpty, kWritePolls);
    }
    WriteIcr(ReadIcr() & ~kStop);
    WaitUnit();
    return ok;
}

// Bytes are stored as they arrive, so after a failure the buffer holds those received so far and
// the rest is untouched.
bool CI2CInterface::MasterRead(BYTE address, BYTE* buffer, UINT length, bool stop)
{
    WRITE_REGISTER_ULONG(m_vaI2c + kIdbr, (static_cast<DWORD>(address) << 1) | 1u);
    WriteIcr((ReadIcr() | kStart | kTransferByte) & ~(kStop | kArbLossEnable));
    bool ok = WaitStatus(kTransmitEmpty, kStartPolls);
    for (UINT i = 0; ok && i < length; ++i)
    {
        DWORD icr = (ReadIcr() & ~(kStart | kStop | kAckNak)) | kTransferByte | kArbLossEnable;
        // The last byte is answered with NAK, which tells the device to release the data line so
        // that STOP can follow.
        if (i + 1 == length) icr |= kAckNak | (stop ? kStop : 0);
        WriteIcr(icr);
        ok = WaitStatus(kReceiveFull, kReadPolls);
        if (ok) buffer[i] = static_cast<BYTE>(READ_REGISTER_ULONG(m_vaI2c + kIdbr));
    }
    WriteIcr(ReadIcr() & ~(kStop | kAckNak));
    WaitUnit();
    return ok;
}

bool CI2CInterface::WriteBytes(BYTE address, BYTE b0, BYTE b1)
{
    const BYTE msg[2] = {b0, b1};
    return MasterWrite(address, msg, 2, true);
}

bool CI2CInterface::WriteExpander(BYTE address, BYTE value)
{
    return WriteBytes(address, 1, value);
}

// Its callers run End first, so the data manager is not entered with the bus mutex held.
void CI2CInterface::ReportFailure(BYTE channel)
{
    CDataManager::GetInstance()->SetI2CFailure(ChIndex(channel), 1);
}

// ---- Transfers

BOOL CI2CInterface::ReadDevice(BYTE channel, BYTE address, BYTE* buffer, UINT length)
{
    Begin(channel);
    // Selects register 0 in a transfer closed by its own STOP; the EEPROM reads join the two
    // halves with a repeated START instead.
    const BYTE reg = 0;
    bool ok = MasterWrite(address, &reg, 1, true);
    if (ok) ok = MasterRead(address, buffer, length, true);
    End();
    if (!ok) ReportFailure(channel);
    return ok ? TRUE : FALSE;
}

BOOL CI2CInterface::WriteDevice(BYTE channel, BYTE address, BYTE byte0, BYTE byte1)
{
    Begin(channel);
    const bool ok = WriteBytes(address, byte0, byte1);
    End();
    if (!ok) ReportFailure(channel);
    return ok ? TRUE : FALSE;
}

// Each chunk carries its own offset, high byte first: 20 bytes at 0x0010 go out as 8 at 0x0010, 8
// at 0x0018 and 4 at 0x0020. data must hold length bytes even if its text is shorter, because the
// NUL search starts again with each chunk.
void CI2CInterface::WriteEEPROM(BYTE channel, BYTE address, WORD offset, const BYTE* data,
                                UINT length)
{
    Begin(channel);
    for (UINT done = 0; done < length;)
    {
        const UINT n = std::min<UINT>(kEepromPage, length - done);
        BYTE msg[2 + kEepromPage];
        msg[0] = static_cast<BYTE>(offset >> 8);
        msg[1] = static_cast<BYTE>(offset & 0xFF);
        // The data is text: after a NUL the rest of the page goes out as 0.
        bool ended = false;
        for (UINT i = 0; i < n; ++i)
        {
            ended = ended || data[done + i] == 0;
            msg[2 + i] = ended ? 0 : data[done + i];
        }
        // An EEPROM busy storing the previous page does not acknowledge its address, so the whole
        // message is repeated. After 50 failures the loop goes on to the next page.
        for (int attempt = 0; attempt < kEepromTries; ++attempt)
            if (MasterWrite(address, msg, 2 + n, true)) break;
        offset = static_cast<WORD>(offset + n);
        done += n;
    }
    End();
}

// Sets the read position without a STOP, then reads on from there. A failure is neither returned
// nor reported, so a caller that must notice one has to fill the buffer with a known pattern
// first.
void CI2CInterface::ReadEEPROM(BYTE channel, BYTE address, WORD offset, BYTE* buffer, UINT length)
{
    Begin(channel);
    const BYTE at[2] = {static_cast<BYTE>(offset >> 8), static_cast<BYTE>(offset & 0xFF)};
    if (MasterWrite(address, at, 2, false)) MasterRead(address, buffer, length, true);
    End();
}

void CI2CInterface::ReadDetEEPROM(BYTE channel, BYTE address, BYTE offset, BYTE* buffer,
                                  UINT length)
{
    Begin(channel);
    if (MasterWrite(address, &offset, 1, false)) MasterRead(address, buffer, length, true);
    End();
}

void CI2CInterface::SetKeypadLEDs(DWORD mode, BYTE level)
{
    const BYTE msg[11] = {0x10,
                          0x00,
                          0x00,
                          0x00,
                          level,
                          0x00,
                          level,
                          static_cast<BYTE>(mode),
                          static_cast<BYTE>(mode >> 8),
                          static_cast<BYTE>(mode >> 16),
                          static_cast<BYTE>(mode >> 24)};
    Begin(0);
    MasterWrite(kKeypadLeds, msg, sizeof msg, true);
    End();
}

// ---- Analog board

void CI2CInterface::ResetExpanders(BYTE channel)
{
    Begin(channel);
    InitBus();
    for (BYTE a : {kU23, kU26, kU25, kU24})
        WriteBytes(a, 3, 0x00);
    WriteBytes(kU22, 3, 0x80); // the attenuator switch is an input
    for (BYTE a : {kU23, kU26, kU25, kU24, kU22})
        WriteExpander(a, 0x00);
    // Later setters change single bits of these shadows, so they must start from the zeros just
    // written. The amplifier mode is not reset.
    Shadows& s = Ch(channel);
    s.u22 = s.u23 = s.u24 = s.u25 = s.u26 = 0;
    WriteBytes(kPot2C, kPotWiper1, 127);
    WriteBytes(kPot2C, kPotWiper2, 127);
    WriteBytes(kPot2D, kPotWiper1, 102);
    WriteBytes(kPot2D, kPotWiper2, 102);
    WriteBytes(kPot2E, kPotWiper1, 127);
    WriteBytes(kPot2E, kPotWiper2, 127);
    s.pot2C[0] = s.pot2C[1] = 127;
    s.pot2D[0] = s.pot2D[1] = 102;
    s.trimU54A = s.trimU54B = 127;
    End();
}

// Sets the same bits as the top range of the new mode: 0x78, 0x06 and 0x18 for current range 7, or
// 0x80, 0x01 and 0x18 for voltage range 5. Any other mode is stored and the expanders are sent
// their old values.
void CI2CInterface::SetAmpMode(BYTE channel, T_I2C_AMP_MODE mode)
{
    Begin(channel);
    Shadows& s = Ch(channel);
    s.ampMode = mode;
    if (mode == I2C_AMP_CURRENT)
    {
        s.u23 = 0x78;
        s.u25 = 0x06;
    }
    else if (mode == I2C_AMP_VOLTAGE)
    {
        s.u23 = 0x80;
        s.u25 = static_cast<BYTE>((s.u25 & 0x10) | 0x01);
    }
    if (mode == I2C_AMP_CURRENT || mode == I2C_AMP_VOLTAGE)
        s.u26 = static_cast<BYTE>((s.u26 & 0xE1) | 0x18);
    WriteExpander(kU23, s.u23);
    WriteExpander(kU25, s.u25);
    WriteExpander(kU26, s.u26);
    End();
}

T_I2C_AMP_MODE CI2CInterface::GetAmpMode(BYTE channel) const
{
    return Ch(channel).ampMode;
}

void CI2CInterface::SetRange(BYTE channel, int range)
{
    const T_I2C_AMP_MODE mode = Ch(channel).ampMode;
    if (mode != I2C_AMP_CURRENT && mode != I2C_AMP_VOLTAGE)
    {
        SetTrimU54A(channel, 127);
        return;
    }
    // The board's input offset is looked up before the bus is taken.
    BYTE trim = 127;
    if (range >= 0 && range <= 2)
        if (CAmplifierData* amp =
                CAmplifierData::GetInstance(static_cast<BYTE>(ChIndex(channel)), FALSE))
            trim = amp->GetInputOffset(mode == I2C_AMP_CURRENT ? 0 : 1, range);

    Begin(channel);
    Shadows& s = Ch(channel);
    if (mode == I2C_AMP_CURRENT && range >= 0 && range <= HighestRange(mode))
    {
        s.u23 = kCurrentU23[range];
        s.u25 = 0x06;
        s.u26 = static_cast<BYTE>((s.u26 & 0xE1) | 0x18);
    }
    else if (mode == I2C_AMP_VOLTAGE && range >= 0 && range <= HighestRange(mode))
    {
        const VoltageRow& r = kVoltage[range];
        s.u23 = 0x80;
        s.u25 = static_cast<BYTE>((s.u25 & r.u25Keep) | r.u25Set);
        s.u26 = static_cast<BYTE>((s.u26 & 0xE1) | r.u26Set);
    }
    WriteExpander(kU22, s.u22);
    WriteExpander(kU23, s.u23);
    WriteExpander(kU25, s.u25);
    WriteExpander(kU26, s.u26);
    End();
    SetTrimU54A(channel, trim);
}

void CI2CInterface::SetFilter(BYTE channel, int value)
{
    Begin(channel);
    Shadows& s = Ch(channel);
    // Bits 0-4 belong to other settings and are kept: value 2 with U26 at 0x19 gives 0x19 OR (4 <<
    // 5) = 0x99.
    if (value >= -1 && value <= 4)
        s.u26 = static_cast<BYTE>((s.u26 & 0x1F) | (kFilterSelect[value + 1] << 5));
    WriteExpander(kU26, s.u26);
    End();
}

void CI2CInterface::SetEEPowerEnable(BYTE channel, BYTE on)
{
    Begin(channel);
    Shadows& s = Ch(channel);
    s.u22 = static_cast<BYTE>(on ? (s.u22 | 0x01) : (s.u22 & ~0x01));
    const bool ok = WriteExpander(kU22, s.u22);
    Sleep(100); // the head's EEPROM powers up; the bus stays ours
    End();
    if (!ok) ReportFailure(channel);
}

void CI2CInterface::SetEEDataEnable(BYTE channel, BYTE on)
{
    Begin(channel);
    Shadows& s = Ch(channel);
    s.u26 = static_cast<BYTE>(on ? (s.u26 | 0x01) : (s.u26 & ~0x01));
    const bool ok = WriteExpander(kU26, s.u26);
    // The lock is held through the delay, so no transfer starts on either segment before the line
    // has had its 250 ms.
    Sleep(250);
    End();
    if (!ok) ReportFailure(channel);
}

void CI2CInterface::SetAnalogOutput(BYTE channel, int value)
{
    if (value < 0 || value > 3) return; // no such output setting (and no offset to trim it with)
    Begin(channel);
    Shadows& s = Ch(channel);
    s.u22 = static_cast<BYTE>((s.u22 & ~0x18) | (value << 3));
    WriteExpander(kU22, s.u22);
    End();
    BYTE trim = 127;
    if (CAmplifierData* amp =
            CAmplifierData::GetInstance(static_cast<BYTE>(ChIndex(channel)), FALSE))
        trim = amp->GetOutputOffset(value);
    SetTrimU54B(channel, trim);
}

void CI2CInterface::SetAnalogImpedance(BYTE channel, int value)
{
    Begin(channel);
    Shadows& s = Ch(channel);
    if (value == 0)
        s.u25 = static_cast<BYTE>(s.u25 | 0x08);
    else if (value == 2)
        s.u25 = static_cast<BYTE>(s.u25 & ~0x08);
    else if (value == 1)
        s.u22 = static_cast<BYTE>((s.u22 & ~0x18) | 0x08); // reaches U22 at its next write
    WriteExpander(kU25, s.u25);
    End();
}

// The switch input is active low: bit 7 clear gives 1. A failed read also gives 0, and ReadDevice
// has then reported it.
BYTE CI2CInterface::GetAttenuatorSwitch(BYTE channel)
{
    BYTE b = 0;
    if (!ReadDevice(channel, kU22, &b, 1)) return 0;
    return (b & 0x80) ? 0 : 1;
}

void CI2CInterface::SetPot2C(BYTE channel, int wiper, BYTE value)
{
    if (wiper != 0 && wiper != 1) return;
    Begin(channel);
    WriteBytes(kPot2C, wiper == 0 ? kPotWiper1 : kPotWiper2, value);
    End();
}

void CI2CInterface::SetShadowedPot(BYTE channel, Relaxed<BYTE>& shadow, BYTE address,
                                   BYTE instruction, BYTE value)
{
    Begin(channel);
    shadow = value;
    const bool ok = WriteBytes(address, instruction, value);
    End();
    if (!ok) ReportFailure(channel);
}

void CI2CInterface::SetPot2DWiper1(BYTE channel, BYTE value)
{
    SetShadowedPot(channel, Ch(channel).pot2D[0], kPot2D, kPotWiper1, value);
}

void CI2CInterface::SetPot2DWiper2(BYTE channel, BYTE value)
{
    SetShadowedPot(channel, Ch(channel).pot2D[1], kPot2D, kPotWiper2, value);
}

void CI2CInterface::SetTrimU54A(BYTE channel, BYTE value)
{
    SetShadowedPot(channel, Ch(channel).trimU54A, kPot2E, kPotWiper1, value);
}

void CI2CInterface::SetTrimU54B(BYTE channel, BYTE value)
{
    SetShadowedPot(channel, Ch(channel).trimU54B, kPot2E, kPotWiper2, value);
}

BYTE CI2CInterface::GetTrimU54A(BYTE channel) const
{
    return Ch(channel).trimU54A;
}
BYTE CI2CInterface::GetTrimU54B(BYTE channel) const
{
    return Ch(channel).trimU54B;
}
BYTE CI2CInterface::GetPot2DWiper1(BYTE channel) const
{
    return Ch(channel).pot2D[0];
}
BYTE CI2CInterface::GetPot2DWiper2(BYTE channel) const
{
    return Ch(channel).pot2D[1];
}

void CI2CInterface::SetBits(BYTE channel, Relaxed<BYTE> Shadows::*reg, BYTE address, BYTE mask,
                            int flag)
{
    Begin(channel);
    Relaxed<BYTE>& v = Ch(channel).*reg;
    v = static_cast<BYTE>(flag == 1 ? (v | mask) : (v & ~mask));
    WriteExpander(address, v);
    End();
}

void CI2CInterface::SetU22Bits(BYTE channel, BYTE mask, int flag)
{
    SetBits(channel, &Shadows::u22, kU22, mask, flag);
}
void CI2CInterface::SetU23Bits(BYTE channel, BYTE mask, int flag)
{
    SetBits(channel, &Shadows::u23, kU23, mask, flag);
}
void CI2CInterface::SetU25Bits(BYTE channel, BYTE mask, int flag)
{
    SetBits(channel, &Shadows::u25, kU25, mask, flag);
}
void CI2CInterface::SetU26Bits(BYTE channel, BYTE mask, int flag)
{
    SetBits(channel, &Shadows::u26, kU26, mask, flag);
}

// These getters return the shadow without using the bus or the lock, so they show the last value
// set here, not the state of the pins.
BYTE CI2CInterface::GetU22(BYTE channel) const
{
    return Ch(channel).u22;
}
BYTE CI2CInterface::GetU23(BYTE channel) const
{
    return Ch(channel).u23;
}
BYTE CI2CInterface::GetU25(BYTE channel) const
{
    return Ch(channel).u25;
}
BYTE CI2CInterface::GetU26(BYTE channel) const
{
    return Ch(channel).u26;
}
