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

// Replaces the value of the first line with the key in a file's text.
void SetValue(std::string& text, const std::string& key, const std::string& value)
{
    const std::size_t at = text.find(key + ":\t");
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t from = at + key.size() + 2;
    text.replace(from, text.find('\r', from) - from, value);
}

// The channel's detector-data file (the slot its head was given).
fs::path DetectorFile(const fs::path& folder, int channel)
{
    for (const auto& e : fs::directory_iterator(folder / "Flash"))
        if (e.path().filename().string().rfind("DetData" + std::to_string(channel) + "-", 0) == 0)
            return e.path();
    return {};
}

double Number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() ? v : NAN;
}

// A reading of about the 1 mW that falls on channel A's head (read at the head's own
// wavelength, not the light's): no 0, no negative, no over-range.
void ExpectAboutOneMilliwatt(const std::string& reading)
{
    const double v = Number(reading);
    EXPECT_GT(v, 5e-4) << reading;
    EXPECT_LT(v, 5e-3) << reading;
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
        ASSERT_NO_FATAL_FAILURE(s.WaitForReadings(true, true));
        Host& com2 = *s.com2;
        for (const auto& [channel, part] :
             {std::pair{"PM:CHAN 1", ":GENERAL;P4242;"}, std::pair{"PM:CHAN 2", ":GENERAL;P4343;"}})
        {
            com2.Send(std::string(channel) + "\r");
            const std::string eeprom = com2.Query("PM:CAL:EE_READ?");
            EXPECT_EQ(eeprom.rfind(part, 0), 0u) << eeprom;
            EXPECT_EQ(com2.Query("PM:CAL:RAM_READ?"), eeprom) << channel;
        }
        ExpectAboutOneMilliwatt(com2.Query("PM:CHAN 1;PM:P?"));
        EXPECT_EQ(com2.Query("ERR?"), "0");
    }
    const std::string bin1 = ReadFile(folder.Path() / kBin1);
    EXPECT_NE(bin1.find("Analog Channels:\t2\r\n"), std::string::npos) << bin1;
    EXPECT_NE(bin1.find("[ANALOG BOARD - A]\r\nPart Number:\t4242\r\n"), std::string::npos) << bin1;
    EXPECT_NE(bin1.find("[ANALOG BOARD - B]\r\nPart Number:\t4343\r\n"), std::string::npos) << bin1;
}
// Values in the bin and the detector-data files that their set commands would refuse
// come back as the settings' defaults, and the debug output names each one.
TEST(RestoredValuesTest, ValuesTheirCommandsRefuseFallBackToTheirDefaults)
{
    TempFolder folder;
    std::string satLevel, range;
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        satLevel = s.com2->Query("PM:SATLEVEL?");
        range = s.com2->Query("PM:CHAN 2;PM:RAN?");
        EXPECT_EQ(s.com2->Query("PM:CHAN 1;*SAV 1;ERR?"), "0");
        EXPECT_TRUE(s.app.Stop());
    }
    struct Edit
    {
        fs::path file;
        const char* key;
        const char* value;
    };
    const Edit edits[] = {
        {folder.Path() / kBin1, "Instrument Address", "9999"},
        {folder.Path() / kBin1, "Beeper Enabled", "7"},
        {folder.Path() / kBin1, "Echo Enabled", "-1"},
        {DetectorFile(folder.Path(), 0), "Measurement Mode", "99"},
        {DetectorFile(folder.Path(), 0), "Sat Level", "0.000000E+00"},
        {DetectorFile(folder.Path(), 1), "Measurement Mode", "-1"},
        {DetectorFile(folder.Path(), 1), "Measurement Range", "9"},
    };
    for (const Edit& e : edits)
    {
        ASSERT_FALSE(e.file.empty()) << e.key;
        std::string text = ReadFile(e.file);
        ASSERT_NO_FATAL_FAILURE(SetValue(text, e.key, e.value));
        WriteFile(e.file, text);
    }
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForReadings(true, true));
        Host& com2 = *s.com2;
        const std::pair<const char*, std::string> queries[] = {
            {"ADDR?", "1"},
            {"BEEP?", "1"},
            {"ECHO?", "1"},
            {"PM:CHAN 1;PM:MODE?", "0"},
            {"PM:SATLEVEL?", satLevel},
            {"PM:CHAN 2;PM:MODE?", "0"},
            {"PM:RAN?", range},
        };
        for (const auto& [line, want] : queries)
            EXPECT_EQ(com2.Query(line), want) << line;
        std::istringstream pws(com2.Query("PM:PWS?"));
        std::string lmvA;
        pws >> lmvA;
        ExpectAboutOneMilliwatt(lmvA);
        ExpectAboutOneMilliwatt(com2.Query("PM:CHAN 1;PM:P?"));
        EXPECT_EQ(com2.Query("ERR?"), "0");
        const std::string log = s.app.Log();
        for (const Edit& e : edits)
            EXPECT_NE(log.find(std::string(e.key) + " " + e.value), std::string::npos)
                << e.key << "\n"
                << log;
    }
}
} // namespace
} // namespace e2e
