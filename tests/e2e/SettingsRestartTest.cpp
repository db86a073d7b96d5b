// Settings survive a power-off: saved on command or by the periodic save, restored by
// the next start on the same data folder.
#include "e2e/Instrument.h"

namespace e2e
{
namespace
{
const char* kBin0 = "Flash/UsrCfg0.txt";
const char* kBin1 = "Flash/UsrCfg1.txt";

std::string Bin(const TempFolder& folder, const char* name)
{
    return ReadFile(folder.Path() / name);
}

TEST(SettingsRestartTest, SavedBinComesBackAfterPowerOff)
{
    TempFolder folder;
    std::string bin0Before;
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        // The start-up with no bin 1 saved the defaults; the identity file was only read.
        EXPECT_NE(Bin(folder, kBin1).find("End of File\r\n"), std::string::npos);
        bin0Before = Bin(folder, kBin0);

        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        Host& com2 = *s.com2;
        // Instrument settings, and head settings that live in the heads' records.
        for (const char* line : {"BEEP 0", "DISP:BRIGHT 3", "ADDR 7", "ECHO 0", "PM:L 700",
                                 "PM:CHAN 2", "PM:CORR 2.5,0,1.5", "PM:L 1500", "DISP:CHAN 2"})
            com2.Send(std::string(line) + "\r");
        EXPECT_EQ(com2.Query("ADDR?"), "7");
        // An address from a port writes no file.
        EXPECT_EQ(Bin(folder, kBin0), bin0Before);

        // "*SAV 1" has written the bin when its line is done (the next reply follows it).
        com2.Send("*SAV 1\r");
        EXPECT_EQ(com2.Query("ERR?"), "0");
        const std::string bin1 = Bin(folder, kBin1);
        EXPECT_NE(bin1.find("Instrument Address:\t7\r\n"), std::string::npos) << bin1;
        EXPECT_NE(bin1.find("Beeper Enabled:\t0\r\n"), std::string::npos) << bin1;
        EXPECT_NE(bin1.find("Multiplier1-1:\t2.500000E+00\r\n"), std::string::npos) << bin1;
        EXPECT_EQ(Bin(folder, kBin0), bin0Before);
        EXPECT_TRUE(s.app.Stop()) << s.app.Log();
    }
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        Host& com2 = *s.com2;
        EXPECT_EQ(com2.Query("ADDR?"), "7");
        EXPECT_EQ(com2.Query("ECHO?"), "0");
        s.com1->Send("BUILD?\r");
        EXPECT_EQ(s.com1->Line(), "v1.3.4"); // no echo before it
        EXPECT_EQ(com2.Query("BEEP?"), "0");
        EXPECT_EQ(com2.Query("DISP:BRIGHT?"), "3");
        EXPECT_EQ(com2.Query("DISP:CHAN?"), "2"); // the primary channel
        // The command channel of a port is not a setting: it starts at A again.
        EXPECT_EQ(com2.Query("PM:CHAN?"), "1");
        EXPECT_EQ(com2.Query("PM:CHAN 2;PM:CORR?"), "2.500000E+00 0.000000E+00 1.500000E+00");
        EXPECT_EQ(com2.Query("PM:L?"), "1500");
        EXPECT_EQ(com2.Query("PM:CHAN 1;PM:CORR?"), "1.000000E+00 0.000000E+00 1.000000E+00");
        EXPECT_EQ(com2.Query("PM:L?"), "700");
        EXPECT_EQ(com2.Query("ERR?"), "0");
    }
}

TEST(SettingsRestartTest, DamagedChannelCountKeepsBothChannels)
{
    TempFolder folder;
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        EXPECT_EQ(s.com2->Query("PM:CORR 3,0,1;*SAV 1;ERR?"), "0");
        EXPECT_TRUE(s.app.Stop());
    }
    // The count and the primary channel damaged: values no instrument has.
    std::string bin1 = Bin(folder, kBin1);
    for (auto [key, value] : {std::pair{"Analog Channels:\t", "7"}, {"Primary Channel:\t", "9"}})
    {
        const std::size_t at = bin1.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t from = at + std::strlen(key);
        bin1.replace(from, bin1.find('\r', from) - from, value);
    }
    WriteFile(folder.Path() / kBin1, bin1);
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        EXPECT_EQ(s.com2->Query("PM:CORR?"), "3.000000E+00 0.000000E+00 1.000000E+00");
        EXPECT_EQ(s.com2->Query("DISP:CHAN?"), "1");
        EXPECT_EQ(s.com2->Query("PM:CHAN 2;PM:CHAN?;PM:DETSN?"), "2,F2001");
        EXPECT_EQ(s.com2->Query("ERR?"), "0");
    }
}

// Each head keeps its own record: a head fitted in place of another starts from its own
// data, and the first head, fitted again, finds what was set for it.
TEST(SettingsRestartTest, HeadsSwappedBetweenRunsKeepTheirOwnSettings)
{
    TempFolder folder;
    auto board = [&](const char* serial) {
        WriteFile(folder.Path() / "board.json",
                  std::string(R"({"analogBoards": 2, "channels": [{"head": {"family": 1, "serial": ")") +
                      serial + R"("}}, {"head": {"family": 2}}]})");
    };
    auto run = [&](const char* serial, const std::string& setLine, const std::string& wantWl) {
        board(serial);
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
        EXPECT_EQ(s.com2->Query("PM:DETSN?"), serial);
        EXPECT_EQ(s.com2->Query("PM:L?"), wantWl) << serial;
        if (!setLine.empty())
        {
            EXPECT_EQ(s.com2->Query(setLine + ";*SAV 1;ERR?"), "0");
        }
        EXPECT_TRUE(s.app.Stop());
    };
    run("X-1", "PM:L 900", "400");
    run("Y-2", "PM:L 1000", "400");
    run("X-1", "", "900");
}

TEST(SettingsRestartTest, PeriodicSaveKeepsAChangedSettingWithoutAnyCommand)
{
    TempFolder folder;
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        // A multiplier marks the settings changed; the save thread writes bin 1 within
        // one period of 5000 interrupts (5 s).
        s.com2->Send("PM:CORR 4,0,1\r");
        EXPECT_EQ(s.com2->Query("ERR?"), "0");
        EXPECT_TRUE(WaitForText(folder.Path() / kBin1, "Multiplier1-0:\t4.000000E+00\r\n", 20s))
            << Bin(folder, kBin1);
        EXPECT_TRUE(s.app.Stop());
    }
    {
        Session s(folder.Path());
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        EXPECT_EQ(s.com2->Query("PM:CORR?"), "4.000000E+00 0.000000E+00 1.000000E+00");
    }
}
} // namespace
} // namespace e2e
