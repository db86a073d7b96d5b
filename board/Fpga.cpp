/*
 * Models the FPGA registers as plain words behind one mutex. Bus traffic enters through Read and
 * Write, which choose a register by its word-aligned address, while setters and getters reach the
 * same state directly. A write to a held register parks its caller inside Write until Unhold or
 * ReleaseNewest marks its entry; other writes go straight to Apply. One condition variable serves
 * both the beep waits and the held writes, so each waiter tests its own condition again after a
 * wake-up.
 */
#include "board/Fpga.h"

#include "platform/kernel/Clock.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace board
{
std::uint32_t Fpga::Read(std::uint32_t phys, unsigned width)
{
    std::lock_guard lock(m_lock);
    std::uint32_t word = 0;
    switch (phys & ~3u)
    {
    case kStatus:
        word = StatusLocked();
        // Only bus reads count here. Status() builds the same word without counting, so a look
        // through the back door is not taken for one by the program.
        ++m_statusReads;
        break;
    case kPeriodA:
        word = m_period[0];
        break;
    case kPeriodB:
        word = m_period[1];
        break;
    case kBeepLed:
        word = m_beepLed;
        break;
    case kAux:
        word = m_aux;
        break;
    default:
        word = 0;
        break; // write-only and unused addresses read as 0
    }
    return LaneRead(word, phys, width);
}

void Fpga::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    std::unique_lock lock(m_lock);
    const std::uint32_t reg = phys & ~3u;
    if (std::find(m_holds.begin(), m_holds.end(), reg) != m_holds.end())
    {
        // The entry lives on this writer's stack and m_held keeps only a pointer to it, so it must
        // leave the list before Write returns. Waiting gives up m_lock, which keeps the other
        // registers usable meanwhile.
        Held held{reg};
        m_held.push_back(&held);
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return held.released; });
        m_held.remove(&held);
        Apply(phys, value, width);
        // Wakes ReleaseNewest, which waits for the entry to vanish. The removal and the write
        // happen under one lock, so by then the new value is visible.
        m_cv.notify_all();
        return;
    }
    Apply(phys, value, width);
}

// The caller holds m_lock. Narrow writes are merged into the stored word, so the register keeps
// its other bytes.
void Fpga::Apply(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    switch (phys & ~3u)
    {
    case kControl:
        m_control = LaneMerge(m_control, phys, value, width);
        ++m_controlWrites;
        break;
    case kHoldoffA:
        m_holdoff[0] = LaneMerge(m_holdoff[0], phys, value, width);
        break;
    case kHoldoffB:
        m_holdoff[1] = LaneMerge(m_holdoff[1], phys, value, width);
        break;
    case kBeepLed:
    {
        // Beeps are counted on edges of bit 0, not on writes: the values 1, 3, 2 written in turn
        // from 0 start one beep and end one, and the LED bit alone counts nothing.
        const bool was = m_beepLed & 1u;
        m_beepLed = LaneMerge(m_beepLed, phys, value, width);
        const bool now = m_beepLed & 1u;
        if (!was && now)
        {
            ++m_beepsStarted;
            m_beepStartMs = platform::clock::NowMs();
        }
        else if (was && !now)
        {
            ++m_beepsEnded;
            m_lastBeepMs = platform::clock::NowMs() - m_beepStartMs;
        }
        m_cv.notify_all();
        break;
    }
    case kAux:
        m_aux = LaneMerge(m_aux, phys, value, width);
        break;
    default:
        break; // status and period counters are read-only
    }
}

void Fpga::SetHeadConnected(int channel, bool connected)
{
    std::lock_guard lock(m_lock);
    m_headConnected[channel ? 1 : 0] = connected;
}

void Fpga::SetVersion(unsigned version)
{
    std::lock_guard lock(m_lock);
    // Six bits are kept so that the version stays within status bits 17..22; 0x47 is stored as
    // 0x07.
    m_version = version & 0x3Fu;
}

unsigned Fpga::Version() const
{
    std::lock_guard lock(m_lock);
    return m_version;
}

std::uint32_t Fpga::Status() const
{
    std::lock_guard lock(m_lock);
    return StatusLocked();
}

std::uint64_t Fpga::StatusReads() const
{
    std::lock_guard lock(m_lock);
    return m_statusReads;
}

