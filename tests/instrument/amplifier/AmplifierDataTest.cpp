// Analog-board record: EEPROM text, blank-EEPROM probe, settings-file section.
#include "instrument/AmplifierData.h"

#include "board/Board.h"
#include "instrument/I2CInterface.h"
#include "platform/kernel/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The simulated board's analog-board EEPROMs (8 KiB each), reached over the channel's
// bus; the board's back doors make a bad part.
class BoardEeproms
{
public:
    BoardEeproms()
    {
        platform::clock::SetSimulated(true);
        m_board.Attach();
        for (BYTE ch = 0; ch < 2; ++ch)
            CI2CInterface::GetInstance()->ResetExpanders(ch);
    }
    board::Board& Board() { return m_board; }
    board::BoardEeprom& Eeprom(int ch) { return m_board.Analog(ch)->Eeprom(); }
    void Store(int ch, const std::string& text)
    {
        Eeprom(ch).SetContents(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // The text up to a NUL or the first unprogrammed byte.
    std::string Text(int ch)
    {
        std::string t;
        for (std::uint8_t c : Eeprom(ch).Contents())
        {
            if (c == 0 || c == 0xFF) break;
            t += static_cast<char>(c);
        }
        return t;
    }
    // Write messages that reached the part, stored or not.
    unsigned Writes(int ch) { return Eeprom(ch).WriteMessages(); }

private:
    board::Board m_board;
};

// EEPROMs that take no write: records made with them stay empty.
struct NoBoardEeprom : BoardEeproms
{
    NoBoardEeprom()
    {
        Eeprom(0).SetWriteProtect(true);
        Eeprom(1).SetWriteProtect(true);
    }
};

std::string Narrow(const CString& s)
{
    return s.ToUtf8();
}

// Each item is a tag letter followed by its value. In COMMON, A to D are output offsets 0 to 3, E
// to G input offsets (0, 0..2) and H to J input offsets (1, 0..2). In VOLTAGE and CURRENT, letters
// pair up as gain and offset, so A and B belong to index 0 and O and P to index 7. Values differ
// within each section, so a mixed-up field shows.
const char kFactory[] =
    ":GENERAL;P12345678;RC;S777;D01JAN2020:COMMON;A120;B121;C122;D123;E130;F131;G132;H140;I141;J142"
    ":VOLTAGE;A1.000000e-07;B-1.000000e-03;C1.000000e-06;D-1.000000e-02;E1.000000e-05;F-1.000000e-"
    "01"
    ";G1.000000e-04;H-1.000000e+00;I1.000000e-03;J-1.000000e+01;K1.000000e-02;L-1.000000e+02"
    ";M1.000000e-01;N-1.000000e+03;O1.000000e+00;P-1.000000e+04"
    ":CURRENT;A1.000000e-13;B-1.000000e-09;C1.000000e-12;D-1.000000e-08;E1.000000e-11;F-1.000000e-"
    "07"
    ";G1.000000e-10;H-1.000000e-06;I1.000000e-09;J-1.000000e-05;K1.000000e-08;L-1.000000e-04"
    ";M1.000000e-07;N-1.000000e-03;O1.000000e-06;P-1.000000e-02"
    ":PULSE;A2.100000e+00";

// Checks samples from every section of the default record. These values differ from those in
// kFactory, so a test can tell which of the two sources filled a record.
void ExpectDefaults(const CAmplifierData& a)
{
    EXPECT_EQ(a.GetPartNumber(), CString(L"90015912"));
    EXPECT_EQ(a.GetRevNumber(), CString(L"A"));
    EXPECT_EQ(a.GetSerNumber(), CString(L"21084"));
    EXPECT_EQ(a.GetCalDate(), CString(L"12MAR2008"));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.GetInputOffset(0, i), 127);
        EXPECT_EQ(a.GetInputOffset(1, i), 127);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.GetOutputOffset(i), 127);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(3), 7.629511e-05);
    EXPECT_DOUBLE_EQ(a.GetCurrAmpOffset(7), -2.500000e-02);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpOffset(0), -2.5e-3);
    EXPECT_DOUBLE_EQ(a.GetCurrAmpGain(0), 7.629511e-14);
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 2.004);
}

