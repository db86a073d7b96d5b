/*
 * Models two flash chips that share one content store, kept in chunks where an absent chunk means
 * erased. Read and Write take m_lock, split the bus word into halves and pass each half to its
 * chip's state machine. Commands that complete end in EraseBlock or ProgramBuffer, which change
 * the content at once and call Flush to copy the range to the backing file. The busy time that
 * follows is only a deadline, which Busy checks at later accesses. The private methods take no
 * lock themselves: the public ones hold it, and Load runs from the constructor.
 */
#include "board/NorFlash.h"

#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace board
{
namespace
{
// What the next write or read of a chip means. The status set never enters Abort; the unlock set
// never enters Status, EraseSetup or LockSetup.
enum class Mode
{
    Array,
    Identifier,
    Status,
    EraseSetup,
    LockSetup,
    BufferCount,
    BufferData,
    BufferConfirm,
    Abort, // unlock set: a broken buffer sequence, until reset
};
// Block sizes count words of one chip, and both chips share the word index, so a main block covers
// four chunks and a parameter block exactly one.
constexpr std::uint32_t kMainBlockWords = 0x10000; // 128 KiB of one chip
constexpr std::uint32_t kParamBlockWords = 0x4000; // 32 KiB of one chip
// Never stored in Chip::status; ReadChip adds it when the chip is not busy.
constexpr std::uint16_t kReady = 0x80;
constexpr std::uint16_t kEraseError = 0x20;
constexpr std::uint16_t kProgramError = 0x10;
constexpr std::uint16_t kLockedError = 0x02;
} // namespace

// Command state of one chip. The content is not here: both chips' halves lie together in m_chunks.
struct NorFlash::Chip
{
    Mode mode = Mode::Array;
    std::uint16_t status = 0;
    std::uint64_t busyUntilUs = 0;
    bool busy = false;
    bool erasing = false;
    // While set, Busy never ends an operation, whatever the clock says.
    bool hang = false;
    bool toggle = false;
    int cycle = 0;           // unlock cycles seen
    bool eraseArmed = false; // unlock set: 0x80 seen
    // Last value programmed; its bit 7 is read back inverted while the unlock set programs.
    std::uint16_t lastData = 0xFFFF;
    // Buffered program under way.
    std::uint32_t bufBlock = 0;
    // Data words still to come, which is the written count plus one.
    unsigned bufLeft = 0;
    // Word index and value, held back until the confirm command, so a broken sequence changes no
    // content.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> buf;
    std::vector<bool> locked;
};

// Picks the features by identifier range: 0x0017, for example, gets unlockAll and a 64-byte
// buffer, which is 16 words for each chip.
NorFlash::Model NorFlash::StatusRegisterModel(std::uint16_t deviceId)
{
    Model m;
    m.deviceId = deviceId;
    const bool param =
        (deviceId >= 0x880C && deviceId <= 0x880F) || (deviceId >= 0x8812 && deviceId <= 0x8815);
    m.parameterBlocks = param;
    m.unlockAll = deviceId >= 0x0016 && deviceId <= 0x0018;
    m.bufferBytes = m.unlockAll ? 64 : 128;
    return m;
}

NorFlash::Model NorFlash::UnlockSequenceModel()
{
    Model m;
    m.set = CommandSet::UnlockSequence;
    m.deviceId = 0x227E;
    m.bufferBytes = 2048;
    return m;
}

NorFlash::NorFlash() : NorFlash(Model{}) {}

NorFlash::NorFlash(Model model, std::string path) : m_model(model), m_path(std::move(path))
{
    // 0x800000 words make 128 main blocks; with parameter blocks the first one becomes four, so
    // 127 + 4 = 131. BlockIndex must stay below this count.
    const std::size_t blocks = m_model.parameterBlocks ? 131 : 128;
    for (auto& c : m_chip)
    {
        c = std::make_unique<Chip>();
        // Status-register chips power up with every block locked.
        c->locked.assign(blocks, m_model.set == CommandSet::StatusRegister);
    }
    if (!m_path.empty()) Load();
}

NorFlash::~NorFlash()
{
    if (m_fd >= 0) ::close(m_fd);
}

void NorFlash::Load()
{
    // A link or FIFO in place of the file is replaced, never written through, and no
    // linked folder of the data folder is followed.
    m_fd = platform::fs::OpenHostFile(m_path, O_RDWR | O_CREAT, true);
    struct stat st
    {
    };
    // A short or new file is extended to full size, and the added part is a hole, so it counts as
    // erased. If that fails, the file is given up.
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_size < static_cast<off_t>(kSize) &&
        ::ftruncate(m_fd, kSize) != 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
    {
        // The flash still works, in memory only.
        std::fprintf(stderr, "NOR flash: cannot keep %s\n", m_path.c_str());
        return;
    }
    // Only the chunks that hold data are read; holes are erased flash.
    off_t pos = 0;
    while (pos < static_cast<off_t>(kSize))
    {
        const off_t data = ::lseek(m_fd, pos, SEEK_DATA);
        // SEEK_DATA fails when no data follows, which is the normal end of the loop.
        if (data < 0 || data >= static_cast<off_t>(kSize)) break;
        off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
        if (hole < 0 || hole > static_cast<off_t>(kSize)) hole = kSize;
        // Widens the data range to whole chunks: bytes 0x11000 to 0x12000 give first = 1 and last
        // = 2, so chunk 1 is loaded.
        const std::uint32_t first = static_cast<std::uint32_t>(data) / 4 / kChunkWords;
        const std::uint32_t last =
            (static_cast<std::uint32_t>(hole) / 4 + kChunkWords - 1) / kChunkWords;
        for (std::uint32_t c = first; c < last && c < kChunks; ++c)
        {
            // Two data ranges can fall in one chunk; the first has already loaded all of it.
            if (m_chunks[c]) continue;
            auto chunk = std::make_unique<std::uint32_t[]>(kChunkWords);
            const ssize_t n = ::pread(m_fd, chunk.get(), kChunkWords * 4,
                                      static_cast<off_t>(c) * kChunkWords * 4);
            if (n != static_cast<ssize_t>(kChunkWords * 4))
                std::fill(chunk.get(), chunk.get() + kChunkWords, 0xFFFFFFFFu);
            m_chunks[c] = std::move(chunk);
            m_inFile[c] = true;
        }
        pos = hole;
    }
}

// Brings the file in line with memory for a range of words. Call it after the change, since it
// decides by whether each chunk still exists in m_chunks and whether the file holds it.
void NorFlash::Flush(std::uint32_t firstWord, std::uint32_t count)
{
    if (m_fd < 0 || count == 0) return;
    const std::uint32_t end = firstWord + count;
    for (std::uint32_t c = firstWord / kChunkWords; c * kChunkWords < end && c < kChunks; ++c)
    {
        const off_t at = static_cast<off_t>(c) * kChunkWords * 4;
        if (!m_chunks[c])
        {
            if (!m_inFile[c]) continue;
            // Erased: a hole again (or erased bytes where holes cannot be punched).
            if (::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at,
                            kChunkWords * 4) != 0)
            {
                std::vector<std::uint32_t> erased(kChunkWords, 0xFFFFFFFFu);
                [[maybe_unused]] ssize_t n = ::pwrite(m_fd, erased.data(), kChunkWords * 4, at);
            }
            m_inFile[c] = false;
            continue;
        }
        if (!m_inFile[c])
        {
            // A chunk goes to the file whole, so that no part of it reads as a hole.
            [[maybe_unused]] ssize_t n = ::pwrite(m_fd, m_chunks[c].get(), kChunkWords * 4, at);
            m_inFile[c] = true;
            continue;
        }
        // Only the changed part of this chunk is written: for words 0x3FFE to 0x4001, chunk 0 gets
        // its last two words and chunk 1 its first two.
        const std::uint32_t from = std::max(firstWord, c * kChunkWords);
        const std::uint32_t to = std::min(end, (c + 1) * kChunkWords);
        [[maybe_unused]] ssize_t n = ::pwrite(m_fd, m_chunks[c].get() + (from - c * kChunkWords),
                                              (to - from) * 4, static_cast<off_t>(from) * 4);
    }
}

