/*
 * Carries each message to the devices that acknowledged its start and records it in a bounded log.
 * A start picks the active devices, the bytes go to those alone, and a stop or another start
 * closes the log entry. Device calls run under the bus lock, so a device must not call back into
 * the bus.
 */
#include "board/I2cBus.h"

#include <algorithm>

namespace board
{
void I2cBus::Attach(std::uint8_t address, I2cDevice* device)
{
    std::lock_guard lock(m_lock);
    m_devices.emplace_back(address, device);
}

void I2cBus::Detach(I2cDevice* device)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_devices, [&](const auto& d) { return d.second == device; });
    // Also dropped from the open message, so later bytes do not reach a device that may be gone.
    std::erase(m_active, device);
}

void I2cBus::SetFault(bool fault)
{
    std::lock_guard lock(m_lock);
    m_fault = fault;
}

bool I2cBus::Faulted() const
{
    std::lock_guard lock(m_lock);
    return m_fault;
}

// Callers must already hold the lock, which is not recursive.
void I2cBus::EndMessage()
{
    if (!m_open) return;
    if (m_log.size() >= kLogSize) m_log.erase(m_log.begin());
    m_log.push_back(std::move(m_current));
    m_current = Message{};
    m_open = false;
}

bool I2cBus::Start(std::uint8_t address, bool read)
{
    std::lock_guard lock(m_lock);
    EndMessage(); // a repeated start ends the message before it
    m_active.clear();
    for (auto& [a, d] : m_devices)
        if (a == address && d->Start(read)) m_active.push_back(d);
    m_open = true;
    m_current.address = address;
    m_current.read = read;
    m_current.acked = !m_active.empty();
    return m_current.acked;
}

bool I2cBus::WriteByte(std::uint8_t byte)
{
    std::lock_guard lock(m_lock);
    bool ack = false;
    for (I2cDevice* d : m_active)
        ack = d->WriteByte(byte) || ack;
    if (m_open) m_current.bytes.push_back(byte);
    return ack;
}

std::uint8_t I2cBus::ReadByte()
{
    std::lock_guard lock(m_lock);
    // Starts with all lines high: 0xF0 and 0x3C together read as 0x30.
    std::uint8_t b = 0xFF;
    for (I2cDevice* d : m_active)
        b &= d->ReadByte();
    if (m_open) m_current.bytes.push_back(b);
    return b;
}

void I2cBus::Stop()
{
    std::lock_guard lock(m_lock);
    for (I2cDevice* d : m_active)
        d->Stop();
    m_active.clear();
    EndMessage();
}

std::vector<I2cBus::Message> I2cBus::Log() const
{
    std::lock_guard lock(m_lock);
    return m_log;
}

void I2cBus::ClearLog()
{
    std::lock_guard lock(m_lock);
    m_log.clear();
}
} // namespace board