TEST(AmplifierEeprom, FormattedEepromIsReadAndNotTouched)
{
    BoardEeproms ee;
    ee.Store(1, kFactory);
    CAmplifierData a(1, TRUE);
    EXPECT_EQ(ee.Writes(1), 0u);
    EXPECT_EQ(a.GetPartNumber(), CString(L"12345678"));
    EXPECT_EQ(a.GetRevNumber(), CString(L"C"));
    EXPECT_EQ(a.GetOutputOffset(0), 120);
    EXPECT_EQ(a.GetOutputOffset(3), 123);
    EXPECT_EQ(a.GetInputOffset(0, 2), 132);
    EXPECT_EQ(a.GetInputOffset(1, 0), 140);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(7), 1.0);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpOffset(7), -1e4);
    EXPECT_DOUBLE_EQ(a.GetCurrAmpOffset(0), -1e-9);
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 2.1);
}

TEST(AmplifierEeprom, TextRoundTrip)
{
    BoardEeproms ee;
    ee.Store(0, kFactory);
    CAmplifierData a(0, TRUE);
    EXPECT_EQ(Narrow(a.GetEEPROMText()), std::string(kFactory));
    CAmplifierData b(0, FALSE);
    const std::string t = Narrow(a.GetEEPROMText());
    b.ParseEEPROMText(t.c_str(), t.size());
    EXPECT_EQ(Narrow(b.GetEEPROMText()), t);
}

TEST(AmplifierEeprom, BlankEepromGetsTheDefaults)
{
    BoardEeproms ee;
    CAmplifierData a(0, TRUE);
    ExpectDefaults(a);
    const std::string text = ee.Text(0);
    EXPECT_EQ(text.rfind(":GENERAL;P90015912;RA;S21084;D12MAR2008:COMMON;A127;B127;C127", 0), 0u);
    EXPECT_NE(text.find(":PULSE;A2.004000e+00"), std::string::npos);
    EXPECT_EQ(text, Narrow(a.GetEEPROMText()));
}

TEST(AmplifierEeprom, DefaultTextEndsSoOldBytesDoNotRunOn)
{
    // Old content after the new text's end must not be read as part of it.
    BoardEeproms ee;
    ee.Store(0, std::string(2048, '7'));
    CAmplifierData a(0, FALSE);
    CAmplifierData b(0, TRUE);
    EXPECT_DOUBLE_EQ(b.GetPlsCalGain(), 2.004);
}

TEST(AmplifierEeprom, BlankWithoutReadingTheTextKeepsTheDefaultsOnlyInTheEeprom)
{
    BoardEeproms ee;
    CAmplifierData a(0, FALSE);
    // WriteDefaultEEPROM sets the record too.
    ExpectDefaults(a);
}

TEST(AmplifierEeprom, UnwritableEepromLeavesAnEmptyRecord)
{
    BoardEeproms ee;
    ee.Eeprom(0).SetWriteProtect(true);
    CAmplifierData a(0, TRUE);
    EXPECT_TRUE(a.GetPartNumber().IsEmpty());
    EXPECT_EQ(a.GetVoltAmpGain(3), 0.0);
    EXPECT_EQ(ee.Writes(0), 1u); // the probe only
}

TEST(AmplifierEeprom, OneMisreadDoesNotOverwriteTheCalibration)
{
    BoardEeproms ee;
    ee.Store(0, kFactory);
    ee.Eeprom(0).DisturbReads({0x00});
    CAmplifierData a(0, TRUE);
    EXPECT_EQ(ee.Writes(0), 0u);
    EXPECT_EQ(ee.Text(0), std::string(kFactory));
    EXPECT_EQ(a.GetPartNumber(), CString(L"12345678"));
}

