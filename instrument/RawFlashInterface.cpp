/*
 * Drives the NOR flash with raw command writes and status polling. Identify has to succeed first:
 * it finds the flash's virtual start and picks the family, and Erase and Program refuse to run
 * while the family is 0. Program goes through Erase, writes in buffer-sized pieces and compares
 * the result with the source. Families 1 to 5 share one command set with a ready bit; family 6
 * uses unlock cycles and toggle polling.
 */
#include "instrument/RawFlashInterface.h"

#include "instrument/PhysToVirt.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/mmio/Mmio.h"

#include <algorithm>
#include <vector>

namespace
{
// Puts the command in both 16-bit halves of the bus word: 0x90 becomes 0x00900090.
constexpr DWORD kBoth(DWORD cmd)
{
    return cmd | (cmd << 16);
}
constexpr DWORD kReadyMask = 0x00800080;
constexpr DWORD kEraseErrorMask = 0x00200020;
constexpr DWORD kFlashSize = 0x2000000;
// Status waits of families 1 to 5: no chip takes this long for one block.
constexpr std::uint64_t kReadyLimitMs = 10000;
constexpr unsigned kPollLimit = 5000000;

// Process-wide: the last identification.
DWORD g_chipId = 0;
BOOL g_unlockSequence = FALSE;

DWORD Rd(DWORD va)
{
    return READ_REGISTER_ULONG(va);
}
void Wr(DWORD va, DWORD v)
{
    WRITE_REGISTER_ULONG(va, v);
}

// Both chips ready; status gets the last status word. FALSE on the time limit.
BOOL WaitReady(DWORD va, DWORD* status = nullptr)
{
    // Two limits end the wait, the poll count and the elapsed time, so it ends even if the clock
    // stands still.
    const std::uint64_t t0 = platform::clock::NowMs();
    for (unsigned n = 0; n < kPollLimit; ++n)
    {
        const DWORD s = Rd(va);
        if ((s & kReadyMask) == kReadyMask)
        {
            if (status) *status = s;
            return TRUE;
        }
        if (platform::clock::NowMs() - t0 > kReadyLimitMs) break;
    }
    return FALSE;
}

// Unlock set: each chip is done when bit 6 stops toggling between two reads.
BOOL PollToggle(DWORD va)
{
    // Shift 0 is the chip on the low half of the bus, shift 16 the one on the high half. Each gets
    // its own poll count.
    for (int shift : {0, 16})
    {
        unsigned n = 0;
        for (; n < kPollLimit; ++n)
        {
            const DWORD a = Rd(va), b = Rd(va);
            if (((a >> shift) & 0x40) == ((b >> shift) & 0x40)) break;
        }
        if (n == kPollLimit) return FALSE;
    }
    return TRUE;
}

// The 32-bit word of the source at offset; bytes past the end stay erased (0xFF).
DWORD SourceWord(const BYTE* source, DWORD offset, DWORD length, DWORD* mask)
{
    // With offset 4 and length 5 only byte 0 is taken: the word is 0xFFFFFF00 plus that byte, and
    // the mask is 0xFF.
    DWORD w = 0xFFFFFFFFu, m = 0;
    for (DWORD i = 0; i < 4 && offset + i < length; ++i)
    {
        w &= ~(0xFFu << (8 * i));
        w |= static_cast<DWORD>(source[offset + i]) << (8 * i);
        m |= 0xFFu << (8 * i);
    }
    if (mask) *mask = m;
    return w;
}

BOOL SameAsSource(DWORD va, const BYTE* source, DWORD offset, DWORD length)
{
    DWORD mask = 0;
    const DWORD want = SourceWord(source, offset, length, &mask);
    return (Rd(va) & mask) == (want & mask);
}
} // namespace

CRawFlashInterface::CRawFlashInterface() = default;
CRawFlashInterface::~CRawFlashInterface() = default;

DWORD CRawFlashInterface::GetChipID() const
{
    return g_chipId;
}

BOOL CRawFlashInterface::Identify(DWORD base, DWORD)
{
    m_base = base;
    m_family = 0;
    m_flashStart = 0;
    // base may lie in the cached or the uncached alias. The start is kept in the same alias, so
    // later offsets are plain differences.
    for (bool cached : {true, false})
    {
        const DWORD start = PhysToVirt(0, cached);
        if (start != 0 && base >= start && base - start < kFlashSize) m_flashStart = start;
    }
    // Commands written anywhere else would land in device registers.
    if (m_flashStart == 0) return FALSE;

    Wr(base, kBoth(0x90));
    DWORD id = Rd(base + 4) & 0xFFFF;
    Wr(base, kBoth(0xFF));
    g_chipId = id;
    if (id >= 0x880C && id <= 0x880F)
        m_family = 1;
    else if (id >= 0x8812 && id <= 0x8815)
        m_family = 2;
    else if (id >= 0x8801 && id <= 0x8803)
        m_family = 3;
    else if (id >= 0x8805 && id <= 0x8807)
        m_family = 4;
    else if (id >= 0x0016 && id <= 0x0018)
        m_family = 5;
    else
    {
        // No identifier matched, so the other command set is tried. Its word offsets are
        // multiplied by 4 because the two 16-bit chips together fill four bytes per word.
        UnlockCycles();
        Wr(base + 4 * 0x555, kBoth(0x90));
        id = Rd(base) & 0xFFFF;
        g_chipId = id;
        if (id == 0x0089)
        {
            m_family = 6;
            g_unlockSequence = TRUE;
        }
        ResetUnlockSet();
    }
    return m_family != 0;
}

