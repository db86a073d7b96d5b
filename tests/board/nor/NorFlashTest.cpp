/*
 * Drives the flash model through the command writes and status reads that a flash driver would
 * use, and checks the content left behind. Two 16-bit chips sit side by side on a 32-bit bus, so
 * commands and status bits appear once in each half of a word. The helpers leave the flash showing
 * status, and a test writes 0xFF before it reads the array through the bus again. One test uses
 * the other command set, with unlock cycles and toggling status, and the last one covers the
 * backing file.
 */
#include "board/NorFlash.h"

#include "platform/kernel/Clock.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using board::NorFlash;

namespace
{
// Puts a command in both halves of the bus word: Both(0x20) is 0x00200020.
constexpr std::uint32_t Both(std::uint32_t cmd)
{
    return cmd | (cmd << 16);
}

// Runs on the simulated clock, and goes back to the real one after each test so that others are
// not affected.
class NorFlashTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::clock::SetSimulated(true); }
    void TearDown() override { platform::clock::SetSimulated(false); }

    static void W(NorFlash& f, std::uint32_t a, std::uint32_t v) { f.Write(a, v, 4); }
    static std::uint32_t R(NorFlash& f, std::uint32_t a) { return f.Read(a, 4); }
    // Status of both chips once ready.
    static std::uint32_t WaitReady(NorFlash& f, std::uint32_t a)
    {
        // The bound turns a chip that never gets ready into a failure instead of a hang.
        for (int i = 0; i < 1000000; ++i)
        {
            const std::uint32_t s = R(f, a);
            // Bit 7 of each half is that chip's ready bit; both must be set.
            if ((s & 0x00800080) == 0x00800080) return s;
        }
        ADD_FAILURE() << "never ready";
        return 0;
    }
    static std::uint32_t Erase(NorFlash& f, std::uint32_t a)
    {
        W(f, a, Both(0x20));
        W(f, a, Both(0xD0));
        return WaitReady(f, a);
    }
    static void Unlock(NorFlash& f, std::uint32_t a)
    {
        W(f, a, Both(0x60));
        W(f, a, Both(0xD0));
    }
    // The count is sent as words minus one, so two words send 1 and an empty list is not allowed.
    // Returns the final status for the caller to mask.
    static std::uint32_t Program(NorFlash& f, std::uint32_t a,
                                 const std::vector<std::uint32_t>& words)
    {
        W(f, a, Both(0xE8));
        W(f, a, Both(static_cast<std::uint32_t>(words.size() - 1)));
        for (std::size_t i = 0; i < words.size(); ++i)
            W(f, a + 4 * static_cast<std::uint32_t>(i), words[i]);
        W(f, a, Both(0xD0));
        return WaitReady(f, a);
    }
};

TEST_F(NorFlashTest, IdentifierOfBothChipsThenArray)
{
    NorFlash f(NorFlash::StatusRegisterModel(0x8814));
    W(f, 0x40000, Both(0x90));
    EXPECT_EQ(R(f, 0x40000), 0x00890089u);
    EXPECT_EQ(R(f, 0x40004), 0x88148814u);
    EXPECT_EQ(R(f, 0x40008), 0x00010001u); // locked at power-up
    W(f, 0x40000, Both(0xFF));
    EXPECT_EQ(R(f, 0x40004), 0xFFFFFFFFu);
}

TEST_F(NorFlashTest, LockedBlockRefusesEraseAndProgramUntilUnlocked)
{
    NorFlash f;
    f.SetWord(0x80000, 0x12345678);
    // Bit 5 is the erase error and bit 1 the lock error, expected from both chips.
    EXPECT_EQ(Erase(f, 0x80000) & 0x00220022, 0x00220022u); // erase error, locked
    // Error bits stay set until 0x50 clears them, so without this the next status would still show
    // the erase error.
    W(f, 0x80000, Both(0x50));
    // Here bit 4, the program error, comes with the lock bit.
    EXPECT_EQ(Program(f, 0x80010, {0}) & 0x00120012, 0x00120012u);
    W(f, 0x80000, Both(0xFF));
    EXPECT_EQ(R(f, 0x80000), 0x12345678u);
    EXPECT_EQ(R(f, 0x80010), 0xFFFFFFFFu);

    W(f, 0x80000, Both(0x50));
    Unlock(f, 0x80000);
    EXPECT_FALSE(f.Locked(0, 0x80000));
    EXPECT_TRUE(f.Locked(0, 0xC0000)); // only that block
    EXPECT_EQ(Erase(f, 0x80000) & 0x00300030, 0u);
    W(f, 0x80000, Both(0xFF));
    EXPECT_EQ(R(f, 0x80000), 0xFFFFFFFFu);
}

TEST_F(NorFlashTest, ProgrammingOnlyClearsBitsAndTakesTime)
{
    NorFlash f;
    Unlock(f, 0);
    const std::uint64_t t0 = platform::clock::NowUs();
    EXPECT_EQ(Program(f, 0x100, {0xF0F0FFFF, 0x11111111}) & 0x00300030, 0u);
    EXPECT_GE(platform::clock::NowUs() - t0, f.GetModel().bufferProgramUs);
    EXPECT_EQ(Program(f, 0x100, {0x0F0F0FFF}) & 0x00300030, 0u);
    W(f, 0, Both(0xFF));
    // Programming can turn ones into zeros but not back: 0xF0F0FFFF and 0x0F0F0FFF leave
    // 0x00000FFF.
    EXPECT_EQ(R(f, 0x100), 0x00000FFFu);
    EXPECT_EQ(R(f, 0x104), 0x11111111u);
    // Two program calls, each carried out by two chips.
    EXPECT_EQ(f.Programs(), 4u);
}

