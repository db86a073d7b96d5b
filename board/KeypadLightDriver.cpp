/*
 * Decodes bus traffic into ten registers: a write start makes the next byte the control byte,
 * later bytes go to the register it points at, and reads carry on from wherever the pointer was
 * left.
 */
#include "board/KeypadLightDriver.h"

namespace board
{
bool KeypadLightDriver::Start(bool read)
{
    std::lock_guard lock(m_lock);
    m_first = !read;
    if (!read) ++m_messages;
    return true;
}

void KeypadLightDriver::Advance()
{
    // Register 9 wraps to 0.
    if (m_autoIncrement) m_pointer = (m_pointer + 1) % kRegisters;
}

bool KeypadLightDriver::WriteByte(std::uint8_t byte)
{
    std::lock_guard lock(m_lock);
    if (m_first)
    {
        // Values 10 to 15 wrap into range: 0x1B selects register 1 with auto-increment on.
        m_pointer = (byte & 0x0F) % kRegisters;
        m_autoIncrement = (byte & 0x10) != 0;
        m_first = false;
        return true;
    }
    if (m_pointer >= 2) // the input registers are read-only
        m_regs[m_pointer] = byte;
    // A byte aimed at an input register is dropped, yet it still moves the pointer.
    Advance();
    return true;
}

std::uint8_t KeypadLightDriver::ReadByte()
{
    std::lock_guard lock(m_lock);
    const std::uint8_t b = m_regs[m_pointer];
    Advance();
    return b;
}

std::uint8_t KeypadLightDriver::Register(int reg) const
{
    std::lock_guard lock(m_lock);
    return reg >= 0 && reg < kRegisters ? m_regs[reg] : 0;
}

std::uint32_t KeypadLightDriver::Selectors() const
{
    std::lock_guard lock(m_lock);
    return static_cast<std::uint32_t>(m_regs[6]) | (static_cast<std::uint32_t>(m_regs[7]) << 8) |
           (static_cast<std::uint32_t>(m_regs[8]) << 16) |
           (static_cast<std::uint32_t>(m_regs[9]) << 24);
}

unsigned KeypadLightDriver::Messages() const
{
    std::lock_guard lock(m_lock);
    return m_messages;
}
} // namespace board
