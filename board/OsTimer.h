#pragma once
// The processor's OS timer.
#include "board/MmioDevice.h"

namespace board
{
// OS timer: the count register runs at 3.25 MHz from the platform clock. Under the
// simulated clock a read of the count costs a few microseconds, so that a busy wait
// on the timer ends as it would on the processor.
class OsTimer : public MmioDevice
{
public:
    static constexpr std::uint32_t kBase = 0x40A00000;
    static constexpr std::uint32_t kOscr = 0x10;
    static constexpr std::uint64_t kHz = 3250000;
    static constexpr std::uint64_t kReadCostUs = 10; // simulated clock only

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    std::uint32_t Count() const;

private:
    std::uint32_t CountLocked() const;
    mutable std::mutex m_lock;
    std::uint32_t m_regs[8] = {}; // match, count (unused slot), status, watchdog, enables
    std::uint32_t m_offset = 0;   // added to the clock-derived count (writes to the count)
};
} // namespace board
