// The board's files in the data folder: a symbolic link planted in place of one is
// replaced by the board's own file, and what it pointed to is neither read nor written.
#include "board/BoardEeprom.h"
#include "board/NorFlash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

std::string HostText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BoardFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("ze-board-files-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "board");
        std::ofstream(dir / "outside.txt") << std::string(64, 'o');
    }
    void TearDown() override { fs::remove_all(dir); }
    void Plant(const char* name) { fs::create_symlink(dir / "outside.txt", dir / "board" / name); }
    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(HostText(dir / "outside.txt"), std::string(64, 'o'));
    }
    fs::path dir;
};
} // namespace

TEST_F(BoardFiles, NorFlashReplacesALinkedBackingFile)
{
    Plant("nor.bin");
    const std::string path = (dir / "board" / "nor.bin").string();
    {
        board::NorFlash f(board::NorFlash::Model{}, path);
        EXPECT_EQ(f.Word(0), 0xFFFFFFFFu); // not the linked file's bytes
        f.SetWord(0x1000000, 0x11223344);
    }
    ExpectOutsideUntouched();
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(path), board::NorFlash::kSize);
    board::NorFlash again(board::NorFlash::Model{}, path);
    EXPECT_EQ(again.Word(0x1000000), 0x11223344u);
}

TEST_F(BoardFiles, EepromReplacesALinkedFileAndItsTemporary)
{
    for (const char* planted : {"analog0.eeprom", "analog0.eeprom.tmp"})
    {
        SCOPED_TRACE(planted);
        TearDown();
        SetUp();
        Plant(planted);
        const std::string path = (dir / "board" / "analog0.eeprom").string();
        board::BoardEeprom e(path);
        EXPECT_EQ(e.Contents()[0], 0xFF); // not the linked file's bytes
        e.Start(false);
        for (std::uint8_t b : {0x00, 0x10, 0x5A})
            e.WriteByte(b);
        e.Stop();
        ExpectOutsideUntouched();
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(board::BoardEeprom(path).Contents()[0x10], 0x5A);
    }
}
