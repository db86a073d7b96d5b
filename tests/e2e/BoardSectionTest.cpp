// A damaged board section of bin 1 costs no calibration: its lines are read by
// position, and a section that cannot be read whole gives way to the board's EEPROM.
#include "e2e/Instrument.h"

namespace e2e
{
namespace
{
const char* kBin1 = "Flash/UsrCfg1.txt";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text without its lines from the first one that starts with key up to the
// "End of File" line.
std::string CutBefore(const std::string& text, const std::string& key)
{
    const std::size_t from = text.rfind("\r\n" + key);
    const std::size_t end = text.find("End of File\r\n");
    if (from == std::string::npos || end == std::string::npos) return text;
    return text.substr(0, from + 2) + text.substr(end);
}

TEST(BoardSectionTest, DamagedSectionKeepsTheBoardsCalibration)
{
    TempFolder folder;
    const fs::path bin1 = folder.Path() / kBin1;
    std::string pristine, calA, calB;
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        calA = s.com2->Query("PM:CAL:RAM_READ?");
        calB = s.com2->Query("PM:CHAN 2;PM:CAL:RAM_READ?");
        ASSERT_NE(calA.find(":CURRENT;"), std::string::npos) << calA;
        EXPECT_TRUE(s.app.Stop());
        pristine = ReadFile(bin1);
    }
    const std::string gain6 = "Curr. Amp. Gain 6:\t7.629511e-08\r\n";
    ASSERT_NE(pristine.find(gain6), std::string::npos) << pristine;
    const std::string sectionB = pristine.substr(pristine.find("[ANALOG BOARD - B]"));
    ASSERT_NE(sectionB.find(gain6), std::string::npos);

    const struct
    {
        const char* name;
        std::string bin;
        bool fallsBack; // to the EEPROM, with a debug line
    } cases[] = {
        {"damaged key", Replaced(pristine, "Curr. Amp. Gain 6:", "Cu=r. Amp. Gain 6:"), false},
        {"value that does not parse", Replaced(pristine, gain6, "Curr. Amp. Gain 6:\t7.6x-08\r\n"),
         true},
        {"truncated last section", CutBefore(pristine, "Curr. Amp. Gain 7:"), true},
        {"line without its tab", Replaced(pristine, "Pls. Cal. Gain:\t", "Pls. Cal. Gain: "), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(bin1, c.bin);
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        EXPECT_EQ(s.com2->Query("PM:CHAN 1;PM:CAL:RAM_READ?"), calA);
        EXPECT_EQ(s.com2->Query("PM:CHAN 2;PM:CAL:RAM_READ?"), calB);
        EXPECT_EQ(s.app.Log().find("calibration from its EEPROM") != std::string::npos,
                  c.fallsBack)
            << s.app.Log();
        // The periodic save after a change writes the board's gain, never a 0.
        s.com2->Send("PM:CHAN 1;PM:CORR 4,0,1\r");
        EXPECT_TRUE(WaitForText(bin1, "Multiplier1-0:\t4.000000E+00\r\n", 20s)) << ReadFile(bin1);
        const std::string saved = ReadFile(bin1);
        EXPECT_NE(saved.find(gain6), std::string::npos) << saved;
        EXPECT_NE(saved.substr(saved.find("[ANALOG BOARD - B]")).find(gain6), std::string::npos)
            << saved;
        EXPECT_EQ(s.com2->Query("ERR?"), "0");
        EXPECT_TRUE(s.app.Stop());
    }
}
} // namespace
} // namespace e2e
