/*
 * Runs the flash driver against a simulated board with different NOR flash models and checks its
 * results through the model's counters and contents. A test fits a chip, turns a physical address
 * into a virtual one and lets Identify determine the family, on which the block and chunk sizes of
 * Erase and Program then depend. Identify therefore comes before these two, while Read also works
 * without it. Two chips share each 32-bit word, so the counters rise by two for one operation of
 * the driver.
 */
#include "instrument/RawFlashInterface.h"

#include "board/Board.h"
#include "board/NorFlash.h"
#include "instrument/PhysToVirt.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"

#include <gtest/gtest.h>
#include <memory>
#include <numeric>

using board::NorFlash;

namespace
{
// A board with a NOR flash of the given model, on the simulated clock.
class RawFlash : public ::testing::Test
{
protected:
    void SetUp() override { platform::clock::SetSimulated(true); }
    void TearDown() override
    {
        if (m_board) m_board->Detach();
        platform::clock::SetSimulated(false);
    }
    // The old board is detached first because it holds a plain pointer to the chip destroyed on
    // the following line. The returned reference is good until the next call of Fit.
    NorFlash& Fit(const NorFlash::Model& model)
    {
        if (m_board) m_board->Detach();
        m_nor = std::make_unique<NorFlash>(model);
        m_board = std::make_unique<board::Board>();
        m_board->SetNorFlash(m_nor.get());
        m_board->Attach();
        return *m_nor;
    }
    static DWORD Va(DWORD phys) { return PhysToVirt(phys, false); }
    // The step of 7 is odd, so the pattern repeats after 256 bytes and not earlier. A chunk of 64
    // or 128 bytes written one chunk too far would show.
    static std::vector<BYTE> Pattern(std::size_t n)
    {
        std::vector<BYTE> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<BYTE>(i * 7 + 3);
        return v;
    }

