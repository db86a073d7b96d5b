#pragma once
// A dual digital potentiometer: a write is {instruction, value}; instruction bit 7
// selects wiper 2, else wiper 1. A read gives the selected wiper. Wipers start at
// mid-scale.
#include "board/I2cDevice.h"

#include <mutex>

namespace board
{
class DualPot : public I2cDevice
{
public:
    bool Start(bool read) override;
    bool WriteByte(std::uint8_t byte) override;
    std::uint8_t ReadByte() override;
    void Stop() override {}

    // Back door: wiper 0 (first) or 1 (second).
    std::uint8_t Wiper(int wiper) const;
    unsigned Writes(int wiper) const;

private:
    mutable std::mutex m_lock;
    std::uint8_t m_wiper[2] = {0x80, 0x80};
    unsigned m_writes[2] = {0, 0};
    int m_selected = 0;
    int m_byte = 0;
};
} // namespace board