std::uint16_t NorFlash::Half(int c, std::uint32_t word) const
{
    const auto& chunk = m_chunks[word / kChunkWords];
    const std::uint32_t w = chunk ? chunk[word % kChunkWords] : 0xFFFFFFFFu;
    return static_cast<std::uint16_t>(w >> (16 * c));
}

// Changes memory only, so the caller must Flush. All ones going to an absent chunk need no
// allocation, because absent already reads that way.
void NorFlash::Store(std::uint32_t word, std::uint32_t value)
{
    auto& chunk = m_chunks[word / kChunkWords];
    if (!chunk)
    {
        if (value == 0xFFFFFFFFu) return;
        chunk = std::make_unique<std::uint32_t[]>(kChunkWords);
        std::fill(chunk.get(), chunk.get() + kChunkWords, 0xFFFFFFFFu);
    }
    chunk[word % kChunkWords] = value;
}

// Merges into the full word so that the other chip's half survives.
void NorFlash::SetHalf(int c, std::uint32_t word, std::uint16_t value)
{
    const auto& chunk = m_chunks[word / kChunkWords];
    std::uint32_t w = chunk ? chunk[word % kChunkWords] : 0xFFFFFFFFu;
    const std::uint32_t mask = 0xFFFFu << (16 * c);
    w = (w & ~mask) | (static_cast<std::uint32_t>(value) << (16 * c));
    Store(word, w);
}

