#pragma once
// The I2C bus of the analog boards and the front panel: the processor's I2C unit
// driven register by register, one mutex for both bus segments, and shadows of
// everything written to the port expanders and trim pots. Failed transfers are not
// thrown: the reporting operations set the channel's I2CFAILURE.
#include "datamap/DataTypes.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Relaxed.h"

class CI2CInterface
{
public:
    // Device addresses (7 bits).
    static constexpr BYTE kU23 = 0x20, kU22 = 0x21, kU26 = 0x22, kU25 = 0x23, kU24 = 0x24;
    static constexpr BYTE kPot2C = 0x2C, kPot2D = 0x2D, kPot2E = 0x2E;
    static constexpr BYTE kBoardEeprom = 0x51, kHeadEeprom = 0x50, kKeypadLeds = 0x67;

    static CI2CInterface* GetInstance();
    virtual ~CI2CInterface();
    CI2CInterface(const CI2CInterface&) = delete;
    CI2CInterface& operator=(const CI2CInterface&) = delete;

    // Transfers.
    BOOL ReadDevice(BYTE channel, BYTE address, BYTE* buffer, UINT length);
    BOOL WriteDevice(BYTE channel, BYTE address, BYTE byte0, BYTE byte1);
    void WriteEEPROM(BYTE channel, BYTE address, WORD offset, const BYTE* data, UINT length);
    void ReadEEPROM(BYTE channel, BYTE address, WORD offset, BYTE* buffer, UINT length);
    void ReadDetEEPROM(BYTE channel, BYTE address, BYTE offset, BYTE* buffer, UINT length);
    void SetKeypadLEDs(DWORD mode, BYTE level);

    // Analog board.
    void ResetExpanders(BYTE channel);
    void SetAmpMode(BYTE channel, T_I2C_AMP_MODE mode);
    T_I2C_AMP_MODE GetAmpMode(BYTE channel) const;
    void SetRange(BYTE channel, int range);
    void SetFilter(BYTE channel, int value);
    void SetEEPowerEnable(BYTE channel, BYTE on);
    void SetEEDataEnable(BYTE channel, BYTE on);
    void SetAnalogOutput(BYTE channel, int value);
    void SetAnalogImpedance(BYTE channel, int value);
    BYTE GetAttenuatorSwitch(BYTE channel);

    // wiper 0 (instruction 0x00) or 1 (0x80); the device's wipers 1 and 2.
    void SetPot2C(BYTE channel, int wiper, BYTE value);
    static constexpr int kPot2CWiper2 = 1;
    void SetPot2DWiper1(BYTE channel, BYTE value);
    void SetPot2DWiper2(BYTE channel, BYTE value);
    void SetTrimU54A(BYTE channel, BYTE value);
    void SetTrimU54B(BYTE channel, BYTE value);
    BYTE GetTrimU54A(BYTE channel) const;
    BYTE GetTrimU54B(BYTE channel) const;
    BYTE GetPot2DWiper1(BYTE channel) const;
    BYTE GetPot2DWiper2(BYTE channel) const;

    // Service access to the expanders: flag 1 sets the mask's bits, any other clears.
    void SetU22Bits(BYTE channel, BYTE mask, int flag);
    void SetU23Bits(BYTE channel, BYTE mask, int flag);
    void SetU25Bits(BYTE channel, BYTE mask, int flag);
    void SetU26Bits(BYTE channel, BYTE mask, int flag);
    BYTE GetU22(BYTE channel) const;
    BYTE GetU23(BYTE channel) const;
    BYTE GetU25(BYTE channel) const;
    BYTE GetU26(BYTE channel) const;

private:
    CI2CInterface();

    // Written under the bus lock; the getters read them without it.
    struct Shadows
    {
        Relaxed<T_I2C_AMP_MODE> ampMode = I2C_AMP_CURRENT;
        Relaxed<BYTE> u22 = 0, u23 = 0, u24 = 0, u25 = 0, u26 = 0;
        Relaxed<BYTE> pot2C[2] = {0, 0};
        Relaxed<BYTE> pot2D[2] = {0, 0};
        Relaxed<BYTE> trimU54A = 0, trimU54B = 0;
    };

    // Bus lock with the segment selected (bus 0 for the LED driver).
    void Begin(BYTE channel);
    void End();
    void InitBus();
    bool MasterWrite(BYTE address, const BYTE* data, UINT length, bool stop);
    bool MasterRead(BYTE address, BYTE* buffer, UINT length, bool stop);
    bool WaitStatus(DWORD bit, int polls);
    void WaitUnit();
    void PauseMs(DWORD ms);
    DWORD ReadIcr();
    void WriteIcr(DWORD value);
    // {1, shadow} to an expander; true when it went through.
    bool WriteExpander(BYTE address, BYTE value);
    bool WriteBytes(BYTE address, BYTE b0, BYTE b1);
    void ReportFailure(BYTE channel);
    // Shadow and {instruction, value} under the bus lock; a failure is reported.
    void SetShadowedPot(BYTE channel, Relaxed<BYTE>& shadow, BYTE address, BYTE instruction,
                        BYTE value);
    void SetBits(BYTE channel, Relaxed<BYTE> Shadows::*reg, BYTE address, BYTE mask, int flag);
    Shadows& Ch(BYTE channel) { return m_ch[channel == 0 ? 0 : 1]; }
    const Shadows& Ch(BYTE channel) const { return m_ch[channel == 0 ? 0 : 1]; }

    DWORD m_vaClocks;
    DWORD m_vaGpio;
    DWORD m_vaI2c;
    DWORD m_vaTimer;
    Shadows m_ch[2];
    HANDLE m_hMutex = nullptr;
};
