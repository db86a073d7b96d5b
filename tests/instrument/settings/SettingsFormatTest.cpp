/*
 * Checks the text form of the system section of a settings file in both directions. The usual path
 * fills a section with Sample, turns it into text with ComposeSystemSection, edits that text where
 * a case needs it, and reads it back with ParseSystemSection. A value sits on its own line as key,
 * tab, value and CR LF, and the reader goes by line position, so the channel count decides where
 * the lines after the channel blocks are expected. Parsed fields are optional, which keeps a line
 * that was never read apart from a value. ParseIdentity works differently and looks its lines up
 * by key.
 */
#include "instrument/FlashInterface.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace settingsfile;

namespace
{
// The values differ from those the reader falls back to (beeper 1, brightness 6, echo 1, address
// 1, prefix 5, backlight 1), so a test can tell a value that was read from a fallback. The primary
// channel is the last counted one, so channels has to be at least 1. Both channels are filled even
// for a count of 1, which lets the tests show that the second is left out.
SSystemSection Sample(int channels)
{
    SSystemSection s = SSystemSection::Defaults();
    s.model = CString("QUORVEX 6173");
    s.serialNumber = CString("S-42");
    s.beeperEnabled = 0;
    s.brightness = 3;
    s.echo = 0;
    s.address = 17;
    s.analogChannels = channels;
    s.colorScheme = 2;
    s.measView = 104;
    s.primaryChannel = channels - 1;
    for (int i = 0; i < kCustomWavelengths; ++i)
        s.customWavelength[i] = 1000u + i;
    // The third value is multiplier2, although in the text its line comes after the unit prefix
    // line, as the line test shows with 4.000000E+00 at index 23.
    s.channel[0] = {2.5f, -1.25f, 4.0f, 3};
    s.channel[0].offset1Prefix = 3;
    s.channel[1].multiplier1 = 0.5f;
    s.channel[1].offset1Scaled = 7.0f;
    s.channel[1].offset1Prefix = 6;
    s.channel[1].multiplier2 = 1e-3f;
    s.acBacklightPower = 3;
    return s;
}

// Splits on CR LF and drops the separators. A last piece without CR LF fails the test and is not
// returned. EXPECT_NE does not end the function, so the break is needed: npos + 2 would wrap round
// to 1 and the loop would scan the text again.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}
} // namespace

TEST(SettingsFormat, SystemSectionLinesInOrder)
{
    const auto lines = Lines(ComposeSystemSection(Sample(2)));
    const std::vector<std::string> head = {"[SYSTEM]",
                                           "Model:\tQUORVEX 6173",
                                           "Ser. Number:\tS-42",
                                           "Beeper Enabled:\t0",
                                           "Display Brightness:\t3",
                                           "Echo Enabled:\t0",
                                           "Instrument Address:\t17",
                                           "Analog Channels:\t2",
                                           "TEC Channels:\t0",
                                           "Color Scheme:\t2",
                                           "Meas. View:\t104",
                                           "Primary Channel:\t1",
                                           "Custom Wavelength. 0:\t1000"};
    // One header, 11 single values, 8 wavelengths, 4 lines for each of 2 channels and the
    // backlight make 29 lines. The wavelengths therefore take indexes 12 to 19, channel 0 takes 20
    // to 23 and channel 1 takes 24 to 27. ASSERT stops here on a wrong count, so the fixed indexes
    // below stay inside the vector.
    ASSERT_EQ(lines.size(), 1u + 11 + 8 + 2 * 4 + 1);
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]);
    EXPECT_EQ(lines[19], "Custom Wavelength. 7:\t1007");
    EXPECT_EQ(lines[20], "Multiplier1-0:\t2.500000E+00");
    EXPECT_EQ(lines[21], "Offset1-0:\t-1.250000E+00");
    EXPECT_EQ(lines[22], "Offset1UnitPrefixIndex 0:\t3");
    EXPECT_EQ(lines[23], "Multiplier2-0:\t4.000000E+00");
    EXPECT_EQ(lines[24], "Multiplier1-1:\t5.000000E-01");
    EXPECT_EQ(lines.back(), "AC Backlight Power:\t3");
}

TEST(SettingsFormat, OneChannelWritesOneBlock)
{
    const std::string text = ComposeSystemSection(Sample(1));
    EXPECT_NE(text.find("Multiplier2-0:"), std::string::npos);
    EXPECT_EQ(text.find("Multiplier1-1:"), std::string::npos);
}

