#pragma once
// The front-panel key light driver on bus 0: ten registers (0-1 inputs, 2 prescale
// 0, 3 duty 0, 4 prescale 1, 5 duty 1, 6-9 the LED selectors, four LEDs of two bits
// each). A write starts with a control byte: the register in bits 0-3, bit 4 for
// auto-increment; the data bytes follow.
#include "board/I2cDevice.h"

#include <mutex>

namespace board
{
class KeypadLightDriver : public I2cDevice
{
public:
    static constexpr int kRegisters = 10;

    bool Start(bool read) override;
    bool WriteByte(std::uint8_t byte) override;
    std::uint8_t ReadByte() override;
    void Stop() override {}

    // Back door.
    std::uint8_t Register(int reg) const;
    // The four selector registers, register 6 least significant.
    std::uint32_t Selectors() const;
    // Duty of blink rate 0 or 1 (the key light level).
    std::uint8_t Duty(int rate) const { return Register(rate ? 5 : 3); }
    unsigned Messages() const;

private:
    void Advance();

    mutable std::mutex m_lock;
    std::uint8_t m_regs[kRegisters] = {0, 0, 0, 0x80, 0, 0x80, 0x55, 0x55, 0x55, 0x55};
    int m_pointer = 0;
    bool m_autoIncrement = false;
    bool m_first = false;
    unsigned m_messages = 0;
};
} // namespace board