TEST_F(NorFlashTest, BufferLargerThanTheChipTakesIsASequenceError)
{
    NorFlash f(NorFlash::StatusRegisterModel(0x0017)); // 64-byte buffer
    W(f, 0, Both(0x60));
    W(f, 0, Both(0xD0)); // every block
    EXPECT_FALSE(f.Locked(1, 0x1F00000));
    W(f, 0, Both(0xE8));
    // Sixteen words fill the 64 bytes, so this count is one word too many. Program and erase error
    // together report the wrong sequence.
    W(f, 0, Both(16)); // 17 words
    EXPECT_EQ(R(f, 0) & 0x00300030, 0x00300030u);
}

TEST_F(NorFlashTest, ParameterBlocksEraseSixtyFourKilobytes)
{
    NorFlash f(NorFlash::StatusRegisterModel(0x880C));
    f.SetWord(0x0, 0);
    // The first word of the next 64 KB block, which must survive the erase of block 0.
    f.SetWord(0x10000, 0);
    Unlock(f, 0);
    Erase(f, 0);
    EXPECT_EQ(f.Word(0), 0xFFFFFFFFu);
    EXPECT_EQ(f.Word(0x10000), 0u);
}

TEST_F(NorFlashTest, UnlockSequenceIdentifiesErasesAndProgramsWithToggle)
{
    NorFlash f(NorFlash::UnlockSequenceModel());
    // The unlock cycles go to chip addresses 0x555 and 0x2AA, times 4 because one step on the
    // chips is four bytes on the bus.
    auto cycles = [&]
    {
        W(f, 4 * 0x555, Both(0xAA));
        W(f, 4 * 0x2AA, Both(0x55));
    };
    cycles();
    W(f, 4 * 0x555, Both(0x90));
    EXPECT_EQ(R(f, 0) & 0xFFFF, 0x0089u);
    W(f, 0, Both(0xF0));

    f.SetWord(0x40000, 0);
    f.SetWord(0x80000, 0);
    cycles();
    W(f, 4 * 0x555, Both(0x80));
    // After 0x80 an erase needs the unlock cycles again. Two blocks are then named one after the
    // other and erased together.
    cycles();
    W(f, 0x40000, Both(0x30));
    W(f, 0x80000, Both(0x30));
    const std::uint32_t a = R(f, 0x40000), b = R(f, 0x40000);
    EXPECT_NE(a & 0x40, b & 0x40); // busy: toggles
    int reads = 0;
    // Bit 6 flips on each read while busy, so two equal reads mean the erase is done.
    while ((R(f, 0x40000) & 0x40) != (R(f, 0x40000) & 0x40))
        ++reads;
    EXPECT_GT(reads, 10);
    EXPECT_EQ(f.Word(0x40000), 0xFFFFFFFFu);
    EXPECT_EQ(f.Word(0x80000), 0xFFFFFFFFu);

    cycles();
    W(f, 0x40000, Both(0x25));
    // Count minus one again: 1 announces two words, and 0x29 starts the programming.
    W(f, 0x40000, Both(1));
    W(f, 0x40000, 0xAABBCCDD);
    W(f, 0x40004, 0x01020304);
    W(f, 0x40000, Both(0x29));
    while ((R(f, 0x40000) & 0x40) != (R(f, 0x40000) & 0x40))
    {
    }
    EXPECT_EQ(R(f, 0x40000), 0xAABBCCDDu);
    EXPECT_EQ(R(f, 0x40004), 0x01020304u);
}

TEST_F(NorFlashTest, BackingFileKeepsContentAndErasedChunksAreHoles)
{
    // The process id keeps runs at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ze_nor_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "board" / "nor.bin").string();
    {
        // The inner scope ends this object before the file is measured and opened again.
        NorFlash f(NorFlash::Model{}, path);
        Unlock(f, 0x1000000);
        Program(f, 0x1000000, {0x11223344});
        Unlock(f, 0x1040000);
        Program(f, 0x1040000, {0x55667788});
        Erase(f, 0x1040000);
    }
    EXPECT_EQ(std::filesystem::file_size(path), NorFlash::kSize);
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so less than 1 MiB may really be allocated although the
    // file has its full size.
    EXPECT_LT(st.st_blocks * 512, 1 << 20); // sparse
    NorFlash again(NorFlash::Model{}, path);
    EXPECT_EQ(again.Word(0x1000000), 0x11223344u);
    // Holes in a file read as zeros, yet words never programmed must come back as erased ones.
    EXPECT_EQ(again.Word(0x1000004), 0xFFFFFFFFu);
    EXPECT_EQ(again.Word(0x1040000), 0xFFFFFFFFu);
    EXPECT_EQ(again.Word(0), 0xFFFFFFFFu);
    std::filesystem::remove_all(dir);
}
} // namespace
