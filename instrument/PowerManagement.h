#pragma once
// Dims the display, puts the instrument to sleep and switches the display off after
// periods without user activity, and brings it back on the next key press or remote
// command. Time is a count of measurement interrupts: the measurement thread calls
// Tick once per interrupt. The state is PWRMGMTSTATE (0 off, 1 dimmed, 2 on, 3 asleep).
#include "platform/kernel/Types.h"

#include <atomic>

class CPowerManagement
{
public:
    static constexpr int kStandbyView = 99;
    static constexpr int kMeasurementView = 101;
    // Interrupts from sleep to power-off.
    static constexpr DWORD kSleepToOff = 2000;
    // Index of the time table that means "never".
    static constexpr int kNever = 4;

    // Created on first use under the named mutex "CPowerManagement".
    static CPowerManagement* GetInstance();
    virtual ~CPowerManagement() = default;
    CPowerManagement(const CPowerManagement&) = delete;
    CPowerManagement& operator=(const CPowerManagement&) = delete;

    // Measurement thread, once per interrupt. Its view switches are always posted:
    // the measurement thread never waits for the user-interface thread.
    void Tick();
    // A front-panel key press or housekeeping start-up.
    void OnActivity();
    // The STANDBY key command and Tick.
    void Sleep();

    // The command executive, before the first remote command of a batch. The caller
    // holds the executive's lock, so the view switch is posted.
    static void OnRemoteActivity();

    // Interrupts of a time-table index; 0 for "never" or an index outside the table.
    static DWORD TimeTableEntry(int index);
    // Brightness of a dim-level index (8 = dark).
    static int DimLevelEntry(int index);

    DWORD GetActivityCounter() const { return m_counter.load(std::memory_order_relaxed); }

private:
    CPowerManagement() = default;

    void Dim(int index);
    void PowerOff(int index);
    void Wake();
    void EnterSleep(BOOL wait);
    // wait TRUE sends the switch-view message and returns once handled, FALSE posts it.
    static void SwitchView(int view, BOOL wait);

    // Plain values shared by the measurement thread and the activity callers.
    std::atomic<DWORD> m_counter{0};
    std::atomic<DWORD> m_sleepMark{0};
    std::atomic<BOOL> m_dimmed{FALSE};
    std::atomic<int> m_lastDimLevel{0};
};
