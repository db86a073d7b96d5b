#pragma once
// The FPGA and the board's control logic: status register (head-sense bits, FPGA
// version, board revision), the write-only control latch, period counters, trigger
// hold-off registers, beeper/status-LED register and the auxiliary register (bit 2
// powers the LCD backlight).
//
// Back door for tests: every register's state, and a hold on the writes to one
// register, so that a test can stop a writer inside its register write.
#include "board/MmioDevice.h"

#include <condition_variable>
#include <functional>
#include <list>

namespace board
{
class Fpga : public MmioDevice
{
public:
    static constexpr std::uint32_t kStatus = 0x08800000;
    static constexpr std::uint32_t kControl = 0x09000000;
    static constexpr std::uint32_t kPeriodA = 0x09200000;
    static constexpr std::uint32_t kPeriodB = 0x09800000;
    static constexpr std::uint32_t kHoldoffA = 0x08A00000;
    static constexpr std::uint32_t kHoldoffB = 0x09A00000;
    static constexpr std::uint32_t kBeepLed = 0x04000000;
    static constexpr std::uint32_t kAux = 0x04000008;

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    // Status inputs.
    void SetHeadConnected(int channel, bool connected);
    void SetVersion(unsigned version); // six bits; the board revision is its top three
    unsigned Version() const;
    unsigned BoardRevision() const { return Version() >> 3; }
    std::uint32_t Status() const;
    // Reads of the status register through the bus so far: the board knows from it that
    // the program has looked at the head-sense bits.
    std::uint64_t StatusReads() const;

    // Control latch.
    std::uint32_t Control() const;
    unsigned ControlWrites() const;
    unsigned I2cBusSelect() const { return Control() & 3u; }

    void SetPeriodCount(int channel, std::uint32_t count);
    std::uint32_t Holdoff(int channel) const;

    // Beeper and LED.
    std::uint32_t BeepLed() const;
    bool BeeperOn() const { return BeepLed() & 1u; }
    bool LedOn() const { return BeepLed() & 2u; }
    unsigned BeepsStarted() const;    // beeper off -> on writes
    unsigned BeepsEnded() const;      // beeper on -> off writes
    std::uint64_t LastBeepMs() const; // length of the last finished beep, platform clock
    // Waits (real time, as a guard only) until the counts reach n.
    bool WaitBeepsStarted(unsigned n, unsigned timeoutMs = 5000) const;
    bool WaitBeepsEnded(unsigned n, unsigned timeoutMs = 5000) const;

    std::uint32_t Aux() const;
    bool BacklightPowered() const { return Aux() & 4u; }

    // Write holds (phys is one of the register addresses above).
    void Hold(std::uint32_t phys);
    // Ends the hold and lets every held write finish, oldest first.
    void Unhold(std::uint32_t phys);
    unsigned HeldWrites(std::uint32_t phys) const;
    bool WaitHeldWrites(std::uint32_t phys, unsigned n, unsigned timeoutMs = 5000) const;
    // Lets the newest held write finish and returns once it is applied.
    bool ReleaseNewest(std::uint32_t phys);

private:
    struct Held
    {
        std::uint32_t phys;
        bool released = false;
    };
    std::uint32_t StatusLocked() const;
    void Apply(std::uint32_t phys, std::uint32_t value, unsigned width);
    bool WaitFor(std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                 const std::function<bool()>& done) const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_cv;
    bool m_headConnected[2] = {false, false};
    unsigned m_version = 0;
    std::uint64_t m_statusReads = 0;
    std::uint32_t m_control = 0;
    unsigned m_controlWrites = 0;
    std::uint32_t m_period[2] = {0, 0};
    std::uint32_t m_holdoff[2] = {0, 0};
    std::uint32_t m_beepLed = 0;
    unsigned m_beepsStarted = 0;
    unsigned m_beepsEnded = 0;
    std::uint64_t m_beepStartMs = 0;
    std::uint64_t m_lastBeepMs = 0;
    std::uint32_t m_aux = 0;
    std::list<std::uint32_t> m_holds;
    std::list<Held*> m_held;
};
} // namespace board