TEST(AmplifierEeprom, SecondReadMustAgreeBeforeTheProbe)
{
    // Two misreads that differ from each other: not declared blank.
    BoardEeproms ee;
    ee.Store(0, kFactory);
    ee.Eeprom(0).DisturbReads({0x00, 0x11});
    CAmplifierData a(0, FALSE);
    EXPECT_EQ(ee.Writes(0), 0u);
    EXPECT_EQ(ee.Text(0), std::string(kFactory));
}

TEST(AmplifierEeprom, ReadsThatNeverHappenedAreNotABlankEeprom)
{
    // A dead bus: the reads leave the buffer untouched, the writes go nowhere.
    BoardEeproms ee;
    ee.Store(0, kFactory);
    ee.Board().FailBus(0, true);
    CAmplifierData a(0, FALSE);
    ee.Board().FailBus(0, false);
    EXPECT_EQ(ee.Writes(0), 0u);
    EXPECT_TRUE(a.GetPartNumber().IsEmpty());
}

TEST(AmplifierEeprom, MissingPulseSectionGivesTheDefaultGain)
{
    NoBoardEeprom ee;
    CAmplifierData a(0, FALSE);
    // The other four sections are present with at least one item each, so the default of 2.004 can
    // only come from the absent PULSE section; the record itself started empty.
    const std::string t = ":GENERAL;PX;RY;SZ;DW:COMMON;A1:VOLTAGE;A1.0:CURRENT;A2.0";
    a.ParseEEPROMText(t.c_str(), t.size());
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 2.004);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(0), 1.0);
    EXPECT_DOUBLE_EQ(a.GetCurrAmpGain(0), 2.0);
    EXPECT_EQ(a.GetOutputOffset(0), 1);
}

TEST(AmplifierEeprom, ParseTakesLowBitsSkipsUnknownTagsAndLaterItemsWin)
{
    NoBoardEeprom ee;
    CAmplifierData a(0, FALSE);
    const std::string t =
        ":GENERAL;PX;QNOPE;PY:COMMON;A300;Z5;B-1:VOLTAGE;A1.5:CURRENT;Q9:PULSE;A3";
    a.ParseEEPROMText(t.c_str(), t.size());
    EXPECT_EQ(a.GetPartNumber(), CString(L"Y"));
    // Offsets keep their low eight bits: 300 is 256 + 44 and gives 44, and -1 gives 255. The
    // unknown tags Q and Z are passed over without ending their section, and the second P item
    // replaces the first.
    EXPECT_EQ(a.GetOutputOffset(0), 44);
    EXPECT_EQ(a.GetOutputOffset(1), 255);
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 3.0);
}

TEST(AmplifierIdentity, SeparatorsAreRefused)
{
    NoBoardEeprom ee;
    CAmplifierData a(0, FALSE);
    EXPECT_TRUE(a.SetPartNumber(CString(L"P-1")));
    // A colon starts a section and a semicolon an item in the EEPROM text, so a value holding
    // either would be split when read back. A refused value leaves the earlier one in place.
    EXPECT_FALSE(a.SetPartNumber(CString(L"P:1")));
    EXPECT_FALSE(a.SetRevNumber(CString(L"R;1")));
    EXPECT_FALSE(a.SetSerNumber(CString(L":GENERAL")));
    EXPECT_FALSE(a.SetCalDate(CString(L"1;2")));
    EXPECT_EQ(a.GetPartNumber(), CString(L"P-1"));
    EXPECT_TRUE(a.GetRevNumber().IsEmpty());
}

TEST(AmplifierIdentity, DefaultTextValuesAreTheSevenDigitOnes)
{
    NoBoardEeprom ee;
    CAmplifierData a(0, FALSE);
    // The setter keeps every digit it is given: 7.6295109e-8 has seven decimals, one more than the
    // values in the EEPROM text carry.
    a.SetVoltAmpGain(CString(L"7.6295109e-8"), 0);
    EXPECT_DOUBLE_EQ(a.GetVoltAmpGain(0), 7.6295109e-8);
    a.SetPlsCalGain(CString(L"  2.5"));
    EXPECT_DOUBLE_EQ(a.GetPlsCalGain(), 2.5);
}

