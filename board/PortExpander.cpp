/*
 * Emulates the expander's register access over I2C and gives the rest of the program direct access
 * to its pins. Start arms the pointer byte, WriteByte takes it and then data, and ReadByte uses
 * the pointer left by the last write. One mutex guards registers, pins and pointer.
 */
#include "board/PortExpander.h"

namespace board
{
bool PortExpander::Start(bool read)
{
    std::lock_guard lock(m_lock);
    m_first = !read;
    return true;
}

bool PortExpander::WriteByte(std::uint8_t byte)
{
    std::lock_guard lock(m_lock);
    if (m_first)
    {
        // Only the low two bits count, so the index stays within m_regs: 0x06 selects register 2.
        m_pointer = byte & 3u;
        m_first = false;
    }
    else if (m_pointer != 0) // the input port is read-only
        m_regs[m_pointer] = byte;
    return true;
}

std::uint8_t PortExpander::InputLocked() const
{
    const std::uint8_t cfg = m_regs[3];
    // Input pins show the outside level, output pins the output register. With configuration 0xF0,
    // pins 0xA5 and output 0x3C the level is 0xAC; polarity 0xFF then gives 0x53.
    const std::uint8_t level = static_cast<std::uint8_t>((m_pins & cfg) | (m_regs[1] & ~cfg));
    return static_cast<std::uint8_t>(level ^ m_regs[2]);
}

std::uint8_t PortExpander::ReadByte()
{
    std::lock_guard lock(m_lock);
    return m_pointer == 0 ? InputLocked() : m_regs[m_pointer];
}

std::uint8_t PortExpander::Output() const
{
    std::lock_guard lock(m_lock);
    return m_regs[1];
}

std::uint8_t PortExpander::Config() const
{
    std::lock_guard lock(m_lock);
    return m_regs[3];
}

std::uint8_t PortExpander::Polarity() const
{
    std::lock_guard lock(m_lock);
    return m_regs[2];
}

void PortExpander::SetPinInputs(std::uint8_t levels)
{
    std::lock_guard lock(m_lock);
    m_pins = levels;
}

void PortExpander::SetPinInput(int bit, bool high)
{
    std::lock_guard lock(m_lock);
    // The bit must be 0 to 7.
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    m_pins = high ? (m_pins | mask) : (m_pins & ~mask);
}

bool PortExpander::DrivenHigh(int bit) const
{
    std::lock_guard lock(m_lock);
    return !((m_regs[3] >> bit) & 1u) && ((m_regs[1] >> bit) & 1u);
}

std::uint8_t PortExpander::InputPort() const
{
    std::lock_guard lock(m_lock);
    return InputLocked();
}
} // namespace board
