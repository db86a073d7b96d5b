/*
 * Serves one 2048-byte image through eight block devices that share the owner's lock. A write
 * message sends an offset and then data, which is gathered and reaches the image only at Stop; a
 * read continues from the offset the block last had. The back door replaces or copies the whole
 * image and can spoil chosen reads.
 */
#include "board/HeadEeprom.h"

#include <algorithm>

namespace board
{
class HeadEeprom::BlockDevice : public I2cDevice
{
public:
    BlockDevice(HeadEeprom& owner, int block) : m_owner(owner), m_block(block) {}

    bool Start(bool read) override
    {
        // Asked before m_lock is taken, so the callback never runs under it. A head out of reach
        // does not acknowledge and its state stays as it was.
        if (!m_owner.m_reachable()) return false;
        std::lock_guard lock(m_owner.m_lock);
        m_writing = !read;
        if (!read)
        {
            m_gotOffset = false;
            m_pending.clear();
        }
        else
            ++m_owner.m_blockReads[m_block];
        return true;
    }

    bool WriteByte(std::uint8_t byte) override
    {
        std::lock_guard lock(m_owner.m_lock);
        if (!m_gotOffset)
        {
            m_offset = byte;
            m_gotOffset = true;
        }
        else
        {
            m_pending.emplace_back(m_offset, byte);
            // Writes wrap within their 16-byte page: after 0x1F comes 0x10, so a 17th data byte
            // lands on the first one's place and wins at Stop.
            const std::uint8_t page = static_cast<std::uint8_t>(m_offset & ~(kPage - 1));
            m_offset = static_cast<std::uint8_t>(page | ((m_offset + 1) & (kPage - 1)));
        }
        return true;
    }

    std::uint8_t ReadByte() override
    {
        std::lock_guard lock(m_owner.m_lock);
        // Block 2 at offset 0x79 is image byte 512 + 121 = 633.
        const std::size_t at = kBlock * m_block + m_offset;
        std::uint8_t b = m_owner.m_image[at];
        if (m_owner.m_corruptReads > 0 && at == m_owner.m_corruptAt)
        {
            --m_owner.m_corruptReads;
            b = static_cast<std::uint8_t>(~b);
        }
        m_offset = static_cast<std::uint8_t>(m_offset + 1); // wraps within the block
        return b;
    }

    void Stop() override
    {
        std::lock_guard lock(m_owner.m_lock);
        // A message that only set the offset for a later read changes no byte and must not raise
        // the change count.
        if (m_writing && !m_pending.empty())
        {
            for (auto [at, b] : m_pending)
                m_owner.m_image[kBlock * m_block + at] = b;
            m_owner.m_changes.fetch_add(1, std::memory_order_release);
        }
        m_pending.clear();
        m_writing = false;
    }

private:
    HeadEeprom& m_owner;
    int m_block;
    std::uint8_t m_offset = 0;
    bool m_gotOffset = false;
    bool m_writing = false;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> m_pending;
};

HeadEeprom::HeadEeprom(Reachable reachable)
    : m_reachable(std::move(reachable)), m_image(kSize, 0xFF)
{
    for (int k = 0; k < 8; ++k)
        m_blocks.push_back(std::make_unique<BlockDevice>(*this, k));
}

// Defined here because destroying the unique_ptrs needs the complete BlockDevice.
HeadEeprom::~HeadEeprom() = default;

I2cDevice& HeadEeprom::Block(int k)
{
    return *m_blocks.at(static_cast<std::size_t>(k));
}

void HeadEeprom::LoadImage(const std::vector<std::uint8_t>& image)
{
    std::lock_guard lock(m_lock);
    // Clears the previous head's bytes, which a shorter image would otherwise leave at the end.
    std::fill(m_image.begin(), m_image.end(), 0xFF);
    std::copy_n(image.begin(), std::min(image.size(), kSize), m_image.begin());
    m_changes.fetch_add(1, std::memory_order_release);
}

std::vector<std::uint8_t> HeadEeprom::Image() const
{
    std::lock_guard lock(m_lock);
    return m_image;
}

unsigned HeadEeprom::BlockReads(int k) const
{
    std::lock_guard lock(m_lock);
    return m_blockReads[k & 7];
}

void HeadEeprom::CorruptReads(std::size_t at, unsigned count)
{
    std::lock_guard lock(m_lock);
    m_corruptAt = at;
    m_corruptReads = count;
}
} // namespace board