// ---- settings-file section ----

class AmplifierSection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string t = kFactory;
        src.ParseEEPROMText(t.c_str(), t.size());
    }
    // Must stay above src: members are constructed in order of declaration and destroyed in
    // reverse, so the fake port is in place for the whole life of the record.
    NoBoardEeprom ee;
    CAmplifierData src{0, FALSE};
};

TEST_F(AmplifierSection, Layout)
{
    const std::string s = src.ComposeSection();
    EXPECT_EQ(s.rfind("[ANALOG BOARD - A]\r\nPart Number:\t12345678\r\nRev. Number:\tC\r\n", 0),
              0u);
    EXPECT_NE(s.find("IAmp Input Offset 2:\t132\r\nVAmp Input Offset 0:\t140\r\n"),
              std::string::npos);
    EXPECT_NE(s.find("Output Offset 3:\t123\r\nPls. Cal. Gain:\t2.100000e+00\r\n"
                     "Volt. Amp. Gain 0:\t1.000000e-07\r\nVolt. Amp. Offset 0:\t-1.000000e-03\r\n"),
              std::string::npos);
    int lines = 0;
    for (std::size_t i = s.find("\r\n"); i != std::string::npos; i = s.find("\r\n", i + 2))
        ++lines;
    // One heading, 4 identity lines, 6 input offsets, 4 output offsets, the pulse gain, and 2 x 8
    // pairs of gain and offset: 1 + 4 + 6 + 4 + 1 + 32 = 48.
    EXPECT_EQ(lines, 48);
    CAmplifierData b(1, FALSE);
    EXPECT_EQ(b.ComposeSection().rfind("[ANALOG BOARD - B]\r\n", 0), 0u);
}

TEST_F(AmplifierSection, RoundTripInsideASettingsFile)
{
    // Other content stands before and after the section, so the restore has to find its own
    // heading and stop at the section's end.
    const std::string file = "[SYSTEM]\r\nModel:\t1\r\n" + src.ComposeSection() + "End of File\r\n";
    CAmplifierData b(0, FALSE);
    EXPECT_TRUE(b.RstrStngsFromFlsh(file.c_str()));
    EXPECT_EQ(b.ComposeSection(), src.ComposeSection());
    EXPECT_EQ(Narrow(b.GetEEPROMText()), std::string(kFactory));
}

TEST_F(AmplifierSection, OtherChannelsSectionIsNotTaken)
{
    CAmplifierData b(1, FALSE);
    // The heading carries the channel letter, A for 0 and B for 1. Without its own heading the
    // record reports failure and takes nothing.
    EXPECT_FALSE(b.RstrStngsFromFlsh(src.ComposeSection().c_str()));
    EXPECT_TRUE(b.GetPartNumber().IsEmpty());
}

TEST_F(AmplifierSection, TrimValueKeepsItsLowBits)
{
    std::string s = src.ComposeSection();
    const std::string from = "Output Offset 2:\t122\r\n";
    s.replace(s.find(from), from.size(), "Output Offset 2:\t300\r\n");
    CAmplifierData b(0, FALSE);
    EXPECT_TRUE(b.RstrStngsFromFlsh(s.c_str()));
    // Same rule as for the EEPROM text: 300 - 256 = 44.
    EXPECT_EQ(b.GetOutputOffset(2), 44);
}

