#pragma once
// A PWM unit of the processor.
#include "board/MmioDevice.h"

namespace board
{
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
} // namespace board
