#pragma once
// The housekeeping thread: brings the instrument up once, then on every wake-up (every
// 250 measurement interrupts) keeps ranges, heads, hardware settings, the detector
// temperature, the store's fill level and the USB drive in step.
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cstdint>

class CMeasurementEngine;

class CHousekeeping
{
public:
    static constexpr WORD kUpThreshold = 32111;
    static constexpr WORD kDownThreshold = 2949;

    // Creates the singleton and its thread on the first call.
    static CHousekeeping* GetInstance();
    virtual ~CHousekeeping();
    CHousekeeping(const CHousekeeping&) = delete;
    CHousekeeping& operator=(const CHousekeeping&) = delete;

    // Wakes the thread for one pass (during a calibration it only forgets channel A's head).
    static void Trigger();

    // Passes completed so far, and a wait for the next one (tests in lock step).
    std::uint32_t GetPassCount() const { return m_passes.load(); }
    bool IsStarted() const { return m_started.load(); }
    // Waits until at least n passes (0: start-up) have completed.
    void WaitForPasses(std::uint32_t n);
    CMeasurementEngine* GetEngine() const { return m_engine; }

private:
    CHousekeeping();
    static DWORD ThreadProc(LPVOID param);
    void StartUp();
    void Pass();
    void AutoRange(int ch);
    void CheckDetector(int ch);
    void SetupDetector(int ch);
    void ApplySettings(int ch);
    void PollDetTemp(int ch);
    void CheckUSBDrive();
    void Completed();

    HANDLE m_semaphore = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_progress = nullptr; // manual event, set after each completed step
    BYTE m_present[2] = {0, 0};
    int m_lastAttSwitch[2] = {-1, -1};
    int m_pollCounter[2] = {0, 0};
    int m_absence[2] = {0, 0};
    CRITICAL_SECTION m_autoRangeLock;
    CMeasurementEngine* m_engine = nullptr;
    int m_count = 0;
    int m_lastBufferLevel[2] = {-1, -1};
    bool m_promptShown = false;
    std::atomic<std::uint32_t> m_passes{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_forgetA{false};
};
