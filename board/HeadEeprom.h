#pragma once
// A detector head's 2048-byte EEPROM, seen on the bus as eight 256-byte blocks at
// 0x50..0x57 with an 8-bit offset (block k holds image bytes 256k..256k+255). It
// answers only while the head is plugged in and the analog board powers it and
// connects its data line (EE_PWR and EE_DATA both set).
#include "board/I2cDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace board
{
class HeadEeprom
{
public:
    static constexpr std::size_t kSize = 2048;
    static constexpr std::size_t kBlock = 256;
    static constexpr std::size_t kPage = 16;

    // Whether the head's EEPROM is powered and on the bus now.
    using Reachable = std::function<bool()>;
    explicit HeadEeprom(Reachable reachable);
    ~HeadEeprom();

    // The device of block k (0..7), to sit on the bus at 0x50 + k.
    I2cDevice& Block(int k);

    // Back door. Images shorter than 2048 bytes are padded with 0xFF, longer ones cut.
    void LoadImage(const std::vector<std::uint8_t>& image);
    std::vector<std::uint8_t> Image() const;
    // Counts the changes of the image (loads and completed bus writes), so that a reader
    // copies it again only when it may have changed.
    std::uint64_t Changes() const { return m_changes.load(std::memory_order_acquire); }
    // Read messages of block k so far.
    unsigned BlockReads(int k) const;
    // The next count reads of image byte at return it with every bit flipped.
    void CorruptReads(std::size_t at, unsigned count);

private:
    class BlockDevice;
    mutable std::mutex m_lock;
    Reachable m_reachable;
    std::vector<std::uint8_t> m_image;
    std::atomic<std::uint64_t> m_changes{0};
    unsigned m_blockReads[8] = {};
    std::size_t m_corruptAt = 0;
    unsigned m_corruptReads = 0;
    std::vector<std::unique_ptr<BlockDevice>> m_blocks;
};
} // namespace board