TEST(SettingsFormat, RoundTripKeepsEveryValue)
{
    for (int channels : {1, 2})
    {
        const SSystemSection in = Sample(channels);
        // The line appended after the section stands for the rest of the file; reading has to end
        // with the backlight line and not be disturbed by what follows.
        const SSystemSection out = ParseSystemSection(ComposeSystemSection(in) + "End of File\r\n");
        EXPECT_EQ(out.model, in.model);
        EXPECT_EQ(out.serialNumber, in.serialNumber);
        EXPECT_EQ(out.beeperEnabled, in.beeperEnabled);
        EXPECT_EQ(out.brightness, in.brightness);
        EXPECT_EQ(out.echo, in.echo);
        EXPECT_EQ(out.address, in.address);
        EXPECT_EQ(out.analogChannels, in.analogChannels);
        EXPECT_EQ(out.colorScheme, in.colorScheme);
        EXPECT_EQ(out.measView, in.measView);
        EXPECT_EQ(out.primaryChannel, in.primaryChannel);
        for (int i = 0; i < kCustomWavelengths; ++i)
            EXPECT_EQ(out.customWavelength[i], in.customWavelength[i]);
        for (int c = 0; c < channels; ++c)
        {
            // Exact comparison works because the text carries seven significant digits, which is
            // enough for these values: 1e-3f is written as 1.000000E-03 and reads back as the same
            // float. A float that needs more digits could come back slightly different.
            EXPECT_EQ(out.channel[c].multiplier1, in.channel[c].multiplier1);
            EXPECT_EQ(out.channel[c].offset1Scaled, in.channel[c].offset1Scaled);
            EXPECT_EQ(out.channel[c].offset1Prefix, in.channel[c].offset1Prefix);
            EXPECT_EQ(out.channel[c].multiplier2, in.channel[c].multiplier2);
        }
        if (channels == 1)
        {
            // Sample put 0.5 into the second channel, but with a count of 1 no block is written
            // for it, so the field comes back unset and not as 0.5 or a default.
            EXPECT_FALSE(out.channel[1].multiplier1.has_value());
        }
        EXPECT_EQ(out.acBacklightPower, in.acBacklightPower);
    }
}

// The micro sign has to become the single byte B5 of the Windows code page. In UTF-8 it would be
// two bytes, C2 B5, and the search for the line would fail.
TEST(SettingsFormat, ModelInSystemCodePage)
{
    SSystemSection s = Sample(1);
    s.model = CString(L"M\u00B5-1");
    const std::string text = ComposeSystemSection(s);
    EXPECT_NE(text.find("Model:\tM\xB5-1\r\n"), std::string::npos);
    EXPECT_EQ(ParseSystemSection(text).model, CString(L"M\u00B5-1"));
}

// Both names are 14 characters long, so only the key changes. The result 0 is the written value,
// since a line that fell back would give 1.
TEST(SettingsFormat, ReadByPositionNotByKey)
{
    std::string text = ComposeSystemSection(Sample(2));
    const std::size_t at = text.find("Beeper Enabled");
    text.replace(at, 14, "Something else");
    EXPECT_EQ(ParseSystemSection(text).beeperEnabled, 0);
}

TEST(SettingsFormat, NoHeaderRestoresNothing)
{
    std::string text = ComposeSystemSection(Sample(2));
    // The header is 8 characters long and only its last letter changes. The first and the last
    // field are checked to show that nothing after an unknown header is read.
    text.replace(0, 8, "[SYSTEX]");
    const SSystemSection s = ParseSystemSection(text);
    EXPECT_FALSE(s.model.has_value());
    EXPECT_FALSE(s.acBacklightPower.has_value());
}

TEST(SettingsFormat, TruncatedSectionStopsAtTheLastWholeLine)
{
    const std::string text = ComposeSystemSection(Sample(2));
    // The key with its colon and tab is 17 characters long, so the kept text ends right before the
    // digit 1. A line without its line end is not read at all: the primary channel stays unset and
    // does not take its default of 0, while the measurement view on the line before is kept.
    const std::size_t cut = text.find("Primary Channel:\t1") + 17; // mid-value, no CR
    const SSystemSection s = ParseSystemSection(text.substr(0, cut));
    EXPECT_EQ(s.measView, 104);
    EXPECT_FALSE(s.primaryChannel.has_value());
    EXPECT_FALSE(s.customWavelength[0].has_value());
    EXPECT_FALSE(s.channel[0].multiplier1.has_value());
}