    // Declared before the board so that it is destroyed after it; the board keeps a plain pointer
    // to it.
    std::unique_ptr<NorFlash> m_nor;
    std::unique_ptr<board::Board> m_board;
};

TEST_F(RawFlash, FamilyFollowsTheIdentifier)
{
    struct Case
    {
        std::uint16_t id;
        int family;
    };
    for (const Case c : {Case{0x880C, 1}, Case{0x880F, 1}, Case{0x8814, 2}, Case{0x8801, 3},
                         Case{0x8803, 3}, Case{0x8807, 4}, Case{0x0016, 5}, Case{0x0018, 5}})
    {
        Fit(NorFlash::StatusRegisterModel(c.id));
        CRawFlashInterface f;
        EXPECT_TRUE(f.Identify(Va(0), 0)) << std::hex << c.id;
        EXPECT_EQ(f.GetFamily(), c.family) << std::hex << c.id;
        EXPECT_EQ(f.GetChipID(), c.id);
    }
    // Not in the table: the unlock-sequence answer decides.
    NorFlash::Model unknown = NorFlash::StatusRegisterModel(0x8810);
    unknown.manufacturer = 0x0020;
    Fit(unknown);
    CRawFlashInterface f;
    EXPECT_FALSE(f.Identify(Va(0), 0));
    EXPECT_EQ(f.GetFamily(), 0);
    // Without a known family there is no block size to erase with, so the call is refused.
    EXPECT_FALSE(f.Erase(Va(0), 4));
    Fit(NorFlash::UnlockSequenceModel());
    EXPECT_TRUE(f.Identify(Va(0x01000000), 0));
    EXPECT_EQ(f.GetFamily(), 6);
    EXPECT_EQ(f.GetChipID(), 0x0089u);
}

TEST_F(RawFlash, AnAddressOutsideTheFlashIsNotTouched)
{
    Fit(NorFlash::Model{});
    CRawFlashInterface f;
    // Identifying writes commands to the chip. At this address they would reach a device register,
    // so the range check has to come before the first write.
    EXPECT_FALSE(f.Identify(PhysToVirt(0x04000000, false), 0)); // beeper register
    EXPECT_EQ(m_board->GetFpga().BeepLed(), 0u);
    ASSERT_TRUE(f.Identify(Va(0x01F00000), 0));
    // A range past the end of the flash.
    EXPECT_FALSE(f.Erase(Va(0x01FC0000), 0x80000));
}

TEST_F(RawFlash, EraseCountsBlocksByFamily)
{
    struct Case
    {
        NorFlash::Model model;
        DWORD phys, length;
        unsigned erases; // both chips
    };
    // Large blocks span 0x40000 bytes over both chips, and one byte more costs a second block.
    // Model 0x880D has small blocks of 0x10000 at the bottom: the first 0x40000 take four of them
    // per chip, and 0x50000 adds one large block, making 5 x 2 = 10.
    const Case cases[] = {
        {NorFlash::StatusRegisterModel(0x8802), 0x40000, 0x40000, 2},
        {NorFlash::StatusRegisterModel(0x8802), 0x40000, 0x40001, 4},
        {NorFlash::StatusRegisterModel(0x880D), 0x0, 0x40000, 8},
        {NorFlash::StatusRegisterModel(0x880D), 0x0, 0x50000, 10},
        {NorFlash::StatusRegisterModel(0x0017), 0x1000000, 0xC0000, 6},
        {NorFlash::UnlockSequenceModel(), 0x1FC0000, 0x40000, 2}, // the last block
    };
    for (const Case& c : cases)
    {
        NorFlash& nor = Fit(c.model);
        // Writes a zero into each 4 KB step so the erase has something to remove. For length
        // 0x40001 this includes 0x80000, the word checked at the end, which lies in the second
        // block.
        for (DWORD a = c.phys; a < c.phys + c.length; a += 0x1000)
            nor.SetWord(a, 0);
        CRawFlashInterface f;
        ASSERT_TRUE(f.Identify(Va(c.phys), 0));
        EXPECT_TRUE(f.Erase(Va(c.phys), c.length)) << f.GetFamily();
        EXPECT_EQ(nor.Erases(), c.erases) << f.GetFamily() << " " << std::hex << c.phys;
        EXPECT_EQ(nor.Word(c.phys + c.length - 1), 0xFFFFFFFFu);
    }
}

TEST_F(RawFlash, ProgramChunksByWriteBuffer)
{
    struct Case
    {
        NorFlash::Model model;
        DWORD length;
        unsigned programs; // both chips
    };
    // A last, partly filled chunk counts as a full program operation: 1001 bytes in chunks of 128
    // are 7 x 128 + 105, which makes 8 per chip.
    const Case cases[] = {
        {NorFlash::StatusRegisterModel(0x0016), 1000, 2 * 16}, // 15 x 64 + 40
        {NorFlash::StatusRegisterModel(0x8805), 1000, 2 * 8},  // 7 x 128 + 104
        {NorFlash::StatusRegisterModel(0x8813), 1001, 2 * 8},
        {NorFlash::UnlockSequenceModel(), 5000, 2 * 3},
    };
    for (const Case& c : cases)
    {
        NorFlash& nor = Fit(c.model);
        const std::vector<BYTE> data = Pattern(c.length);
        CRawFlashInterface f;
        ASSERT_TRUE(f.Identify(Va(0x01F50000), 0));
        EXPECT_TRUE(f.Program(Va(0x01F50000), data.data(), c.length)) << f.GetFamily();
        EXPECT_EQ(nor.Programs(), c.programs) << f.GetFamily();
        // Three more bytes than were written. For 1001 bytes they complete the last 32-bit word,
        // so they show whether the padding of an odd end was 0xFF.
        std::vector<BYTE> back(c.length + 3);
        ASSERT_TRUE(f.Read(back.data(), Va(0x01F50000), c.length + 3));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
        // Bytes after the end stay erased.
        EXPECT_EQ(back[c.length], 0xFF);
        EXPECT_EQ(back[c.length + 2], 0xFF);
    }
}

TEST_F(RawFlash, AWordThatReadsBackDifferentlyFailsTheProgram)
{
    for (const NorFlash::Model& m :
         {NorFlash::StatusRegisterModel(0x8802), NorFlash::UnlockSequenceModel()})
    {
        NorFlash& nor = Fit(m);
        // The data is all zeros, so each bit has to go from the erased 1 to 0, and the one that
        // cannot is found when the word is read back.
        nor.SetStuckBits(0x40000 + 0x200, 0x00000100);
        const std::vector<BYTE> data(0x1000, 0);
        CRawFlashInterface f;
        ASSERT_TRUE(f.Identify(Va(0x40000), 0));
        EXPECT_FALSE(f.Program(Va(0x40000), data.data(), 0x1000));
    }
    // Family 6 sounded its error beep.
    EXPECT_GE(m_board->GetFpga().BeepsStarted(), 1u);
    EXPECT_FALSE(m_board->GetFpga().BeeperOn());
}

TEST_F(RawFlash, AChipThatNeverFinishesFailsTheErase)
{
    NorFlash& nor = Fit(NorFlash::StatusRegisterModel(0x8802));
    CRawFlashInterface f;
    ASSERT_TRUE(f.Identify(Va(0x40000), 0));
    // Set after Identify, so the family is known and the failure belongs to Program.
    nor.SetHang(1, true);
    // Has to exist before the call to catch the message printed on failure.
    platform::debug::Capture debug;
    const std::vector<BYTE> data(16, 0);
    EXPECT_FALSE(f.Program(Va(0x40000), data.data(), 16));
    EXPECT_TRUE(debug.Contains(L"FlashErase Failed"));
}

TEST_F(RawFlash, ReadCopiesAnyAlignment)
{
    NorFlash& nor = Fit(NorFlash::Model{});
    nor.SetWord(0x100, 0x44332211);
    nor.SetWord(0x104, 0x88776655);
    CRawFlashInterface f;
    BYTE out[5] = {};
    EXPECT_TRUE(f.Read(out, Va(0x101), 5));
    // The words are stored with the low byte first, so 0x100 holds 11 22 33 44. Reading from 0x101
    // skips the 11 and crosses into the next word.
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_FALSE(f.Read(nullptr, Va(0x100), 4));
}

} // namespace
