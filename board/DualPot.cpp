/*
 * Holds two wiper values set by two-byte messages, where the first byte also picks the wiper that
 * later reads return.
 */
#include "board/DualPot.h"

namespace board
{
bool DualPot::Start(bool read)
{
    std::lock_guard lock(m_lock);
    if (!read) m_byte = 0;
    return true;
}

bool DualPot::WriteByte(std::uint8_t byte)
{
    std::lock_guard lock(m_lock);
    if (m_byte == 0)
        m_selected = (byte & 0x80u) ? 1 : 0;
    else if (m_byte == 1)
    {
        m_wiper[m_selected] = byte;
        ++m_writes[m_selected];
    }
    ++m_byte;
    // A third byte raises m_byte to 3 and is refused, with both wipers left as they were.
    return m_byte <= 2;
}

std::uint8_t DualPot::ReadByte()
{
    std::lock_guard lock(m_lock);
    return m_wiper[m_selected];
}

std::uint8_t DualPot::Wiper(int wiper) const
{
    std::lock_guard lock(m_lock);
    return m_wiper[wiper ? 1 : 0];
}

unsigned DualPot::Writes(int wiper) const
{
    std::lock_guard lock(m_lock);
    return m_writes[wiper ? 1 : 0];
}
} // namespace board