// Index into Chip::locked. With parameter blocks, words below 0x10000 give 0 to 3, word 0x10000
// gives 3 + 1 = 4, and the last block is 130.
std::size_t NorFlash::BlockIndex(std::uint32_t word) const
{
    if (!m_model.parameterBlocks) return word / kMainBlockWords;
    if (word < kMainBlockWords) return word / kParamBlockWords;
    return 3 + word / kMainBlockWords;
}

// Must divide the flash as BlockIndex does, or the lock tested would belong to another block than
// the one erased.
std::pair<std::uint32_t, std::uint32_t> NorFlash::BlockOf(std::uint32_t word) const
{
    if (m_model.parameterBlocks && word < kMainBlockWords)
        return {word / kParamBlockWords * kParamBlockWords, kParamBlockWords};
    return {word / kMainBlockWords * kMainBlockWords, kMainBlockWords};
}

// Ends a finished operation as a side effect; nothing else clears busy, so call it before looking
// at the mode. A status-set chip stays in its mode, so that the result can still be read.
bool NorFlash::Busy(Chip& chip)
{
    if (!chip.busy) return false;
    if (!chip.hang && platform::clock::NowUs() >= chip.busyUntilUs)
    {
        chip.busy = false;
        chip.erasing = false;
        if (m_model.set == CommandSet::UnlockSequence) chip.mode = Mode::Array;
        return false;
    }
    // Time moves after the check, so this poll still reports busy. With one chip polled and
    // nothing else moving the clock, a 100 us program is over at the third poll.
    if (platform::clock::IsSimulated()) platform::clock::AdvanceUs(kPollCostUs);
    return true;
}

// Erases one chip's half of the block at once; the caller checks the lock and sets the busy time.
void NorFlash::EraseBlock(int c, std::uint32_t word)
{
    const auto [first, count] = BlockOf(word);
    for (std::uint32_t w = first; w < first + count; ++w)
    {
        // A chunk both chips have erased goes back to nothing.
        if (!m_chunks[w / kChunkWords])
        {
            // Jumps to the last word of the absent chunk, and the loop's increment moves on to the
            // next: 0x4000 becomes 0x7FFF, then 0x8000.
            w = (w / kChunkWords + 1) * kChunkWords - 1;
            continue;
        }
        SetHalf(c, w, 0xFFFF);
    }
    // Freeing erased chunks before Flush is what lets it punch holes in the file.
    for (std::uint32_t ch = first / kChunkWords; ch * kChunkWords < first + count; ++ch)
        if (m_chunks[ch] && std::all_of(m_chunks[ch].get(), m_chunks[ch].get() + kChunkWords,
                                        [](std::uint32_t v) { return v == 0xFFFFFFFFu; }))
            m_chunks[ch].reset();
    Flush(first, count);
    ++m_erases;
}

// The address of this command fixes the block that all the data words must stay in.
void NorFlash::StartBuffer(Chip& chip, std::uint32_t word, std::uint16_t)
{
    chip.bufBlock = static_cast<std::uint32_t>(BlockIndex(word));
    chip.buf.clear();
    chip.mode = Mode::BufferCount;
}

bool NorFlash::BufferData(Chip& chip, std::uint32_t word, std::uint16_t value)
{
    if (BlockIndex(word) != chip.bufBlock) return false;
    chip.buf.emplace_back(word, value);
    return true;
}