// Needs m_lock held. Version 0x2A with a head on channel 0 only gives 0x540000 | 0x80 = 0x540080.
std::uint32_t Fpga::StatusLocked() const
{
    // The sense bits read 0 while a head is connected.
    std::uint32_t s = m_version << 17;
    if (!m_headConnected[0]) s |= 1u << 0;
    if (!m_headConnected[1]) s |= 1u << 7;
    return s;
}

std::uint32_t Fpga::Control() const
{
    std::lock_guard lock(m_lock);
    return m_control;
}

unsigned Fpga::ControlWrites() const
{
    std::lock_guard lock(m_lock);
    return m_controlWrites;
}

void Fpga::SetPeriodCount(int channel, std::uint32_t count)
{
    std::lock_guard lock(m_lock);
    m_period[channel ? 1 : 0] = count;
}

std::uint32_t Fpga::Holdoff(int channel) const
{
    std::lock_guard lock(m_lock);
    return m_holdoff[channel ? 1 : 0];
}

std::uint32_t Fpga::BeepLed() const
{
    std::lock_guard lock(m_lock);
    return m_beepLed;
}

unsigned Fpga::BeepsStarted() const
{
    std::lock_guard lock(m_lock);
    return m_beepsStarted;
}

unsigned Fpga::BeepsEnded() const
{
    std::lock_guard lock(m_lock);
    return m_beepsEnded;
}

std::uint64_t Fpga::LastBeepMs() const
{
    std::lock_guard lock(m_lock);
    return m_lastBeepMs;
}

// The caller passes m_lock locked; it is released while sleeping and held again whenever done
// runs. The result is the condition's value at the end, so a condition met right at the timeout
// still gives true.
bool Fpga::WaitFor(std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                   const std::function<bool()>& done) const
{
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// n is a total since construction, not a number of further beeps; a count already reached returns
// at once.
bool Fpga::WaitBeepsStarted(unsigned n, unsigned timeoutMs) const
{
    std::unique_lock lock(m_lock);
    return WaitFor(lock, timeoutMs, [&] { return m_beepsStarted >= n; });
}

bool Fpga::WaitBeepsEnded(unsigned n, unsigned timeoutMs) const
{
    std::unique_lock lock(m_lock);
    return WaitFor(lock, timeoutMs, [&] { return m_beepsEnded >= n; });
}

std::uint32_t Fpga::Aux() const
{
    std::lock_guard lock(m_lock);
    return m_aux;
}

void Fpga::Hold(std::uint32_t phys)
{
    std::lock_guard lock(m_lock);
    // Holding a register twice adds two entries, but one Unhold removes both.
    m_holds.push_back(phys & ~3u);
}

void Fpga::Unhold(std::uint32_t phys)
{
    std::unique_lock lock(m_lock);
    const std::uint32_t reg = phys & ~3u;
    // Dropping the hold before the lock is released lets later writes pass directly, while those
    // already parked are marked below and finish once their threads get the lock.
    m_holds.remove(reg);
    for (Held* h : m_held)
        if (h->phys == reg) h->released = true;
    m_cv.notify_all();
}

unsigned Fpga::HeldWrites(std::uint32_t phys) const
{
    std::lock_guard lock(m_lock);
    const std::uint32_t reg = phys & ~3u;
    // A released entry stays listed until its writer wakes, so it has to be left out of the count.
    return static_cast<unsigned>(std::count_if(
        m_held.begin(), m_held.end(), [&](Held* h) { return h->phys == reg && !h->released; }));
}

bool Fpga::WaitHeldWrites(std::uint32_t phys, unsigned n, unsigned timeoutMs) const
{
    std::unique_lock lock(m_lock);
    const std::uint32_t reg = phys & ~3u;
    return WaitFor(lock, timeoutMs,
                   [&]
                   {
                       unsigned c = 0;
                       for (Held* h : m_held)
                           if (h->phys == reg && !h->released) ++c;
                       return c >= n;
                   });
}

bool Fpga::ReleaseNewest(std::uint32_t phys)
{
    std::unique_lock lock(m_lock);
    const std::uint32_t reg = phys & ~3u;
    Held* newest = nullptr;
    // Writers append at the back, so the last match is the newest. The hold itself stays, and
    // further writes to the register still stop.
    for (Held* h : m_held)
        if (h->phys == reg && !h->released) newest = h;
    if (!newest) return false;
    newest->released = true;
    m_cv.notify_all();
    // The writer removes its entry once applied; wait for that.
    m_cv.wait(lock,
              [&] { return std::find(m_held.begin(), m_held.end(), newest) == m_held.end(); });
    return true;
}
} // namespace board
