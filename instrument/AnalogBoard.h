#pragma once
// The calibration steps of one analog board. A host selects a numbered step; the
// board's own thread sets amplifier mode, filter, impedance, analog output and range
// for it and stores into the board's record the offset trims the host adjusted during
// the previous step. While a step is selected CALIBRATION is 1.
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CAnalogBoard
{
public:
    static constexpr int kSteps = 24;
    // The most of a raw EEPROM text file that is copied into the board EEPROM.
    static constexpr std::size_t kEepromFileMax = 8192;

    // The channel's object and thread, made on the first call; nullptr for a channel
    // other than 0 or 1.
    static CAnalogBoard* GetInstance(BYTE channel);
    // Never destroyed while its thread runs.
    virtual ~CAnalogBoard() = default;
    CAnalogBoard(const CAnalogBoard&) = delete;
    CAnalogBoard& operator=(const CAnalogBoard&) = delete;

    BYTE GetChannel() const { return m_chan; }

    // Selects a step (-1 ends the calibration) and wakes the step thread.
    void SetCalState(int step);
    int GetCalState() const;
    // 1 once the step asked for last has been applied.
    BYTE IsCalReady() const;

    // Writes the record's calibration text into the board EEPROM at offset 0.
    void SaveCalToEeprom();
    // The record as calibration text.
    CString GetCalText() const;
    // Copies "\Hard Disk\EE1.TXT" (channel A) or "EE2.TXT" (channel B) into the board
    // EEPROM at offset 0; FALSE when the file cannot be read.
    BOOL SaveAM_EEpromData();

    // Waits until every step asked for so far has been handled (tests in lock step).
    void WaitUntilIdle();

private:
    explicit CAnalogBoard(BYTE channel);
    static DWORD CalThreadProc(LPVOID param);
    void ApplyStep(int step);

    HANDLE m_semaphore = nullptr;
    HANDLE m_thread = nullptr;
    BYTE m_chan;

    // Step, ready flag and the request count, kept together so that a request made
    // while a step is applied is neither missed nor reported ready too early.
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    int m_step = -1;
    BYTE m_ready = 1;
    std::uint64_t m_requested = 0;
    std::uint64_t m_handled = 0;
};
