#pragma once
// Moving average over the last N readings of one channel (a boxcar whose first
// N - 1 outputs average over fewer samples). Below N = 2 readings pass through.
#include "platform/kernel/Types.h"

#include <atomic>
#include <mutex>

class CDigitalFilter
{
public:
    static constexpr unsigned int kMaxWindow = 10000;

    CDigitalFilter();
    virtual ~CDigitalFilter() = default;
    CDigitalFilter(const CDigitalFilter&) = delete;
    CDigitalFilter& operator=(const CDigitalFilter&) = delete;

    // Adds x and returns the mean of the last min(k, N) samples.
    double Filter(double x);
    // New window (at most 10000); the history is emptied.
    void SetWindow(unsigned int n);
    unsigned int GetWindow() const { return m_window.load(std::memory_order_relaxed); }
    // The history is emptied before the next sample.
    void Reset();

private:
    void ClearHistory();

    // Filter runs on whichever thread stores a reading, SetWindow and Reset on command
    // and menu threads: the lock keeps the ring consistent between them.
    std::mutex m_lock;
    unsigned int m_oldest = 0;
    unsigned int m_write = 0;
    unsigned int m_count = 0;
    std::atomic<unsigned int> m_window{0};
    double m_ring[kMaxWindow];
    double m_output = 0.0;
    double m_sum = 0.0;
    BYTE m_reset = 1;
};
