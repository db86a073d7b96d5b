#pragma once
// One I2C bus segment: the devices at their 7-bit addresses. Lines are open drain,
// so two devices answering the same read give the AND of their bytes, and a read
// that nobody answers gives 0xFF. A faulted bus never finishes a transfer (the
// unit's waits time out), which is how a failed bus looks to the program.
#include "board/I2cDevice.h"

#include <mutex>
#include <vector>

namespace board
{
class I2cBus
{
public:
    // One message as it went over the bus, from a start to a stop or repeated start.
    struct Message
    {
        std::uint8_t address = 0;
        bool read = false;
        bool acked = false; // some device answered the address
        std::vector<std::uint8_t> bytes;
    };

    void Attach(std::uint8_t address, I2cDevice* device);
    void Detach(I2cDevice* device);

    void SetFault(bool fault);
    bool Faulted() const;

    // The unit's side. Start returns whether any device acknowledged.
    bool Start(std::uint8_t address, bool read);
    bool WriteByte(std::uint8_t byte);
    std::uint8_t ReadByte();
    void Stop();

    // Back door: the messages so far (the newest kLogSize), and clearing them.
    std::vector<Message> Log() const;
    void ClearLog();
    static constexpr std::size_t kLogSize = 4096;

private:
    void EndMessage();

    mutable std::mutex m_lock;
    std::vector<std::pair<std::uint8_t, I2cDevice*>> m_devices;
    std::vector<I2cDevice*> m_active; // devices that acknowledged the current message
    bool m_fault = false;
    bool m_open = false;
    Message m_current;
    std::vector<Message> m_log;
};
} // namespace board