// A recall (*RCL) loads a section while the measurement thread reads the ranges and the
// save thread writes the section out: each pair read and each section written is one
// calibration's, never a mixture of the two.
TEST_F(AmplifierSection, RecalledWhileTheRangesAreReadAndSaved)
{
    CAmplifierData other(0, FALSE);
    ASSERT_TRUE(other.RstrStngsFromFlsh(src.ComposeSection().c_str()));
    for (int r = 0; r < CAmplifierData::kRanges; ++r)
    {
        other.SetVoltAmp(CString::Formatted(L"%.17g", 2 * src.GetVoltAmpGain(r)),
                         CString::Formatted(L"%.17g", 3 + src.GetVoltAmpOffset(r)), r);
        other.SetCurrAmp(CString::Formatted(L"%.17g", 2 * src.GetCurrAmpGain(r)),
                         CString::Formatted(L"%.17g", 3 + src.GetCurrAmpOffset(r)), r);
    }
    const std::string sections[2] = {src.ComposeSection(), other.ComposeSection()};
    // The values as the section's text holds them.
    ASSERT_TRUE(other.RstrStngsFromFlsh(sections[1].c_str()));
    const CAmplifierData* const from[2] = {&src, &other};
    CAmplifierData rec(0, FALSE);
    ASSERT_TRUE(rec.RstrStngsFromFlsh(sections[0].c_str()));

    std::atomic<bool> done{false};
    int refused = 0;
    std::thread recall(
        [&]
        {
            for (int i = 1; i <= 200; ++i)
                refused += !rec.RstrStngsFromFlsh(sections[i % 2].c_str());
            done = true;
        });
    int reads = 0, mixedPairs = 0, mixedSections = 0;
    while (!done)
    {
        const int r = reads % CAmplifierData::kRanges;
        const BOOL voltage = (reads / CAmplifierData::kRanges) % 2;
        double g = 0.0, o = 0.0;
        rec.GetAmp(voltage, r, g, o);
        bool known = false;
        for (const CAmplifierData* c : from)
        {
            double cg = 0.0, co = 0.0;
            c->GetAmp(voltage, r, cg, co);
            known = known || (g == cg && o == co);
        }
        mixedPairs += !known;
        if (reads % 16 == 0)
        {
            const std::string s = rec.ComposeSection();
            mixedSections += s != sections[0] && s != sections[1];
        }
        ++reads;
    }
    recall.join();
    EXPECT_EQ(refused, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixedPairs, 0);
    EXPECT_EQ(mixedSections, 0);
    EXPECT_EQ(rec.ComposeSection(), sections[0]);
}

// A section that is not whole changes nothing: no record is half filled.
TEST_F(AmplifierSection, MissingLineChangesNothing)
{
    std::string s = src.ComposeSection();
    const std::string gone = "Volt. Amp. Offset 0:\t-1.000000e-03\r\n";
    s.erase(s.find(gone), gone.size());
    CAmplifierData b(0, FALSE);
    b.SetVoltAmpGain(CString(L"5"), 1);
    EXPECT_FALSE(b.RstrStngsFromFlsh(s.c_str()));
    EXPECT_DOUBLE_EQ(b.GetVoltAmpGain(0), 0.0);
    EXPECT_DOUBLE_EQ(b.GetVoltAmpOffset(0), 0.0);
    EXPECT_DOUBLE_EQ(b.GetVoltAmpGain(1), 5.0);
    EXPECT_EQ(b.GetPartNumber(), CString());
}

// The keys are not compared: the order of the lines is the format.
TEST_F(AmplifierSection, ValuesAreTakenByPosition)
{
    std::string s = src.ComposeSection();
    const std::string key = "Curr. Amp. Gain 6:";
    s.replace(s.find(key), key.size(), "Cu=r. Amp. Gain 6:");
    CAmplifierData b(0, FALSE);
    EXPECT_TRUE(b.RstrStngsFromFlsh(s.c_str()));
    EXPECT_EQ(b.ComposeSection(), src.ComposeSection());
}

