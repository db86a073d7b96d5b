#pragma once
// The analog board's serial EEPROM: 8 KiB, 16-bit addressing (high byte first),
// 32-byte write pages that wrap within the page, sequential reads that wrap at the
// end. Blank cells read 0xFF. With a file it loads from it and writes every
// finished write message back.
#include "board/I2cDevice.h"

#include <functional>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace board
{
class BoardEeprom : public I2cDevice
{
public:
    static constexpr std::size_t kSize = 8192;
    static constexpr std::size_t kPage = 32;

    // An empty path keeps the contents in memory only. The part answers while
    // reachable() holds (always, without one).
    explicit BoardEeprom(std::string path = {}, std::function<bool()> reachable = {});

    bool Start(bool read) override;
    bool WriteByte(std::uint8_t byte) override;
    std::uint8_t ReadByte() override;
    void Stop() override;

    // Back door.
    std::vector<std::uint8_t> Contents() const;
    void SetContents(const std::vector<std::uint8_t>& bytes); // the rest is blank
    void Erase();
    const std::string& Path() const { return m_path; }
    unsigned WriteCycles() const;
    // Write messages that carried data, stored or not.
    unsigned WriteMessages() const;
    // With the write-protect pin high, writes are acknowledged and dropped.
    void SetWriteProtect(bool on);
    // A disturbed bus: each of the next read messages returns its fill byte for every
    // byte read, whatever the cells hold.
    void DisturbReads(const std::vector<std::uint8_t>& fills);

private:
    void SaveLocked() const;

    mutable std::mutex m_lock;
    std::string m_path;
    std::function<bool()> m_reachable;
    std::vector<std::uint8_t> m_mem;
    std::uint16_t m_pointer = 0;
    bool m_writing = false;
    int m_addressBytes = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> m_pending; // page buffer
    unsigned m_cycles = 0;
    unsigned m_writeMessages = 0;
    bool m_protected = false;
    std::deque<std::uint8_t> m_disturbed;
    std::optional<std::uint8_t> m_fill; // of the read message under way
};
} // namespace board