void CRawFlashInterface::UnlockCycles()
{
    Wr(m_base + 4 * 0x555, kBoth(0xAA));
    Wr(m_base + 4 * 0x2AA, kBoth(0x55));
}

void CRawFlashInterface::ResetUnlockSet()
{
    Wr(m_base + 4 * 0x555, kBoth(0xF0));
    Wr(m_base + 4 * 0x2AA, kBoth(0x55));
    Wr(m_base + 4 * 0x2AA, kBoth(0xF0));
}

// The sum is made in 64 bits so that a large length cannot wrap round and pass. A zero start means
// that Identify has not located the flash.
BOOL CRawFlashInterface::InFlash(DWORD address, DWORD length) const
{
    return m_flashStart != 0 && address >= m_flashStart &&
           static_cast<std::uint64_t>(address - m_flashStart) + length <= m_size;
}

// Works in whole blocks, so data that shares a block with the range is erased too. Length 0
// succeeds without a command.
BOOL CRawFlashInterface::Erase(DWORD address, DWORD length)
{
    if (m_family == 0) return FALSE;
    if (length == 0) return TRUE;
    if (!InFlash(address, length)) return FALSE;
    const BOOL erased =
        m_family == 6 ? EraseUnlockSet(address, length) : EraseBlocks(address, length);
    if (!erased) return FALSE;
    // Blank check.
    if (length >= 4)
        for (DWORD a = address; a + 4 <= address + length; a += 4)
            if (Rd(a) != 0xFFFFFFFFu) return FALSE;
    return TRUE;
}

BOOL CRawFlashInterface::EraseUnlockSet(DWORD address, DWORD length)
{
    const DWORD B = GetBlockSize();
    const DWORD first = (address - m_flashStart) / B;
    // The last byte, not the end, picks the last block: 8 bytes from offset 0x3FFFC touch blocks 0
    // and 1 of 0x40000 bytes each.
    const DWORD last = (address + length - 1 - m_flashStart) / B;
    const DWORD n = std::min<DWORD>(last - first + 1, m_blockCount);
    UnlockCycles();
    Wr(m_base + 4 * 0x555, kBoth(0x80));
    UnlockCycles();
    for (DWORD i = 0; i < n; ++i)
        Wr(m_flashStart + (first + i) * B, kBoth(0x30));
    // Polled inside the last block: the word after it may lie past the flash.
    if (!PollToggle(m_flashStart + (first + n - 1) * B))
    {
        ResetUnlockSet();
        return FALSE;
    }
    return TRUE;
}

BOOL CRawFlashInterface::EraseBlocks(DWORD address, DWORD length)
{
    const DWORD B = GetBlockSize();
    std::vector<Block> blocks;
    const DWORD end = address + length; // exclusive, inside the flash
    DWORD a = address;
    // Families 1 and 2 have at most 131 blocks, four small ones in place of the first large one
    // and 127 large ones, hence the 3.
    while (a < end && blocks.size() < m_blockCount + 3)
    {
        const DWORD off = a - m_flashStart;
        // Families 1 and 2: the first 256 KB are four 64 KB blocks.
        const DWORD size = (m_family <= 2 && off < B) ? m_paramBlockSize : B;
        // Rounded down to the block's start: offset 0x12345 with 0x10000 blocks gives 0x10000, and
        // the next round starts at 0x20000.
        const DWORD start = m_flashStart + off / size * size;
        blocks.push_back({start, size});
        a = start + size;
    }

    // Unlock: one command for the whole of family 5.
    const std::size_t unlocks = m_family == 5 ? 1 : blocks.size();
    for (std::size_t i = 0; i < unlocks; ++i)
    {
        Wr(blocks[i].address, kBoth(0x60));
        Wr(blocks[i].address, kBoth(0xD0));
        if (!WaitReady(blocks[i].address))
        {
            Wr(address, kBoth(0xFF));
            return FALSE;
        }
    }
    // Clears the status error bits, which the chips hold until told otherwise; an old error would
    // fail the check after the first erase.
    Wr(address, kBoth(0x50));
    BOOL ok = TRUE;
    for (const Block& b : blocks)
    {
        Wr(b.address, kBoth(0x20));
        Wr(b.address, kBoth(0xD0));
        DWORD status = 0;
        if (!WaitReady(b.address, &status) || (status & kEraseErrorMask))
        {
            // Leaves the loop, not the method, so that the read-array commands below still run.
            ok = FALSE;
            break;
        }
    }
    if (m_family <= 2)
        for (const Block& b : blocks)
            Wr(b.address, kBoth(0xFF));
    else
        Wr(address, kBoth(0xFF));
    return ok;
}

