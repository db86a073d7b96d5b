#pragma once
// An 8-bit I2C port expander: registers 0 input port, 1 output port, 2 polarity
// inversion, 3 configuration (1 = input). The first byte of a write selects the
// register; further bytes write it. Reads return the selected register.
#include "board/I2cDevice.h"

#include <mutex>

namespace board
{
class PortExpander : public I2cDevice
{
public:
    bool Start(bool read) override;
    bool WriteByte(std::uint8_t byte) override;
    std::uint8_t ReadByte() override;
    void Stop() override {}

    // Back door.
    std::uint8_t Output() const;
    std::uint8_t Config() const;
    std::uint8_t Polarity() const;
    // Levels the outside world puts on the pins (pull-ups: 1 when nothing drives).
    void SetPinInputs(std::uint8_t levels);
    void SetPinInput(int bit, bool high);
    // True when the pin is an output driven high.
    bool DrivenHigh(int bit) const;
    // The input port as a read would give it.
    std::uint8_t InputPort() const;

private:
    std::uint8_t InputLocked() const;

    mutable std::mutex m_lock;
    std::uint8_t m_regs[4] = {0xFF, 0xFF, 0x00, 0xFF};
    std::uint8_t m_pins = 0xFF;
    std::uint8_t m_pointer = 0;
    bool m_first = false;
};
} // namespace board
