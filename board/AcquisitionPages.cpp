#include "board/AcquisitionPages.h"

#include <atomic>

namespace board
{
// The pages are shared with the program without a lock, as with the FPGA's DMA:
// word accesses through the register path are atomic so they never tear.
std::uint32_t AcquisitionPages::Read(std::uint32_t phys, unsigned width)
{
    const std::uint32_t i = (phys - kBase) / 4;
    if (i >= m_words.size()) return 0;
    const std::uint32_t w =
        std::atomic_ref<std::uint32_t>(m_words[i]).load(std::memory_order_relaxed);
    return LaneRead(w, phys, width);
}

void AcquisitionPages::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    const std::uint32_t i = (phys - kBase) / 4;
    if (i >= m_words.size()) return;
    std::atomic_ref<std::uint32_t> w(m_words[i]);
    std::uint32_t old = w.load(std::memory_order_relaxed);
    while (!w.compare_exchange_weak(old, LaneMerge(old, phys, value, width)))
    {
    }
}

void* AcquisitionPages::Map(std::uint32_t phys, std::uint32_t bytes)
{
    if (phys < kBase || bytes > kPages * kPageBytes || phys - kBase > kPages * kPageBytes - bytes)
        return nullptr;
    return reinterpret_cast<std::uint8_t*>(m_words.data()) + (phys - kBase);
}
} // namespace board