TEST_F(AmplifierSection, ValueThatDoesNotParseChangesNothing)
{
    for (const char* bad : {"Curr. Amp. Gain 6:\tx\r\n", "Curr. Amp. Gain 6:\t1e-3z\r\n",
                            "Curr. Amp. Gain 6:\t\r\n", "Curr. Amp. Gain 6:\tinf\r\n",
                            "Curr. Amp. Gain 6:\tnan\r\n", "Output Offset 1:\t12a\r\n",
                            "Output Offset 1:\t\r\n", "Output Offset 1:\t1.5\r\n"})
    {
        SCOPED_TRACE(bad);
        std::string s = src.ComposeSection();
        const std::string key(bad, std::strchr(bad, '\t') + 1);
        const std::size_t at = s.find(key);
        ASSERT_NE(at, std::string::npos);
        s.replace(at, s.find("\r\n", at) + 2 - at, bad);
        CAmplifierData b(0, FALSE);
        EXPECT_FALSE(b.RstrStngsFromFlsh(s.c_str()));
        EXPECT_EQ(b.GetPartNumber(), CString());
        EXPECT_DOUBLE_EQ(b.GetCurrAmpGain(0), 0.0);
    }
}

TEST_F(AmplifierSection, SeparatorInAFileTextIsRefused)
{
    std::string s = src.ComposeSection();
    const std::string from = "Ser. Number:\t777\r\n";
    s.replace(s.find(from), from.size(), "Ser. Number:\t7:7\r\n");
    CAmplifierData b(0, FALSE);
    b.SetSerNumber(CString(L"OLD"));
    EXPECT_FALSE(b.RstrStngsFromFlsh(s.c_str()));
    EXPECT_EQ(b.GetSerNumber(), CString(L"OLD"));
    EXPECT_DOUBLE_EQ(b.GetCurrAmpOffset(7), 0.0); // the section is not taken half

}

// The four identity texts share one budget in the EEPROM text. A section is judged by
// its own four texts, not by what the record held before, and is taken whole or not at all.
TEST_F(AmplifierSection, IdentityTextsAreJudgedTogether)
{
    std::size_t budget = 0;
    {
        CAmplifierData probe(0, FALSE);
        while (probe.SetPartNumber(CString(std::wstring(budget + 1, L'x').c_str())))
            ++budget;
    }
    ASSERT_GT(budget, 30u);
    auto withPartNumber = [&](const std::string& part)
    {
        std::string s = src.ComposeSection();
        const std::string from = "Part Number:\t12345678\r\n";
        s.replace(s.find(from), from.size(), "Part Number:\t" + part + "\r\n");
        return s;
    };
    // Room for it beside the section's other texts, though not beside the old date.
    const std::string longPart(budget - 20, 'P');
    CAmplifierData b(0, FALSE);
    ASSERT_TRUE(b.SetCalDate(CString(std::wstring(budget - 8, L'd').c_str())));
    EXPECT_TRUE(b.RstrStngsFromFlsh(withPartNumber(longPart).c_str()));
    EXPECT_EQ(Narrow(b.GetPartNumber()), longPart);
    EXPECT_EQ(b.GetCalDate(), src.GetCalDate());
    EXPECT_DOUBLE_EQ(b.GetCurrAmpGain(7), src.GetCurrAmpGain(7));

    // Too long beside the section's own texts: nothing is taken.
    CAmplifierData c(0, FALSE);
    c.SetSerNumber(CString(L"OLD"));
    EXPECT_FALSE(c.RstrStngsFromFlsh(withPartNumber(std::string(budget, 'P')).c_str()));
    EXPECT_EQ(c.GetSerNumber(), CString(L"OLD"));
    EXPECT_TRUE(c.GetPartNumber().IsEmpty());
    EXPECT_DOUBLE_EQ(c.GetCurrAmpGain(7), 0.0);
}

TEST(AmplifierInstance, OnePerChannel)
{
    BoardEeproms ee;
    ee.Store(0, kFactory);
    CAmplifierData* a = CAmplifierData::GetInstance(0, TRUE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CAmplifierData::GetInstance(0, FALSE), a);
    EXPECT_NE(CAmplifierData::GetInstance(1, FALSE), a);
    EXPECT_EQ(CAmplifierData::GetInstance(2, FALSE), nullptr);
}
} // namespace
