#pragma once
// The FPGA and the board's control logic: status and head sense, the control
// register (through its shadow, as it cannot be read back), period counts, trigger
// hold-off, beeper and status LED, and the auxiliary register with the LCD backlight
// power. A singleton, created on first use and never destroyed.
#include "datamap/ModeUnitTables.h"
#include "platform/kernel/Kernel.h"

#include <atomic>

class CFPGAInterface
{
public:
    static CFPGAInterface* GetInstance();
    virtual ~CFPGAInterface();
    CFPGAInterface(const CFPGAInterface&) = delete;
    CFPGAInterface& operator=(const CFPGAInterface&) = delete;

    DWORD ReadStatus();
    // 0 when the channel's head is connected (channel 0 A, other B).
    BYTE GetDetectorSense(BYTE channel);
    BYTE GetBoardVersion();
    DWORD GetFreqCount(BYTE channel);

    // Control register; each under the FPGA mutex.
    void SelectI2CChannel(BYTE channel);
    void SetChannelEnable(BYTE channel, BYTE on);
    void SetInputSelect(BYTE channel, BYTE value);
    BYTE GetInputSelect(BYTE channel);
    // Input select values.
    static constexpr BYTE kInputSignal = 0;
    static constexpr BYTE kInputPulse = 5;
    static constexpr BYTE kInputThermistor = 6;
    // The input a measurement mode reads.
    static constexpr BYTE InputOf(int mode) { return IsPulseMode(mode) ? kInputPulse : kInputSignal; }
    void SetChannelNibble(BYTE channel, BYTE value);
    // One edge bit for both channels: set when edge is 0 (falling).
    void SetTrigEdge(BYTE channel, WORD edge);
    void SetTrigHoldoff(BYTE channel, float seconds);

    // Sounds the beeper for ms milliseconds when BEEPENABLED is set. A beep asked for
    // while one sounds is lost.
    void Beep(WORD ms);
    void KeyClick();
    void SetLED(BYTE on);

    // Auxiliary lines; the shadow is changed under the beeper/LED mutex, which guards
    // the control logic's registers, so that no caller's bit is lost.
    void SetAuxBit0(BYTE on);
    void SetAuxBit1(BYTE on);
    void SetBacklightPower(BYTE on);

    // The hold-off register value for a time in seconds.
    static DWORD HoldoffCount(float seconds);

private:
    CFPGAInterface();
    static DWORD BeepThreadProc(LPVOID param);
    void WriteControl(); // caller holds the FPGA mutex
    void SetAuxBit(int bit, BYTE on);
    void Lock(HANDLE mutex);

    DWORD m_vaStatus;
    DWORD m_vaControl;
    DWORD m_vaPeriodA;
    DWORD m_vaPeriodB;
    DWORD m_vaHoldoffA;
    DWORD m_vaHoldoffB;
    DWORD m_vaBeepLed;
    DWORD m_vaAux;

    DWORD m_control = 0; // shadow of the write-only control register
    DWORD m_beepLed = 0;
    DWORD m_aux = 1;
    std::atomic<WORD> m_beepMs{0}; // the last duration asked for

    HANDLE m_hFpgaMutex = nullptr;
    HANDLE m_hBeepEvent = nullptr;
    HANDLE m_hBeepLedMutex = nullptr;
    HANDLE m_hBeepThread = nullptr;
};
