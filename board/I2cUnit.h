#pragma once
// The processor's I2C unit, byte at a time: data buffer, control (START, STOP,
// ACKNAK, transfer byte, SCL and unit enable, unit reset), status (unit busy,
// transmit empty, receive full; write 1 to clear) and slave address. A byte is
// moved when the control register is written with the transfer bit; the unit then
// reports completion at once, or never when the bus has a fault.
#include "board/I2cBus.h"
#include "board/MmioDevice.h"

#include <functional>

namespace board
{
class I2cUnit : public MmioDevice
{
public:
    static constexpr std::uint32_t kBase = 0x40300000;
    static constexpr std::uint32_t kIbmr = 0x00, kIdbr = 0x08, kIcr = 0x10, kIsr = 0x18,
                                   kIsar = 0x20;
    // Control bits.
    static constexpr std::uint32_t kStart = 1u << 0, kStop = 1u << 1, kAckNak = 1u << 2,
                                   kTransferByte = 1u << 3, kSclEnable = 1u << 5,
                                   kUnitEnable = 1u << 6, kUnitReset = 1u << 14;
    // Status bits.
    static constexpr std::uint32_t kReadMode = 1u << 0, kAckNakStatus = 1u << 1,
                                   kUnitBusy = 1u << 2, kArbitrationLoss = 1u << 5,
                                   kTransmitEmpty = 1u << 6, kReceiveFull = 1u << 7;

    // The bus the transfers go to (the FPGA's bus select); nullptr: no bus.
    using BusSelect = std::function<I2cBus*()>;
    explicit I2cUnit(BusSelect select) : m_select(std::move(select)) {}

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    std::uint32_t Control() const;
    std::uint32_t Status() const;
    bool Enabled() const;

private:
    void Transfer();

    mutable std::mutex m_lock;
    BusSelect m_select;
    std::uint32_t m_idbr = 0, m_icr = 0, m_isr = 0, m_isar = 0;
    I2cBus* m_bus = nullptr; // bus of the open message
    bool m_reading = false;
};
} // namespace board
