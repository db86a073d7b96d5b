// Heads authored as descriptions, served by the simulated board's head EEPROM and
// read by the record over the simulated I2C bus.
#include "HeadRecords.h"
#include "board/Board.h"
#include "board/HeadImage.h"
#include "instrument/DetectorData.h"
#include "instrument/I2CInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
class HeadOverI2C : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        board.Attach();
        // The bus comes up with the expanders, as housekeeping brings it up.
        CI2CInterface::GetInstance()->ResetExpanders(0);
        CI2CInterface::GetInstance()->ResetExpanders(1);
        root = std::filesystem::temp_directory_path() / ("det-i2c-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
        ForgetHeadRecords(); // a head an earlier run read would not be read or saved again
    }
    void TearDown() override
    {
        board.Detach();
        std::filesystem::remove_all(root);
    }

    board::Board board;
    std::filesystem::path root;
};

TEST_F(HeadOverI2C, EveryDefaultFamilyIsIdentifiedAndVerified)
{
    for (int family = 1; family <= 5; ++family)
    {
        board::HeadDescription h = board::DefaultHead(family);
        // A fresh serial number prevents a match with a record left by another test, which would
        // skip the read under test.
        h.serial = "I2C" + std::to_string(family);
        // Odd families go to channel 1 and even ones to channel 0, so both channels are exercised.
        const BYTE ch = static_cast<BYTE>(family % 2);
        board.PlugHead(ch, board::BuildHeadImage(h));
        CDetectorData* r = CDetectorData::ReadHeader(ch);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->IsValid()) << family;
        EXPECT_EQ(r->GetFamily(), family);
        EXPECT_EQ(r->GetModel(), CString(h.model.c_str()));
        EXPECT_EQ(r->GetSerNumber(), CString(h.serial.c_str()));
        EXPECT_EQ(r->GetNumPoints(), h.table.size());
        // The compact code keeps 12 bits of mantissa, hence the tolerance of one part in 4096.
        EXPECT_NEAR(r->GetResponsivity(static_cast<short>(h.table[1].wavelength), FALSE),
                    h.table[1].responsivity, h.table[1].responsivity / 4096);
        EXPECT_TRUE(std::filesystem::exists(
            root / "Flash" /
            ("DetData" + std::to_string(ch) + "-" + std::to_string(r->GetSlot()) + ".txt")));
        // Plugged in again: the same record, without reading the image again.
        EXPECT_EQ(CDetectorData::ReadHeader(ch), r);
    }
}

TEST_F(HeadOverI2C, CorruptImageIsNotTrusted)
{
    board::HeadDescription h = board::DefaultHead(2);
    h.serial = "I2CBAD";
    auto img = board::BuildHeadImage(h);
    // One flipped bit is enough to break the checksum.
    img[1030] ^= 0x40;
    board.PlugHead(0, img);
    CDetectorData* r = CDetectorData::ReadHeader(0);
    // A failed image still yields a record; callers have to ask IsValid and cannot rely on a null
    // pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsValid());
    EXPECT_EQ(r->GetFamily(), 0);
}
} // namespace