// Applies the collected words in order, so a word sent twice ends up with the AND of both values.
void NorFlash::ProgramBuffer(Chip& chip, int c)
{
    // An empty range turned inside out, so that the first word sets both ends.
    std::uint32_t lo = kWords, hi = 0;
    for (const auto& [word, value] : chip.buf)
    {
        // Old 0xFF0F and new 0xF0FF give 0xF00F: bits that are 0 stay 0 until an erase.
        std::uint16_t v = Half(c, word) & value;
        // The mask covers the whole bus word; the shift picks this chip's half, and the OR keeps
        // those bits at 1.
        for (const auto& [w, mask] : m_stuck)
            if (w == word) v |= static_cast<std::uint16_t>(mask >> (16 * c));
        SetHalf(c, word, v);
        lo = std::min(lo, word);
        hi = std::max(hi, word);
        chip.lastData = value;
    }
    if (!chip.buf.empty()) Flush(lo, hi - lo + 1);
    chip.buf.clear();
    ++m_programs;
}

// The first switch handles writes inside a command sequence, where the value may be data; the
// second one starts new commands. Error bits pile up until 0x50 clears them.
void NorFlash::WriteStatusSet(Chip& chip, int c, std::uint32_t word, std::uint16_t value)
{
    const std::uint8_t cmd = static_cast<std::uint8_t>(value);
    // The buffer size counts both chips, so dividing by 4 gives 16-bit words for each: 128 bytes
    // make 32.
    const unsigned bufWords = m_model.bufferBytes / 4;
    switch (chip.mode)
    {
    case Mode::BufferCount:
        // The count is sent less one: 0x1F announces 32 words, and 0x20 is already too many for a
        // 128-byte buffer.
        chip.bufLeft = value + 1u;
        if (chip.bufLeft > bufWords)
        {
            chip.status |= kProgramError | kEraseError; // sequence error
            chip.mode = Mode::Status;
        }
        else
            chip.mode = Mode::BufferData;
        return;
    case Mode::BufferData:
        if (!BufferData(chip, word, value))
        {
            chip.status |= kProgramError | kEraseError;
            chip.mode = Mode::Status;
            return;
        }
        if (--chip.bufLeft == 0) chip.mode = Mode::BufferConfirm;
        return;
    case Mode::BufferConfirm:
        // Set before the checks, so that success and failure alike leave the status readable.
        chip.mode = Mode::Status;
        if (cmd != 0xD0)
        {
            chip.status |= kProgramError | kEraseError;
            return;
        }
        // The lock is tested only at the confirm; a locked block keeps its content and the chip
        // does not become busy.
        if (chip.locked[chip.bufBlock])
        {
            chip.status |= kProgramError | kLockedError;
            return;
        }
        ProgramBuffer(chip, c);
        chip.busy = true;
        chip.busyUntilUs = platform::clock::NowUs() + m_model.bufferProgramUs;
        return;
    case Mode::EraseSetup:
        chip.mode = Mode::Status;
        if (cmd != 0xD0)
        {
            chip.status |= kProgramError | kEraseError;
            return;
        }
        // The block is the one addressed by this confirm write, not by the set-up write.
        if (chip.locked[BlockIndex(word)])
        {
            chip.status |= kEraseError | kLockedError;
            return;
        }
        EraseBlock(c, word);
        chip.busy = true;
        chip.erasing = true;
        chip.busyUntilUs = platform::clock::NowUs() + m_model.blockEraseUs;
        return;
    case Mode::LockSetup:
        chip.mode = Mode::Status;
        if (cmd == 0xD0 || cmd == 0x01)
        {
            const bool lock = cmd == 0x01;
            // Only unlocking is chip-wide; locking still acts on the addressed block.
            if (m_model.unlockAll && !lock)
                std::fill(chip.locked.begin(), chip.locked.end(), false);
            else
                chip.locked[BlockIndex(word)] = lock;
        }
        else
            chip.status |= kProgramError | kEraseError;
        return;
    default:
        break;
    }
    switch (cmd)
    {
    case 0xFF:
        chip.mode = Mode::Array;
        break;
    case 0x90:
        chip.mode = Mode::Identifier;
        break;
    case 0x70:
        chip.mode = Mode::Status;
        break;
    case 0x50:
        chip.status = 0;
        break;
    case 0x20:
        chip.mode = Mode::EraseSetup;
        break;
    case 0x60:
        chip.mode = Mode::LockSetup;
        break;
    case 0xE8:
        StartBuffer(chip, word, value);
        break;
    default:
        break;
    }
}