// Values the program cannot hold fall back to the line's default.
TEST(SettingsFormat, OutOfRangeValuesFallBackToTheLineDefault)
{
    // The field function picks the value to compare. An expected nullopt means the field stays
    // unset, which is a different result from a fallback such as 0.
    struct Case
    {
        const char* key;
        const char* value;
        std::function<std::optional<int>(const SSystemSection&)> field;
        std::optional<int> expected;
    };
    // The limits are tested from both sides where they matter: address 30 is kept and 31 becomes
    // 1, prefix 9 is kept and 10 becomes 5, backlight 4 is kept and 5 becomes 1. The primary
    // channel is held against the count of 2 in the sample, so 1 is kept and 2 becomes 0. The
    // count has no fallback, and "two" leaves it unset although ToInt turns such a text into 0.
    const std::vector<Case> cases = {
        // A count the program cannot hold is not applied (the instrument keeps its own);
        // 0 is an instrument without boards.
        {"Analog Channels:\t", "0", [](auto& s) { return s.analogChannels; }, 0},
        {"Analog Channels:\t", "3", [](auto& s) { return s.analogChannels; }, std::nullopt},
        {"Analog Channels:\t", "-7", [](auto& s) { return s.analogChannels; }, std::nullopt},
        {"Analog Channels:\t", "two", [](auto& s) { return s.analogChannels; }, std::nullopt},
        {"Analog Channels:\t", "2", [](auto& s) { return s.analogChannels; }, 2},
        {"Primary Channel:\t", "2", [](auto& s) { return s.primaryChannel; }, 0},
        {"Primary Channel:\t", "-1", [](auto& s) { return s.primaryChannel; }, 0},
        {"Primary Channel:\t", "1", [](auto& s) { return s.primaryChannel; }, 1},
        {"Display Brightness:\t", "8", [](auto& s) { return s.brightness; }, 6},
        {"Display Brightness:\t", "-1", [](auto& s) { return s.brightness; }, 6},
        {"Display Brightness:\t", "0", [](auto& s) { return s.brightness; }, 0},
        {"Offset1UnitPrefixIndex 0:\t", "10", [](auto& s) { return s.channel[0].offset1Prefix; },
         5},
        {"Offset1UnitPrefixIndex 0:\t", "-1", [](auto& s) { return s.channel[0].offset1Prefix; },
         5},
        {"Offset1UnitPrefixIndex 1:\t", "9", [](auto& s) { return s.channel[1].offset1Prefix; }, 9},
        {"AC Backlight Power:\t", "5", [](auto& s) { return s.acBacklightPower; }, 1},
        {"AC Backlight Power:\t", "4", [](auto& s) { return s.acBacklightPower; }, 4},
        // What the address, beeper and echo commands refuse.
        {"Instrument Address:\t", "0", [](auto& s) { return s.address; }, 1},
        {"Instrument Address:\t", "9999", [](auto& s) { return s.address; }, 1},
        {"Instrument Address:\t", "31", [](auto& s) { return s.address; }, 1},
        {"Instrument Address:\t", "30", [](auto& s) { return s.address; }, 30},
        {"Beeper Enabled:\t", "2", [](auto& s) { return s.beeperEnabled; }, 1},
        {"Beeper Enabled:\t", "0", [](auto& s) { return s.beeperEnabled; }, 0},
        {"Echo Enabled:\t", "-1", [](auto& s) { return s.echo; }, 1},
        {"Echo Enabled:\t", "0", [](auto& s) { return s.echo; }, 0},
    };
    for (const auto& c : cases)
    {
        std::string text = ComposeSystemSection(Sample(2));
        const std::size_t at = text.find(c.key) + std::string(c.key).size();
        // The keys include the tab, so the replaced range runs from the first character of the
        // value up to the CR. The new value may be longer or shorter, as with 17 and 9999, without
        // touching the line end.
        text.replace(at, text.find('\r', at) - at, c.value);
        EXPECT_EQ(c.field(ParseSystemSection(text)), c.expected) << c.key << c.value;
    }
}

// A text that is no decimal number reads as 0; one too large for a float falls back
// to the line's default instead of an infinite multiplier.
TEST(SettingsFormat, FloatsThatAreNoNumberOrTooLarge)
{
    // The largest float is about 3.4028E+38, so 3.5E+38 falls back while 1E+38 is kept. The
    // multiplier tells the two outcomes apart, 0 for no number and 1 for too large; for the offset
    // both are 0.
    struct Case
    {
        const char* text;
        float multiplier, offset;
    };
    for (const Case& c :
         {Case{"nan", 0.0f, 0.0f}, Case{"inf", 0.0f, 0.0f}, Case{"1e999", 1.0f, 0.0f},
          Case{"-1E+40", 1.0f, 0.0f}, Case{"3.5E+38", 1.0f, 0.0f}, Case{"1E+38", 1e38f, 1e38f}})
    {
        std::string text = ComposeSystemSection(Sample(1));
        for (const char* key : {"Multiplier1-0:\t", "Offset1-0:\t"})
        {
            // The position is looked up anew for each key, because the first replacement can
            // change the length of the text before the second line.
            const std::size_t at = text.find(key) + std::string(key).size();
            text.replace(at, text.find('\r', at) - at, c.text);
        }
        const SSystemSection s = ParseSystemSection(text);
        EXPECT_EQ(s.channel[0].multiplier1, c.multiplier) << c.text;
        EXPECT_EQ(s.channel[0].offset1Scaled, c.offset) << c.text;
    }
}

