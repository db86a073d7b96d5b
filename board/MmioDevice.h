#pragma once
// A device on the board's register bus. Addresses are physical; widths are 1, 2 or
// 4 bytes. Word registers answer narrower accesses on their byte lanes.
#include <cstdint>
#include <mutex>
#include <vector>

namespace board
{
class MmioDevice
{
public:
    virtual ~MmioDevice() = default;
    virtual std::uint32_t Read(std::uint32_t phys, unsigned width) = 0;
    virtual void Write(std::uint32_t phys, std::uint32_t value, unsigned width) = 0;
};

// The lanes of a 32-bit word that an access of width bytes at phys touches.
inline std::uint32_t LaneShift(std::uint32_t phys)
{
    return (phys & 3u) * 8u;
}
inline std::uint32_t LaneMask(unsigned width)
{
    return width >= 4 ? 0xFFFFFFFFu : ((1u << (8u * width)) - 1u);
}
inline std::uint32_t LaneRead(std::uint32_t word, std::uint32_t phys, unsigned width)
{
    return (word >> LaneShift(phys)) & LaneMask(width);
}
inline std::uint32_t LaneMerge(std::uint32_t word, std::uint32_t phys, std::uint32_t value,
                               unsigned width)
{
    const std::uint32_t mask = LaneMask(width) << LaneShift(phys);
    return (word & ~mask) | ((value << LaneShift(phys)) & mask);
}

// Plain read/write registers: a block of words that reads back what was written.
class RegisterFile : public MmioDevice
{
public:
    RegisterFile(std::uint32_t base, std::uint32_t bytes) : m_base(base), m_words((bytes + 3) / 4)
    {
    }

    std::uint32_t Read(std::uint32_t phys, unsigned width) override
    {
        std::lock_guard lock(m_lock);
        const std::uint32_t i = (phys - m_base) / 4;
        return i < m_words.size() ? LaneRead(m_words[i], phys, width) : 0;
    }
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override
    {
        std::lock_guard lock(m_lock);
        const std::uint32_t i = (phys - m_base) / 4;
        if (i < m_words.size()) m_words[i] = LaneMerge(m_words[i], phys, value, width);
    }

    // Back door: the word at a byte offset from the base.
    std::uint32_t Word(std::uint32_t offset) const
    {
        std::lock_guard lock(m_lock);
        return offset / 4 < m_words.size() ? m_words[offset / 4] : 0;
    }
    void SetWord(std::uint32_t offset, std::uint32_t value)
    {
        std::lock_guard lock(m_lock);
        if (offset / 4 < m_words.size()) m_words[offset / 4] = value;
    }
    std::uint32_t Base() const { return m_base; }

protected:
    mutable std::mutex m_lock;
    std::uint32_t m_base;
    std::vector<std::uint32_t> m_words;
};
} // namespace board
