/*
 * Keeps a running sum over a ring, so the cost of a mean does not grow with the window. Reset only
 * sets a flag for the next Filter call, while SetWindow empties the history at once.
 */
#include "datamap/DigitalFilter.h"

CDigitalFilter::CDigitalFilter() = default;

void CDigitalFilter::ClearHistory()
{
    m_output = 0.0;
    m_sum = 0.0;
    m_oldest = 0;
    m_write = 0;
    m_count = 0;
}

double CDigitalFilter::Filter(double x)
{
    std::lock_guard lock(m_lock);
    // One read of the window per call: every test and modulo below uses the same N.
    const unsigned int n = m_window.load(std::memory_order_relaxed);
    if (n < 2)
    {
        m_output = x;
    }
    else
    {
        if (m_reset) ClearHistory();
        m_sum += x;
        if (m_count < n) ++m_count;
        m_ring[m_write] = x;
        m_write = (m_write + 1) % n;
        m_output = m_sum / m_count;
        // With N = 3 the third sample brings m_write back to 0, equal to m_oldest: the first
        // sample leaves the sum after the mean is taken, making room for the fourth.
        if (m_write == m_oldest)
        {
            m_sum -= m_ring[m_oldest];
            m_oldest = (m_oldest + 1) % n;
        }
    }
    m_reset = 0;
    return m_output;
}

void CDigitalFilter::SetWindow(unsigned int n)
{
    std::lock_guard lock(m_lock);
    m_window.store(n > kMaxWindow ? kMaxWindow : n, std::memory_order_relaxed);
    ClearHistory();
}

void CDigitalFilter::Reset()
{
    std::lock_guard lock(m_lock);
    m_reset = 1;
}