// The order of the tests matters: while a buffer is being filled every value is data, even 0xF0,
// so reset is looked at only after the buffer modes.
void NorFlash::WriteUnlockSet(Chip& chip, int c, std::uint32_t word, std::uint16_t value)
{
    const std::uint8_t cmd = static_cast<std::uint8_t>(value);
    // Unlock addresses are compared on 11 bits, so word 0x10555 works as 0x555.
    const std::uint32_t low = word & 0x7FF;
    if (chip.busy)
    {
        // More sectors may join an erase under way.
        if (chip.erasing && cmd == 0x30)
        {
            EraseBlock(c, word);
            // Added to the running deadline, so two sectors take twice the block time.
            chip.busyUntilUs += m_model.blockEraseUs;
        }
        return;
    }
    switch (chip.mode)
    {
    case Mode::BufferCount:
        chip.bufLeft = value + 1u;
        chip.mode = chip.bufLeft > m_model.bufferBytes / 4 ? Mode::Abort : Mode::BufferData;
        return;
    case Mode::BufferData:
        if (!BufferData(chip, word, value))
            chip.mode = Mode::Abort;
        else if (--chip.bufLeft == 0)
            chip.mode = Mode::BufferConfirm;
        return;
    case Mode::BufferConfirm:
        if (cmd != 0x29)
        {
            chip.mode = Mode::Abort;
            return;
        }
        ProgramBuffer(chip, c);
        // The mode stays BufferConfirm while busy; Busy sets it back to Array at the end.
        chip.busy = true;
        chip.busyUntilUs = platform::clock::NowUs() + m_model.bufferProgramUs;
        return;
    default:
        break;
    }
    if (cmd == 0xF0)
    {
        chip.mode = Mode::Array;
        chip.cycle = 0;
        chip.eraseArmed = false;
        return;
    }
    if (chip.mode == Mode::Abort) return;
    if (chip.cycle == 0)
    {
        if (low == 0x555 && cmd == 0xAA) chip.cycle = 1;
        return;
    }
    if (chip.cycle == 1)
    {
        // A wrong second cycle drops the sequence, which must then begin again with 0xAA.
        chip.cycle = (low == 0x2AA && cmd == 0x55) ? 2 : 0;
        return;
    }
    // This write is the command itself, and the next one needs new unlock cycles.
    chip.cycle = 0;
    // An erase takes six writes: 0xAA, 0x55, 0x80, 0xAA, 0x55, then 0x30 in the sector. Any other
    // sixth command disarms it.
    if (chip.eraseArmed)
    {
        chip.eraseArmed = false;
        if (cmd == 0x30)
        {
            EraseBlock(c, word);
            chip.busy = true;
            chip.erasing = true;
            chip.busyUntilUs = platform::clock::NowUs() + m_model.blockEraseUs;
        }
        return;
    }
    if (cmd == 0x90 && low == 0x555)
        chip.mode = Mode::Identifier;
    else if (cmd == 0x80 && low == 0x555)
        chip.eraseArmed = true;
    else if (cmd == 0x25)
        StartBuffer(chip, word, value);
}

void NorFlash::WriteChip(int c, std::uint32_t word, std::uint16_t value)
{
    Chip& chip = *m_chip[c];
    if (m_model.set == CommandSet::StatusRegister)
    {
        // Commands written while the chip works are not taken.
        if (Busy(chip)) return;
        WriteStatusSet(chip, c, word, value);
    }
    else
    {
        // Called for its side effect: a finished operation must be closed before WriteUnlockSet
        // looks at busy and mode.
        Busy(chip);
        WriteUnlockSet(chip, c, word, value);
    }
}

