#pragma once
// The measurement interrupt thread: the instrument's heartbeat. On every interrupt it
// runs the periodic duties (power management, display refresh, housekeeping, saves,
// status LED) and turns the fresh half of each channel's acquisition page into
// readings in the data map.
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cstdint>

class CDataManager;
class CFPGAInterface;
class CLookupTable;

class CMeasurementEngine
{
public:
    static constexpr DWORD SYSINTR_MEASUREMENT = 30;
    static constexpr int kPages = 4;
    static constexpr DWORD kPagePhys[kPages] = {0xA1FFC000, 0xA1FFD000, 0xA1FFE000, 0xA1FFF000};
    static constexpr DWORD kPageBytes = 0x1000;

    // Heartbeat periods, in interrupts.
    static constexpr unsigned kDisplayPeriod = 51;
    static constexpr unsigned kHousekeepingPeriod = 250;
    static constexpr unsigned kSavePeriod = 5000;

    // Starts the thread; throws CQuorException when it cannot.
    CMeasurementEngine();
    // Stops the thread (the instrument never deletes its engine; tests do).
    virtual ~CMeasurementEngine();

    CMeasurementEngine(const CMeasurementEngine&) = delete;
    CMeasurementEngine& operator=(const CMeasurementEngine&) = delete;

    // What the thread wakes on other threads: power management's tick (every interrupt),
    // the main frame's display update (every 51), housekeeping (every 250) and the savers
    // (0, 1 or 2, every 5000). Test seams (the engine test counts the duties): while one
    // is set, its duty goes there instead of to its owner.
    using Hook = void (*)();
    using SaveHook = void (*)(int index);
    static void SetPowerTickHook(Hook h);
    static void SetDisplayUpdateHook(Hook h);
    static void SetHousekeepingHook(Hook h);
    static void SetSaveHook(SaveHook h);

    // Interrupts counted so far.
    std::uint32_t GetInterruptCount() const { return m_count.load(); }
    // True once the thread has registered its interrupt (and false after it failed).
    bool IsRunning() const { return m_running.load(); }
    HANDLE GetThread() const { return m_thread; }

    // The work of one interrupt after the wait: public so that a benchmark can time it.
    void Heartbeat();

private:
    static DWORD MeasurementISThreadProc(LPVOID param);
    void Run();
    void Start();
    // One channel's work on the samples of its fresh page, as its stages below.
    void ChannelPass(int ch, const DWORD* page);

    struct Pass;   // what the stages of one channel's pass share
    struct Sample; // one converted sample

    // The stages, in the order the pass runs them.
    void TakeSnapshot(Pass& p);
    void RestartFiltersOnNewUnits(Pass& p);
    bool CalibrateRange(Pass& p); // false: no amplifier range of that number
    void MeasureFrequency(Pass& p);
    void FindTriggerWindow(Pass& p);
    void ReadThermopile(Pass& p);
    void ReadDetectorTemperature(Pass& p);
    bool IsMeasuring(Pass& p); // false while settling, untriggered or stopping
    void HandleMode(Pass& p);
    void CountStopTime(Pass& p);

    // One handler per measurement mode.
    void NoReading(Pass& p);
    void CwContinuous(Pass& p);
    void CwSingle(Pass& p);
    void CwIntegrate(Pass& p);
    void PeakToPeakContinuous(Pass& p);
    void PeakToPeakSingle(Pass& p);
    void PulseContinuous(Pass& p);
    void PulseSingle(Pass& p);
    void Rms(Pass& p);

    // What the handlers share.
    void SetReading(Pass& p, const Sample& s);
    void SetReadingFromThermopile(Pass& p);
    void CollectExtremes(Pass& p, Sample& last);
    void DeliverPeakToPeak(Pass& p, const Sample& last);
    void FindPulses(Pass& p, bool single);

    // Singletons taken once, so that a pass does not look each one up again.
    CDataManager* m_dm = nullptr;
    CFPGAInterface* m_fpga = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_event = nullptr;
    HANDLE m_ready = nullptr;
    // The mapped pages, filled by the board as it goes: every access is atomic.
    DWORD* m_pages[kPages] = {};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<std::uint32_t> m_count{0};
    int m_lastPriority = 254;
    int m_channels = 0;
    int m_settle[2] = {0, 0};
    BOOL m_led = -1;
};
