// What the start-up restores from the data folder never takes a board's calibration
// away and never puts a value into a reading that its own command would refuse.
#include "e2e/Instrument.h"

#include <cmath>
#include <cstdlib>

namespace e2e
{
namespace
{
const char* kBin1 = "Flash/UsrCfg1.txt";

double Number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() ? v : NAN;
}

// A bin written while no analog board was fitted names no channel. Started again with
// the boards, the instrument counts them from their EEPROMs and reads their calibration,
// and its next bin holds both boards.
TEST(RestoredValuesTest, BinOfAnInstrumentWithoutBoardsCountsTheBoardsAtStartUp)
{
    TempFolder folder;
    const std::string board = ReadFile(fs::path(ZE_SOURCE_DIR) / "data" / "board.json");
    {
        // Each board's EEPROM gets a calibration of its own.
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        EXPECT_EQ(s.com2->Query("PM:CAL:PN 4242;PM:CAL:SAVE;PM:CHAN 2;PM:CAL:PN 4343;"
                                "PM:CAL:SAVE;ERR?"),
                  "0");
        EXPECT_TRUE(s.app.Stop());
    }
    fs::remove(folder.Path() / kBin1);
    WriteFile(folder.Path() / "board.json", R"({"analogBoards": 0})");
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        EXPECT_EQ(s.com2->Query("*SAV 1;ERR?"), "0");
        EXPECT_TRUE(s.app.Stop());
    }
    const std::string written = ReadFile(folder.Path() / kBin1);
    ASSERT_NE(written.find("Analog Channels:\t0\r\n"), std::string::npos) << written;
    ASSERT_EQ(written.find("[ANALOG BOARD"), std::string::npos) << written;

    WriteFile(folder.Path() / "board.json", board);
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        Host& com2 = *s.com2;
        for (const auto& [channel, part] :
             {std::pair{"PM:CHAN 1", ":GENERAL;P4242;"}, std::pair{"PM:CHAN 2", ":GENERAL;P4343;"}})
        {
            com2.Send(std::string(channel) + "\r");
            const std::string eeprom = com2.Query("PM:CAL:EE_READ?");
            EXPECT_EQ(eeprom.rfind(part, 0), 0u) << eeprom;
            EXPECT_EQ(com2.Query("PM:CAL:RAM_READ?"), eeprom) << channel;
        }
        // About the 1 mW that falls on the head (read at the head's own wavelength).
        const double power = Number(com2.Query("PM:CHAN 1;PM:P?"));
        EXPECT_GT(power, 5e-4);
        EXPECT_LT(power, 5e-3);
        EXPECT_EQ(com2.Query("ERR?"), "0");
    }
    const std::string bin1 = ReadFile(folder.Path() / kBin1);
    EXPECT_NE(bin1.find("Analog Channels:\t2\r\n"), std::string::npos) << bin1;
    EXPECT_NE(bin1.find("[ANALOG BOARD - A]\r\nPart Number:\t4242\r\n"), std::string::npos) << bin1;
    EXPECT_NE(bin1.find("[ANALOG BOARD - B]\r\nPart Number:\t4343\r\n"), std::string::npos) << bin1;
}
} // namespace
} // namespace e2e