BOOL CRawFlashInterface::Program(DWORD destination, const BYTE* source, DWORD length)
{
    if (m_family == 0) return FALSE;
    if (length > 0 && source == nullptr) return FALSE;
    if (!Erase(destination, length))
    {
        OutputDebugString(L"FlashErase Failed\n");
        return FALSE;
    }
    const BOOL written = m_family == 6 ? ProgramUnlockSet(destination, source, length)
                                       : ProgramChunks(destination, source, length);
    if (!written) return FALSE;
    // For family 6 this is the only comparison with the source; ProgramChunks has already compared
    // each of its pieces once.
    for (DWORD off = 0; off < length; off += 4)
        if (!SameAsSource(destination + off, source, off, length))
        {
            if (m_family == 6) FlashErrorBeeps(1);
            return FALSE;
        }
    return TRUE;
}

BOOL CRawFlashInterface::ProgramChunks(DWORD destination, const BYTE* source, DWORD length)
{
    const DWORD buffer = m_family == 5 ? 64 : 128;
    for (DWORD off = 0; off < length; off += buffer)
    {
        const DWORD bytes = std::min(buffer, length - off);
        // A partial word is rounded up: for 130 bytes the second piece is 2 bytes in 1 word, whose
        // upper half is written as 0xFFFF and so stays erased.
        const DWORD words = (bytes + 3) / 4;
        const DWORD dst = destination + off;
        BOOL ready = FALSE;
        for (unsigned n = 0; n < kPollLimit && !ready; ++n)
        {
            Wr(dst, kBoth(0xE8));
            ready = (Rd(dst) & kReadyMask) == kReadyMask;
        }
        if (!ready) break;
        // The chips take the count less one: 32 words are sent as 0x001F001F.
        Wr(dst, kBoth(words - 1));
        for (DWORD i = 0; i < words; ++i)
            Wr(dst + 4 * i, SourceWord(source, off + 4 * i, length, nullptr));
        Wr(dst, kBoth(0xD0));
        const BOOL done = WaitReady(dst);
        // Array reads must be back before the comparison, or it would read status words. Families
        // 1 and 2 get the command at each word instead.
        if (m_family > 2) Wr(dst, kBoth(0xFF));
        for (DWORD i = 0; i < words; ++i)
        {
            if (m_family <= 2) Wr(dst + 4 * i, kBoth(0xFF));
            if (!SameAsSource(dst + 4 * i, source, off + 4 * i, length)) return FALSE;
        }
        if (!done) return FALSE;
    }
    Wr(destination, kBoth(0xFF));
    return TRUE;
}

BOOL CRawFlashInterface::ProgramUnlockSet(DWORD destination, const BYTE* source, DWORD length)
{
    constexpr DWORD kBuffer = 2048;
    for (DWORD off = 0; off < length; off += kBuffer)
    {
        const DWORD bytes = std::min(kBuffer, length - off);
        const DWORD words = (bytes + 3) / 4;
        const DWORD dst = destination + off;
        UnlockCycles();
        Wr(dst, kBoth(0x25));
        // A full buffer of 2048 bytes is 512 words, sent as 511 in each half: 0x01FF01FF.
        Wr(dst, kBoth(words - 1));
        for (DWORD i = 0; i < words; ++i)
            Wr(dst + 4 * i, SourceWord(source, off + 4 * i, length, nullptr));
        Wr(dst, kBoth(0x29));
        if (!PollToggle(dst))
        {
            ResetUnlockSet();
            return FALSE;
        }
    }
    return TRUE;
}

// Reads aligned words and picks the bytes out, lowest first. Three bytes from an address ending in
// 2 are bytes 2 and 3 of one word and byte 0 of the next.
BOOL CRawFlashInterface::Read(BYTE* destination, DWORD source, DWORD length)
{
    if (destination == nullptr) return FALSE;
    DWORD i = 0;
    while (i < length)
    {
        const DWORD a = source + i;
        const DWORD word = Rd(a & ~3u);
        for (DWORD b = a & 3u; b < 4 && i < length; ++b, ++i)
            destination[i] = static_cast<BYTE>(word >> (8 * b));
    }
    return TRUE;
}

void FlashBeep(BOOL on)
{
    const DWORD va = PhysToVirt(board_addr::kBeepLed, false);
    // Read once, then written back with only bit 0 changed, so the register's other bits keep
    // their values.
    const DWORD v = Rd(va);
    const DWORD w = on ? (v | 1u) : (v & ~1u);
    for (int i = 0; i < 300000; ++i)
        Wr(va, w);
}

void FlashErrorBeeps(int n)
{
    n = std::min(n, 10);
    for (int i = 0; i < n; ++i)
        FlashBeep(TRUE);
    FlashBeep(FALSE);
}
