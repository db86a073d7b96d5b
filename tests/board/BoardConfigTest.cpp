/*
 * Checks how a JSON text becomes a BoardConfig, and which texts are refused. Good texts are parsed
 * and compared field by field, with defaults standing in for absent keys. Bad ones must throw
 * ConfigError with a message that leads to the fault. The last tests go through LoadBoardConfig,
 * which takes a path instead of a text.
 */
#include "board/BoardConfig.h"

#include <gtest/gtest.h>

#include <string>

using board::ConfigError;
using board::ParseBoardConfig;

TEST(BoardConfig, DefaultsWhenKeysAreAbsent)
{
    const board::BoardConfig c = ParseBoardConfig("{}");
    EXPECT_EQ(c.analogBoards, 2);
    EXPECT_EQ(c.fpgaVersion, 0x1Au);
    EXPECT_FALSE(c.channels[0].head.has_value());
    EXPECT_FALSE(c.channels[1].attenuator);
    EXPECT_EQ(c.channels[1].light.power, 0.0);
}

TEST(BoardConfig, ReadsChannelsAndKeepsTheHeadDescription)
{
    // An unknown key is passed over, and a null head counts as no head. The version 63 is the
    // largest accepted, since 64 is refused below.
    const board::BoardConfig c = ParseBoardConfig(R"({
        "analogBoards": 1, "fpgaVersion": 63, "someLaterKey": [1, 2],
        "channels": [
          {"head": {"family": 3, "model": "X\u00b5"}, "attenuator": true,
           "light": {"power": 2.5e-3, "wavelength": 532, "frequency": 10}},
          {"head": null}
        ]})");
    EXPECT_EQ(c.analogBoards, 1);
    EXPECT_EQ(c.fpgaVersion, 63u);
    ASSERT_TRUE(c.channels[0].head.has_value());
    EXPECT_EQ(c.channels[0].head->Find("family")->AsNumber(), 3.0);
    // The JSON escape for U+00B5 comes out as UTF-8, hence two bytes.
    EXPECT_EQ(c.channels[0].head->Find("model")->AsString(), "X\xC2\xB5");
    EXPECT_TRUE(c.channels[0].attenuator);
    EXPECT_DOUBLE_EQ(c.channels[0].light.power, 2.5e-3);
    EXPECT_DOUBLE_EQ(c.channels[0].light.wavelength, 532.0);
    EXPECT_DOUBLE_EQ(c.channels[0].light.frequency, 10.0);
    EXPECT_FALSE(c.channels[1].head.has_value());
}

TEST(BoardConfig, RefusesBadTextsWithTheKeyAtFault)
{
    const struct
    {
        const char* text;
        // A piece of text that the error message must contain: a line number, a key's path such as
        // channels[0].head, or a word for the fault.
        const char* mention;
    } cases[] = {
        {"", "line 1"},
        {"[]", "object"},
        {R"({"analogBoards": 3})", "analogBoards"},
        {R"({"analogBoards": 1.5})", "analogBoards"},
        {R"({"analogBoards": "2"})", "analogBoards"},
        {R"({"fpgaVersion": 64})", "fpgaVersion"},
        {R"({"channels": {}})", "channels"},
        {R"({"channels": [{}, {}, {}]})", "channels"},
        {R"({"channels": [{"head": 1}]})", "channels[0].head"},
        {R"({"channels": [{}, {"attenuator": 1}]})", "channels[1].attenuator"},
        {R"({"channels": [{"light": {"power": -1}}]})", "channels[0].light.power"},
        {R"({"a": 1,})", "line 1"},
        {"{\"a\": 1,\n \"a\": 2}", "duplicate"},
        {R"({"a": "\ud800"})", "surrogate"},
        {R"({"a": 1} x)", "after"},
        {R"({"a": 01x})", "line 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            ParseBoardConfig(c.text);
            // Reached only when the parser did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        }
        catch (const ConfigError& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
        }
    }
}

TEST(BoardConfig, RefusesDeepNestingWithoutOverflowingTheStack)
{
    // Each bracket opens another level, so a parser that recursed without a depth limit would use
    // up the stack before it reached the missing end.
    const std::string deep(100000, '[');
    EXPECT_THROW(ParseBoardConfig(deep), ConfigError);
}

TEST(BoardConfig, TheShippedConfigurationHasTwoBoardsAndTwoHeads)
{
    const board::BoardConfig c =
        board::LoadBoardConfig(std::string(ZE_TEST_SOURCE_DIR) + "/../data/board.json");
    EXPECT_EQ(c.analogBoards, 2);
    EXPECT_TRUE(c.channels[0].head.has_value());
    EXPECT_TRUE(c.channels[1].head.has_value());
}

TEST(BoardConfig, MissingFileIsAnError)
{
    EXPECT_THROW(board::LoadBoardConfig("/nonexistent/board.json"), ConfigError);
}
