/*
 * Plays the memory chip's side of an I2C message byte by byte. Start opens the message, WriteByte
 * takes two address bytes and then data, ReadByte returns cells from the address pointer onward,
 * and Stop commits what was collected. The pointer outlives a message, so a reader first writes
 * the two address bytes and then starts a read. m_lock guards the cells and the message state.
 */
#include "board/BoardEeprom.h"

#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace board
{
BoardEeprom::BoardEeprom(std::string path, std::function<bool()> reachable)
    : m_path(std::move(path)), m_reachable(std::move(reachable)), m_mem(kSize, 0xFF)
{
    if (m_path.empty()) return;
    // Only a file of its own: a link or FIFO in its place is not read (and is replaced on
    // save), nor is a file through a linked folder of the data folder.
    int fd = platform::fs::OpenHostFile(m_path, O_RDONLY);
    if (fd < 0) return;
    std::size_t got = 0;
    // A read may deliver less than asked, hence the loop. A short file leaves the cells after its
    // end at 0xFF.
    while (got < kSize)
    {
        ssize_t n = ::read(fd, m_mem.data() + got, kSize - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool BoardEeprom::Start(bool read)
{
    if (m_reachable && !m_reachable()) return false;
    std::lock_guard lock(m_lock);
    // A read start also abandons data left pending by a write message without a Stop, because Stop
    // commits only while m_writing is set.
    m_writing = !read;
    m_fill.reset();
    if (!read)
    {
        m_addressBytes = 0;
        m_pending.clear();
    }
    else if (!m_disturbed.empty())
    {
        m_fill = m_disturbed.front();
        m_disturbed.pop_front();
    }
    return true;
}

bool BoardEeprom::WriteByte(std::uint8_t byte)
{
    std::lock_guard lock(m_lock);
    if (m_addressBytes == 0)
    {
        // Only 13 address bits count: a high byte of 0x21 gives 0x2100, which masks to 0x0100.
        m_pointer = static_cast<std::uint16_t>((byte << 8) & (kSize - 1));
        ++m_addressBytes;
    }
    else if (m_addressBytes == 1)
    {
        m_pointer = static_cast<std::uint16_t>((m_pointer | byte) & (kSize - 1));
        ++m_addressBytes;
    }
    else
    {
        // Bytes past the page's end wrap to its start, as in the part.
        m_pending.emplace_back(m_pointer, byte);
        // At 0x003F the page is 0x0020 and the offset wraps from 31 to 0, so the next byte goes to
        // 0x0020.
        const std::uint16_t page = static_cast<std::uint16_t>(m_pointer & ~(kPage - 1));
        m_pointer = static_cast<std::uint16_t>(page | ((m_pointer + 1) & (kPage - 1)));
    }
    return true;
}

std::uint8_t BoardEeprom::ReadByte()
{
    std::lock_guard lock(m_lock);
    const std::uint8_t b = m_fill ? *m_fill : m_mem[m_pointer];
    m_pointer = static_cast<std::uint16_t>((m_pointer + 1) & (kSize - 1));
    return b;
}

void BoardEeprom::Stop()
{
    std::lock_guard lock(m_lock);
    // A message with address bytes alone just moves the pointer: it counts as no write and changes
    // no cell.
    if (m_writing && !m_pending.empty())
    {
        ++m_writeMessages;
        if (!m_protected)
        {
            for (auto [at, b] : m_pending)
                m_mem[at] = b;
            ++m_cycles;
            SaveLocked();
        }
        m_pending.clear();
    }
    m_writing = false;
    m_fill.reset();
}

// The caller holds m_lock. A failed write or close leaves the previous file in place, as the
// rename comes only after both have succeeded.
void BoardEeprom::SaveLocked() const
{
    if (m_path.empty()) return;
    const std::filesystem::path path(m_path);
    const int dir = platform::fs::OpenHostFolder(path.parent_path(), true);
    if (dir < 0) return;
    const std::string name = path.filename().string();
    const std::string tmp = name + ".tmp";
    // A fresh temporary (whatever stood there goes, a link included), renamed over the file.
    ::unlinkat(dir, tmp.c_str(), 0);
    int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        bool ok = ::write(fd, m_mem.data(), kSize) == static_cast<ssize_t>(kSize);
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0)
            ::unlinkat(dir, tmp.c_str(), 0);
    }
    ::close(dir);
}

std::vector<std::uint8_t> BoardEeprom::Contents() const
{
    std::lock_guard lock(m_lock);
    return m_mem;
}

void BoardEeprom::SetContents(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_lock);
    std::fill(m_mem.begin(), m_mem.end(), 0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), m_mem.begin());
    SaveLocked();
}

void BoardEeprom::Erase()
{
    SetContents({});
}

unsigned BoardEeprom::WriteCycles() const
{
    std::lock_guard lock(m_lock);
    return m_cycles;
}

unsigned BoardEeprom::WriteMessages() const
{
    std::lock_guard lock(m_lock);
    return m_writeMessages;
}

void BoardEeprom::SetWriteProtect(bool on)
{
    std::lock_guard lock(m_lock);
    m_protected = on;
}

void BoardEeprom::DisturbReads(const std::vector<std::uint8_t>& fills)
{
    std::lock_guard lock(m_lock);
    // Replaces fills still queued. With {0x00, 0xFF} the next read message returns 0x00
    // throughout, the one after it 0xFF, and the third the cells.
    m_disturbed.assign(fills.begin(), fills.end());
}
} // namespace board
