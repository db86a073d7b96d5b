/*
 * Writes small identity files under a temporary data root and checks the channel count read from
 * them: 1 when "19" stands in a Model line that ends in a carriage return, otherwise 2.
 */
#include "platform/fs/FileSystem.h"
#include "ui/shell/IdentityFile.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <gtest/gtest.h>

TEST(IdentityFile, ModelLineDecidesTheChannelCount)
{
    // The process id keeps test programs running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("ze_identity_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Flash");
    platform::fs::SetDataRoot(dir);
    struct Case
    {
        const char* text; // null: no file
        int want;
    } cases[] = {
        {nullptr, 2},
        {"[SYSTEM]\r\nModel:\tQ 6174-19\r\nEnd of File\r\n", 1},
        {"Model:\tQ 6174-C\r\nSerial:\tP1019\r\n", 2}, // "19" only after the line
        {"Model:\tQ 6174-19", 2},                      // no carriage return after it
        {"Serial:\tP1001\r\n", 2},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove(dir / "Flash" / "UsrCfg0.txt");
        if (c.text) std::ofstream(dir / "Flash" / "UsrCfg0.txt", std::ios::binary) << c.text;
        EXPECT_EQ(AnalogChannelsFromIdentityFile(), c.want) << (c.text ? c.text : "(none)");
    }
    // Only the first 8191 bytes are searched.
    std::string big(8191 - 8, 'x');
    // The 8183 filler bytes and the eight of "Model:19" make exactly 8191. The carriage return
    // falls just outside, so the line counts as unfinished and the answer is 2.
    std::ofstream(dir / "Flash" / "UsrCfg0.txt", std::ios::binary) << big << "Model:19\r\n";
    EXPECT_EQ(AnalogChannelsFromIdentityFile(), 2);
    std::filesystem::remove_all(dir);
}
