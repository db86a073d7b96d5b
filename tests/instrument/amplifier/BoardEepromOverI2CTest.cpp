// The analog-board record against the simulated board's EEPROM over the I2C bus.
#include "board/Board.h"
#include "instrument/AmplifierData.h"
#include "instrument/I2CInterface.h"
#include "platform/kernel/Clock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Stops at the first NUL or erased cell (0xFF), so whatever fills the cells after the text does
// not enter the comparison.
std::string Text(const std::vector<std::uint8_t>& mem)
{
    std::string t;
    for (auto c : mem)
    {
        if (c == 0 || c == 0xFF) break;
        t += static_cast<char>(c);
    }
    return t;
}

class BoardEepromOverI2C : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        board.Attach();
        // The bus comes up with the expanders, as housekeeping brings it up.
        CI2CInterface::GetInstance()->ResetExpanders(0);
        CI2CInterface::GetInstance()->ResetExpanders(1);
    }
    void TearDown() override { board.Detach(); }
    board::Board board;
};

TEST_F(BoardEepromOverI2C, BlankEepromIsProgrammedWithTheDefaultText)
{
    ASSERT_NE(board.Analog(1), nullptr);
    // Constructing the record is the only action here: it finds the EEPROM blank, takes the
    // default values and leaves their text in the EEPROM, which the last check compares cell by
    // cell.
    CAmplifierData a(1, TRUE);
    EXPECT_EQ(a.GetPartNumber(), CString(L"90015912"));
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(3), 7.629511e-05);
    EXPECT_DOUBLE_EQ(a.GetCurrAmpOffset(7), -2.5e-02);
    EXPECT_EQ(Text(board.Analog(1)->Eeprom().Contents()), a.GetEEPROMText().ToUtf8());
}

TEST_F(BoardEepromOverI2C, FactoryTextIsReadAndKept)
{
    // J10 is the tenth COMMON entry and comes back below as input offset (1, 2) with the value 10.
    const std::string factory =
        ":GENERAL;P111;R2;S333;D01FEB2021:COMMON;A1;B2;C3;D4;E5;F6;G7;H8;I9;J10"
        ":VOLTAGE;A1.5e-07:CURRENT;A2.5e-13:PULSE;A2.2";
    board.Analog(0)->Eeprom().SetContents(
        std::vector<std::uint8_t>(factory.begin(), factory.end()));
    CAmplifierData a(0, TRUE);
    EXPECT_EQ(a.GetPartNumber(), CString(L"111"));
    EXPECT_EQ(a.GetInputOffset(1, 2), 10);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(0), 1.5e-7);
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 2.2);
    EXPECT_EQ(Text(board.Analog(0)->Eeprom().Contents()), factory);
}

TEST_F(BoardEepromOverI2C, FailedBusDoesNotOverwriteTheCalibration)
{
    const std::string factory = ":GENERAL;P111;R2;S333;D01FEB2021:COMMON;A1";
    board.Analog(0)->Eeprom().SetContents(
        std::vector<std::uint8_t>(factory.begin(), factory.end()));
    // The bus fails only while the record is constructed. A failed read must not pass for a blank
    // EEPROM, because a blank one is programmed with the default text and the factory calibration
    // would be lost.
    board.FailBus(0, true);
    CAmplifierData a(0, TRUE);
    board.FailBus(0, false);
    EXPECT_EQ(Text(board.Analog(0)->Eeprom().Contents()), factory);
}
} // namespace