std::uint16_t NorFlash::ReadChip(int c, std::uint32_t word)
{
    Chip& chip = *m_chip[c];
    // Comes first because it can change the mode tested below.
    const bool busy = Busy(chip);
    if (m_model.set == CommandSet::UnlockSequence)
    {
        if (busy)
        {
            chip.toggle = !chip.toggle;
            // Bit 7 reads inverted until programming ends: last data 0x80 gives 0, and 0x00 gives
            // 0x80. During an erase it is 0.
            const std::uint16_t dq7 =
                chip.erasing ? 0 : static_cast<std::uint16_t>(~chip.lastData & 0x80);
            return static_cast<std::uint16_t>(dq7 | (chip.toggle ? 0x40 : 0));
        }
        if (chip.mode == Mode::Identifier)
        {
            switch (word & 0xFF)
            {
            case 0:
                return m_model.manufacturer;
            case 1:
                return m_model.deviceId;
            default:
                return 0;
            }
        }
        if (chip.mode == Mode::Abort) return 0x02;
        return Half(c, word);
    }
    switch (chip.mode)
    {
    case Mode::Array:
        return Half(c, word);
    case Mode::Identifier:
        switch (word & 0xFF)
        {
        case 0:
            return m_model.manufacturer;
        case 1:
            return m_model.deviceId;
        case 2:
            return chip.locked[BlockIndex(word)] ? 1 : 0;
        default:
            return 0;
        }
    default:
        // Covers the set-up and buffer modes too. An erase refused by a lock reads 0x20 + 0x02 +
        // 0x80 = 0xA2.
        return static_cast<std::uint16_t>(chip.status | (busy ? 0 : kReady));
    }
}

std::uint32_t NorFlash::Read(std::uint32_t phys, unsigned width)
{
    std::lock_guard lock(m_lock);
    const std::uint32_t word = (phys % kSize) / 4;
    // With both chips idle in array mode a read has no side effects, so the word is taken
    // directly.
    if (!m_chip[0]->busy && !m_chip[1]->busy && m_chip[0]->mode == Mode::Array &&
        m_chip[1]->mode == Mode::Array)
    {
        const auto& chunk = m_chunks[word / kChunkWords];
        return LaneRead(chunk ? chunk[word % kChunkWords] : 0xFFFFFFFFu, phys, width);
    }
    // Only the chips on the accessed lanes are read, since a read can flip the toggle bit or
    // advance the clock. A byte at address 2 reaches chip 1 alone.
    const std::uint32_t lanes = LaneMask(width) << LaneShift(phys);
    std::uint32_t w = 0;
    for (int c = 0; c < 2; ++c)
        if (lanes & (0xFFFFu << (16 * c)))
            w |= static_cast<std::uint32_t>(ReadChip(c, word)) << (16 * c);
    return LaneRead(w, phys, width);
}

void NorFlash::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    std::lock_guard lock(m_lock);
    const std::uint32_t word = (phys % kSize) / 4;
    const std::uint32_t lanes = LaneMask(width) << LaneShift(phys);
    // Lanes outside the access are 0: the byte 0xFF written at address 1 reaches chip 0 as 0xFF00.
    const std::uint32_t v = LaneMerge(0, phys, value, width);
    for (int c = 0; c < 2; ++c)
        if (lanes & (0xFFFFu << (16 * c)))
            WriteChip(c, word, static_cast<std::uint16_t>(v >> (16 * c)));
}

std::uint32_t NorFlash::Word(std::uint32_t offset) const
{
    std::lock_guard lock(m_lock);
    const std::uint32_t word = (offset % kSize) / 4;
    return Half(0, word) | (static_cast<std::uint32_t>(Half(1, word)) << 16);
}

// Bypasses locks, modes and stuck bits, and can turn 0 bits back to 1.
void NorFlash::SetWord(std::uint32_t offset, std::uint32_t value)
{
    std::lock_guard lock(m_lock);
    const std::uint32_t word = (offset % kSize) / 4;
    Store(word, value);
    Flush(word, 1);
}

// Takes effect when ProgramBuffer next writes the word; several masks for one word add up.
void NorFlash::SetStuckBits(std::uint32_t offset, std::uint32_t mask)
{
    std::lock_guard lock(m_lock);
    m_stuck.emplace_back((offset % kSize) / 4, mask);
}

// Clearing it lets a pending operation end at the next Busy check after its deadline.
void NorFlash::SetHang(int chip, bool hang)
{
    std::lock_guard lock(m_lock);
    m_chip[chip ? 1 : 0]->hang = hang;
}

bool NorFlash::Locked(int chip, std::uint32_t offset) const
{
    std::lock_guard lock(m_lock);
    return m_chip[chip ? 1 : 0]->locked[BlockIndex((offset % kSize) / 4)];
}

unsigned NorFlash::Erases() const
{
    std::lock_guard lock(m_lock);
    return m_erases;
}

unsigned NorFlash::Programs() const
{
    std::lock_guard lock(m_lock);
    return m_programs;
}
} // namespace board
