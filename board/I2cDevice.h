#pragma once
// One device on an I2C bus, as the bus sees it: a start addressed to it (write or
// read), bytes written to it or read from it, and the stop that ends the message.
#include <cstdint>

namespace board
{
class I2cDevice
{
public:
    virtual ~I2cDevice() = default;
    // A start (or repeated start) at the device's address; false: no acknowledge,
    // and the device takes no part in this message.
    virtual bool Start(bool read) = 0;
    // A byte written to the device; false: not acknowledged.
    virtual bool WriteByte(std::uint8_t byte) = 0;
    virtual std::uint8_t ReadByte() = 0;
    virtual void Stop() = 0;
};
} // namespace board