// Reading skips leading blanks and stops at the first character that does not fit, so "  12abc"
// gives 12 and an exponent without digits, as in "7E", is ignored. Integers beyond the range of
// int are held at its ends. Words such as nan count as no number, which the standard strtod would
// accept.
TEST(SettingsFormat, DecimalConversions)
{
    EXPECT_EQ(ToInt("  12abc"), 12);
    EXPECT_EQ(ToInt("abc"), 0);
    EXPECT_EQ(ToInt(""), 0);
    EXPECT_EQ(ToInt("-3"), -3);
    EXPECT_EQ(ToInt("+8"), 8);
    EXPECT_EQ(ToInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ToInt("-99999999999999999999"), INT_MIN);
    EXPECT_DOUBLE_EQ(ToDouble("2.500000E-03"), 2.5e-3);
    EXPECT_DOUBLE_EQ(ToDouble(" -1.5e2x"), -150.0);
    EXPECT_DOUBLE_EQ(ToDouble("7E"), 7.0);
    EXPECT_DOUBLE_EQ(ToDouble(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ToDouble("nan"), 0.0);
    EXPECT_DOUBLE_EQ(ToDouble("-"), 0.0);
}

TEST(SettingsFormat, IdentityByKey)
{
    const std::string text =
        "[SYSTEM]\r\nModel:\tX-19\r\nSer. Number:\tS7\r\nBeeper Enabled:\t1\r\n"
        "Instrument Address:\t12\r\nEnd of File\r\n";
    const SIdentity id = ParseIdentity(text);
    EXPECT_EQ(id.model, CString("X-19"));
    EXPECT_EQ(id.serialNumber, CString("S7"));
    EXPECT_EQ(id.address, 12);

    // Without their lines the model becomes the default name, while serial number and address stay
    // unset. A line that is present with a refused address gives 1 instead, and the lines are
    // found even without the section header.
    const SIdentity bare = ParseIdentity("[SYSTEM]\r\nEnd of File\r\n");
    EXPECT_EQ(bare.model, CString(kDefaultModel));
    EXPECT_FALSE(bare.serialNumber.has_value());
    EXPECT_FALSE(bare.address.has_value());

    // An address the address command refuses is the default one.
    EXPECT_EQ(ParseIdentity("Instrument Address:\t9999\r\n").address, 1);
    EXPECT_EQ(ParseIdentity("Instrument Address:\t0\r\n").address, 1);

    // Of 150 characters 99 are kept.
    const SIdentity longModel = ParseIdentity("Model:\t" + std::string(150, 'M') + "\r\n");
    EXPECT_EQ(longModel.model.GetLength(), 99);
}

// An instrument without analog boards writes no channel block; the lines after the
// count still land where they were written.
TEST(SettingsFormat, ZeroChannelBinKeepsItsPositions)
{
    // Sample(0) would set the primary channel to -1, so the count is changed afterwards.
    SSystemSection in = Sample(1);
    in.analogChannels = 0;
    const std::string text = ComposeSystemSection(in);
    EXPECT_NE(text.find("Analog Channels:\t0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Multiplier1-0"), std::string::npos);
    const SSystemSection out = ParseSystemSection(text);
    EXPECT_EQ(out.analogChannels, 0);
    EXPECT_FALSE(out.channel[0].multiplier1.has_value());
    EXPECT_EQ(out.acBacklightPower, in.acBacklightPower);
}

// The count line and the number of blocks have to agree, or the reader would look for the
// backlight on the wrong line. A count of 5 is written as 1 and only one block follows, although
// the second channel holds values, so the backlight is still found.
TEST(SettingsFormat, CountOutsideTheChannelsIsWrittenAsTheDefault)
{
    SSystemSection in = Sample(2);
    in.analogChannels = 5;
    const std::string text = ComposeSystemSection(in);
    EXPECT_NE(text.find("Analog Channels:\t1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Multiplier1-1"), std::string::npos);
    EXPECT_EQ(ParseSystemSection(text).acBacklightPower, in.acBacklightPower);
}

// Each CR and each LF becomes a space, hence the two spaces between A and B. Written as they are,
// they would split the model into two lines and move every later value by one position. The empty
// serial number comes back as an empty text, not as unset.
TEST(SettingsFormat, LineBreaksInTextsDoNotMoveTheLines)
{
    SSystemSection in = Sample(1);
    in.model = CString(L"A\r\nB");
    in.serialNumber = CString(L"");
    const SSystemSection out = ParseSystemSection(ComposeSystemSection(in));
    EXPECT_EQ(out.model, CString(L"A  B"));
    EXPECT_EQ(out.serialNumber, CString(L""));
    EXPECT_EQ(out.beeperEnabled, in.beeperEnabled);
    EXPECT_EQ(out.acBacklightPower, in.acBacklightPower);
}
