#pragma once
// The FPGA's acquisition buffer: the last 16 KiB of SDRAM, four 4 KiB pages of
// 32-bit little-endian words (channel A halves 1 and 2, then channel B's). The
// program maps them with the I/O-space mapping call and reads them in place.
#include "board/MmioDevice.h"

#include <array>
#include <atomic>

namespace board
{
class AcquisitionPages : public MmioDevice
{
public:
    static constexpr std::uint32_t kBase = 0xA1FFC000;
    static constexpr std::uint32_t kPageBytes = 4096;
    static constexpr std::uint32_t kPages = 4;
    static constexpr std::uint32_t kWordsPerPage = kPageBytes / 4;

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    // The memory itself (what MmMapIoSpace hands out), page 0..3.
    std::uint32_t* Page(int page)
    {
        return &m_words[static_cast<std::size_t>(page) * kWordsPerPage];
    }
    // The fill's side of the memory the program reads in place: every word whole and
    // without a lock, as with the FPGA's DMA. A filled page is handed over by its
    // sequence word, stored last with release; the program takes it with acquire.
    std::uint32_t Load(int page, int word)
    {
        return std::atomic_ref<std::uint32_t>(Page(page)[word]).load(std::memory_order_relaxed);
    }
    void Store(int page, const std::uint32_t* words, int n)
    {
        std::uint32_t* p = Page(page);
        for (int i = 0; i < n; ++i)
            std::atomic_ref<std::uint32_t>(p[i]).store(words[i], std::memory_order_relaxed);
    }
    void Publish(int page, int word, std::uint32_t value)
    {
        std::atomic_ref<std::uint32_t>(Page(page)[word]).store(value, std::memory_order_release);
    }
    // Pointer to bytes at phys, or nullptr when [phys, phys + bytes) leaves the pages.
    void* Map(std::uint32_t phys, std::uint32_t bytes);

private:
    alignas(64) std::array<std::uint32_t, kPages * kWordsPerPage> m_words{};
};
} // namespace board
