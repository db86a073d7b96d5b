/*
 * Models the I2C unit's registers and turns each control write with the transfer bit into one bus
 * operation. A start takes the address from the data buffer and fixes the bus and direction for
 * the bytes that follow, until a stop or unit reset lets the bus go. The unit's lock is held
 * through the bus and device calls, and also while the bus is selected, so the selector must not
 * call back into this unit.
 */
#include "board/I2cUnit.h"

namespace board
{
std::uint32_t I2cUnit::Read(std::uint32_t phys, unsigned width)
{
    std::lock_guard lock(m_lock);
    std::uint32_t word = 0;
    // Rounds down to the word, so a narrow access at kIcr + 1 still selects kIcr.
    switch ((phys - kBase) & ~3u)
    {
    case kIbmr:
        word = 3;
        break; // SDA and SCL high: the bus is idle
    case kIdbr:
        word = m_idbr;
        break;
    case kIcr:
        word = m_icr;
        break;
    case kIsr:
        word = m_isr;
        break;
    case kIsar:
        word = m_isar;
        break;
    default:
        break;
    }
    return LaneRead(word, phys, width);
}

void I2cUnit::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    std::lock_guard lock(m_lock);
    switch ((phys - kBase) & ~3u)
    {
    case kIdbr:
        m_idbr = LaneMerge(m_idbr, phys, value, width) & 0xFF;
        break;
    case kIsr:
        // Merged into 0 and not into m_isr, so that bits already set do not clear themselves.
        m_isr &= ~LaneMerge(0, phys, value, width);
        break;
    case kIsar:
        m_isar = LaneMerge(m_isar, phys, value, width) & 0x7F;
        break;
    case kIcr:
        m_icr = LaneMerge(m_icr, phys, value, width);
        if (m_icr & kUnitReset)
        {
            // Stops the open message first, so that devices are not left in the middle of it.
            if (m_bus) m_bus->Stop();
            m_bus = nullptr;
            m_isr = 0;
            m_idbr = 0;
            m_icr &= kUnitReset;
            break;
        }
        if (m_icr & kTransferByte) Transfer();
        break;
    default:
        break;
    }
}

void I2cUnit::Transfer()
{
    // The transfer bit stays set here, as it does on a faulted bus.
    if ((m_icr & (kUnitEnable | kSclEnable)) != (kUnitEnable | kSclEnable))
        return; // an unenabled unit moves nothing; the program's wait times out
    I2cBus* bus = (m_icr & kStart) ? m_select() : m_bus;
    if (bus && bus->Faulted())
    {
        m_isr |= kUnitBusy; // the bus hangs: the byte never completes
        return;
    }
    if (m_icr & kStart)
    {
        m_bus = bus;
        // The low bit of the address byte is the direction: 0xA1 reads from address 0x50.
        m_reading = (m_idbr & 1u) != 0;
        const bool ack =
            bus ? bus->Start(static_cast<std::uint8_t>(m_idbr >> 1), m_reading) : false;
        m_isr = (m_isr & ~(kReadMode | kAckNakStatus)) | kUnitBusy | kTransmitEmpty |
                (m_reading ? kReadMode : 0) | (ack ? 0 : kAckNakStatus);
    }
    else if (!m_reading)
    {
        const bool ack = m_bus ? m_bus->WriteByte(static_cast<std::uint8_t>(m_idbr)) : false;
        m_isr = (m_isr & ~kAckNakStatus) | kTransmitEmpty | (ack ? 0 : kAckNakStatus);
    }
    else
    {
        m_idbr = m_bus ? m_bus->ReadByte() : 0xFF;
        m_isr |= kReceiveFull;
    }
    // Handled after the byte, so one control write can move the last byte and end the message.
    if (m_icr & kStop)
    {
        if (m_bus) m_bus->Stop();
        m_bus = nullptr;
        m_isr &= ~kUnitBusy;
    }
    m_icr &= ~kTransferByte;
}

std::uint32_t I2cUnit::Control() const
{
    std::lock_guard lock(m_lock);
    return m_icr;
}

std::uint32_t I2cUnit::Status() const
{
    std::lock_guard lock(m_lock);
    return m_isr;
}

bool I2cUnit::Enabled() const
{
    std::lock_guard lock(m_lock);
    return (m_icr & (kUnitEnable | kSclEnable)) == (kUnitEnable | kSclEnable);
}
} // namespace board
