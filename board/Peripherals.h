#pragma once
// The processor's simple peripherals: GPIO, clock manager, interrupt-controller
// mask, PWM units and the OS timer.
#include "board/MmioDevice.h"

namespace board
{
class Gpio : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x40E00000;
    Gpio() : RegisterFile(kBase, 0x200) {}

    // Pin direction (true = output) and alternate function (0..3), pins 0..127.
    bool IsOutput(int pin) const;
    int AltFunction(int pin) const;
};

class ClockManager : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x41300000;
    static constexpr std::uint32_t kCken = 0x04; // clock-enable register
    static constexpr int kI2cClock = 14;
    ClockManager() : RegisterFile(kBase, 0x10) {}

    bool ClockEnabled(int bit) const { return (Word(kCken) >> bit) & 1u; }
};

class InterruptController : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x40D00000;
    static constexpr std::uint32_t kIcmr = 0x04; // mask register
    InterruptController() : RegisterFile(kBase, 0x40) {}

    std::uint32_t Mask() const { return Word(kIcmr); }
};

// PWM unit: control (prescale, 7 bits), duty (11 bits, bit 10 full), period (10 bits).
class Pwm : public MmioDevice
{
public:
    static constexpr std::uint32_t kBase0 = 0x40B00000;
    static constexpr std::uint32_t kBase1 = 0x40C00000;
    explicit Pwm(std::uint32_t base) : m_base(base) {}

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    std::uint32_t Prescale() const;
    std::uint32_t Duty() const;
    std::uint32_t Period() const;
    // Fraction of the period the output is high (0..1).
    double DutyCycle() const;

private:
    mutable std::mutex m_lock;
    std::uint32_t m_base;
    std::uint32_t m_regs[3] = {0, 0, 0};
};

// OS timer: the count register runs at 3.25 MHz from the platform clock. Under the
// simulated clock a read of the count costs a few microseconds, so that a busy wait
// on the timer ends as it would on the processor.
class OsTimer : public MmioDevice
{
public:
    static constexpr std::uint32_t kBase = 0x40A00000;
    static constexpr std::uint32_t kOscr = 0x10;
    static constexpr std::uint64_t kHz = 3250000;
    static constexpr std::uint64_t kReadCostUs = 10; // simulated clock only

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    std::uint32_t Count() const;

private:
    std::uint32_t CountLocked() const;
    mutable std::mutex m_lock;
    std::uint32_t m_regs[8] = {}; // match, count (unused slot), status, watchdog, enables
    std::uint32_t m_offset = 0;   // added to the clock-derived count (writes to the count)
};
} // namespace board
