#include "instrument/FlashInterface.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// One board for the program; its analog-board EEPROMs already hold a calibration text,
// so the records load without probing them.
class BoardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        static board::Board theBoard;
        theBoard.Attach();
        const std::string text =
            ":GENERAL;P1;RA;S2;D3:COMMON;A127:VOLTAGE;A1.0:CURRENT;A1.0:PULSE;A2.0";
        std::vector<std::uint8_t> contents(text.begin(), text.end());
        contents.resize(1024, 0);
        for (int c = 0; c < 2; ++c)
            theBoard.Analog(c)->Eeprom().SetContents(contents);
    }
};
const auto* const kBoard = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// The values one bin carries, distinct per bin.
struct SBinValues
{
    // Every value below derives from this number; bin 3 gives model MODEL-3, serial SN103 and
    // address 13.
    int bin;
    CString Model() const { return CString(L"MODEL-") + CString(std::to_wstring(bin)); }
    CString Serial() const { return CString(L"SN") + CString(std::to_wstring(100 + bin)); }
    int Address() const { return 10 + bin; }
    // Bins 1 to 5 stay different from 6, the brightness that a corrupt line falls back to.
    int Brightness() const { return bin; }
    int Primary() const { return bin % 2; }
    int MeasView() const { return 100 + bin; }
    // Bin 2 gives 320 to 327. The step of 10 is wider than the eight indexes, so no two bins share
    // a wavelength.
    unsigned Wavelength(int i) const { return 300u + 10u * bin + i; }
    // The multipliers and offsets are multiples of a quarter, which a float holds exactly, so
    // Expect can compare them for equality after the trip through text.
    float Multiplier1(int c) const { return 1.5f + bin + c; }
    float Multiplier2(int c) const { return 0.25f * bin + c; }
    float Offset(int c) const { return 0.5f * bin - c; }
    int Prefix(int c) const { return (bin + c) % 10; }
    // Wraps at 5, so bin 5 gives 0.
    int Backlight() const { return bin % 5; }
    CString Part(int c) const { return CString(L"P") + CString(std::to_wstring(bin * 10 + c)); }
    CString Gain(int c) const
    {
        // Builds the gain as text, the form the amplifier record takes: bin 3 on channel 1 gives
        // 3.5e-02.
        return CString(std::to_wstring(bin) + L".5e-0" + std::to_wstring(c + 1));
    }
    // Parses that same text, so the expected number has the rounding of the text and not that of a
    // separate calculation.
    double GainValue(int c) const { return std::stod(Gain(c).ToUtf8()); }
    BYTE Trim(int c) const { return static_cast<BYTE>(40 + bin + c); }
};

class FlashInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
        dm = CDataManager::GetInstance();
        fi = CFlashInterface::GetInstance();
        for (BYTE c = 0; c < 2; ++c)
        {
            amp[c] = CAmplifierData::GetInstance(c, FALSE);
            ASSERT_NE(amp[c], nullptr);
            dm->SetAmplifierData(c, amp[c]);
            dm->SetDetectorData(c, nullptr);
        }
        dm->SetAnalogChan(2);
    }
    void TearDown() override
    {
        platform::fs::fault::ClearWriteFailure();
        for (int c = 0; c < 2; ++c)
            dm->SetDetectorData(c, nullptr);
        platform::fs::SetDataRoot({});
    }

    void Apply(const SBinValues& v)
    {
        dm->SetInstrumentModel(v.Model());
        dm->SetInstrumentSerialNumber(v.Serial());
        dm->SetBeepEnabled(v.bin % 2);
        dm->SetDfltBrightness(v.Brightness(), FALSE);
        dm->SetCurrBrightness(v.Brightness());
        dm->SetEcho(v.bin % 2);
        dm->SetAddress(v.Address());
        dm->SetMeasView(v.MeasView());
        dm->SetCurrentChannel(v.Primary());
        for (int i = 0; i < 8; ++i)
            dm->SetCustomWavelength(i, v.Wavelength(i));
        for (int c = 0; c < 2; ++c)
        {
            dm->SetMultiplier1(c, v.Multiplier1(c));
            dm->SetMultiplier2(c, v.Multiplier2(c));
            dm->SetOffset1Scaled(c, v.Offset(c));
            dm->SetOffset1Prefix(c, v.Prefix(c));
            amp[c]->SetPartNumber(v.Part(c));
            amp[c]->SetVoltAmpGain(v.Gain(c), 3);
            amp[c]->SetOutputOffset(2, v.Trim(c));
        }
        dm->SetACBacklightPower(v.Backlight());
    }
    // restored: the values came from a bin, which also clears the settings-changed flag.
    void Expect(const SBinValues& v, int channels = 2, bool restored = true)
    {
        SCOPED_TRACE(v.bin);
        EXPECT_EQ(dm->GetInstrumentModel(), v.Model());
        EXPECT_EQ(dm->GetInstrumentSerialNumber(), v.Serial());
        EXPECT_EQ(dm->GetBeepEnabled(), v.bin % 2);
        EXPECT_EQ(dm->GetDfltBrightness(), v.Brightness());
        EXPECT_EQ(dm->GetCurrBrightness(), v.Brightness());
        EXPECT_EQ(dm->GetEcho(), v.bin % 2);
        EXPECT_EQ(dm->GetAddress(), v.Address());
        EXPECT_EQ(dm->GetAnalogChan(), channels);
        EXPECT_EQ(dm->GetMeasView(), v.MeasView());
        EXPECT_EQ(dm->GetChannel(3), v.Primary());
        EXPECT_EQ(dm->GetChannel(4), 1 - v.Primary());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dm->GetCustomWavelength(i), v.Wavelength(i));
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ(dm->GetMultiplier1(c), v.Multiplier1(c));
            EXPECT_EQ(dm->GetMultiplier2(c), v.Multiplier2(c));
            EXPECT_EQ(dm->GetOffset1Scaled(c), v.Offset(c));
            EXPECT_EQ(dm->GetOffset1Prefix(c), v.Prefix(c));
            EXPECT_EQ(amp[c]->GetPartNumber(), v.Part(c));
            EXPECT_DOUBLE_EQ(amp[c]->GetVoltAmpGain(3), v.GainValue(c));
            EXPECT_EQ(amp[c]->GetOutputOffset(2), v.Trim(c));
        }
        EXPECT_EQ(dm->GetACBacklightPower(), v.Backlight());
        if (restored)
        {
            EXPECT_EQ(dm->GetSettingsChanged(), 0);
        }
    }

    std::string HostRead(const std::string& name)
    {
        // Binary mode keeps the carriage returns that the tests search for. A missing file gives
        // an empty string.
        std::ifstream in(root / "Flash" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void HostWrite(const std::string& name, const std::string& text)
    {
        // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the
        // end of the statement, before any restore reads the file.
        std::ofstream(root / "Flash" / name, std::ios::binary) << text;
    }
    std::vector<std::string> FlashNames()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root / "Flash"))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make lists
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempFolder folder{"ze-settings"};
    const std::filesystem::path root = folder.Path();
    CDataManager* dm = nullptr;
    CFlashInterface* fi = nullptr;
    CAmplifierData* amp[2] = {};
};
} // namespace

TEST_F(FlashInterfaceTest, EveryBinRoundTripsWithBothChannelsSections)
{
    for (int bin = 1; bin <= 5; ++bin)
    {
        Apply(SBinValues{bin});
        ASSERT_TRUE(fi->SaveSettings(static_cast<BYTE>(bin))) << bin;
    }
    for (int bin = 5; bin >= 1; --bin)
    {
        Apply(SBinValues{bin == 1 ? 2 : 1}); // something else in the data map
        dm->SetAnalogChan(1);
        ASSERT_TRUE(fi->RestoreSettings(static_cast<BYTE>(bin)));
        Expect(SBinValues{bin});
    }
}

TEST_F(FlashInterfaceTest, BinHoldsTheSectionsInOrder)
{
    Apply(SBinValues{3});
    ASSERT_TRUE(fi->SaveSettings(3));
    const std::string text = HostRead("UsrCfg3.txt");
    const std::size_t system = text.find("[SYSTEM]\r\n");
    const std::size_t a = text.find("[ANALOG BOARD - A]\r\n");
    const std::size_t b = text.find("[ANALOG BOARD - B]\r\n");
    EXPECT_EQ(system, 0u);
    EXPECT_LT(system, a);
    EXPECT_LT(a, b);
    // The distance from the end line to the end of the file equals the line's own 13 characters,
    // so nothing follows it.
    EXPECT_EQ(text.size() - text.find("End of File\r\n"), std::strlen("End of File\r\n"));
    // A longer text could not be read back, because a restore looks for the end line within this
    // many bytes.
    EXPECT_LE(text.size(), settingsfile::kBinBufferSize);
    EXPECT_NE(text.find("Multiplier1-1:\t"), std::string::npos);
}

// A bin of one analog channel restores one channel block and board A only, even with
// two boards fitted.
TEST_F(FlashInterfaceTest, OneChannelBinRestoresOneBoard)
{
    Apply(SBinValues{2});
    dm->SetAnalogChan(1);
    ASSERT_TRUE(fi->SaveSettings(2));
    const std::string text = HostRead("UsrCfg2.txt");
    EXPECT_NE(text.find("[ANALOG BOARD - A]"), std::string::npos);
    EXPECT_EQ(text.find("[ANALOG BOARD - B]"), std::string::npos);

    // The map now holds bin 4's values on both channels. After the restore channel 0 has
    // multiplier 3.5 from bin 2, while channel 1 keeps bin 4's 6.5.
    Apply(SBinValues{4});
    dm->SetAnalogChan(2);
    ASSERT_TRUE(fi->RestoreSettings(2));
    Expect(SBinValues{2}, 1);
    EXPECT_EQ(amp[1]->GetPartNumber(), SBinValues{4}.Part(1)) << "board B untouched";
    EXPECT_EQ(dm->GetMultiplier1(1), SBinValues{4}.Multiplier1(1));
}

TEST_F(FlashInterfaceTest, OffsetFollowsItsPrefix)
{
    // Prefix 5 means a factor of one and each step is a factor of 1000: 2.5 with prefix 3 is
    // 2.5e-6, and -4 with prefix 6 is -4000.
    struct Case
    {
        float scaled;
        int prefix;
        float offset;
    };
    for (const Case& c : {Case{2.5f, 3, 2.5e-6f}, Case{0.0f, 9, 0.0f}, Case{-4.0f, 6, -4000.0f},
                          Case{7.0f, 5, 7.0f}})
    {
        Apply(SBinValues{1});
        dm->SetOffset1Scaled(0, c.scaled);
        dm->SetOffset1Prefix(0, c.prefix);
        ASSERT_TRUE(fi->SaveSettings(5));
        // A value no case expects, so an offset that the restore failed to compute cannot pass by
        // being left over.
        dm->SetOffset1(0, 123.0f);
        ASSERT_TRUE(fi->RestoreSettings(5));
        EXPECT_FLOAT_EQ(dm->GetOffset1(0), c.offset) << c.scaled << " " << c.prefix;
    }
}

// An offset its command would refuse (1E17 or more) or that a float cannot hold is
// restored as no offset, said on the debug output; the others as they were.
TEST_F(FlashInterfaceTest, RestoredOffsetBeyondTheCommandsBoundIsNoOffset)
{
    struct Case
    {
        float scaled;
        int prefix;
        float offset; // restored
    };
    // With prefix 9 the factor is 1e12. So 1e6 becomes 1e18 and is refused, -1e6 becomes -1e18 and
    // is kept, and -1e30 would be -1e42, beyond a float. 2e17 is refused without any scaling.
    for (const Case& c :
         {Case{1.0f, 9, 1e12f}, Case{-1e6f, 9, -1e18f}, Case{99999.0f, 8, 9.9999e13f},
          Case{1e6f, 9, 0.0f}, Case{2e17f, 5, 0.0f}, Case{-1e30f, 9, 0.0f}, Case{3e38f, 9, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(c.scaled) + " prefix " + std::to_string(c.prefix));
        Apply(SBinValues{1});
        dm->SetOffset1Scaled(0, c.scaled);
        dm->SetOffset1Prefix(0, c.prefix);
        ASSERT_TRUE(fi->SaveSettings(5));
        dm->SetOffset1(0, 123.0f);
        // Capturing starts after the save, so only output of the restore is looked at.
        platform::debug::Capture capture;
        ASSERT_TRUE(fi->RestoreSettings(5));
        EXPECT_FLOAT_EQ(dm->GetOffset1(0), c.offset);
        // None of the rows has a genuine offset of zero, so an expected zero marks the refused
        // ones.
        const bool refused = c.offset == 0.0f;
        EXPECT_EQ(capture.Contains(L"Restored Offset1-0"), refused);
        // Refusal resets the scaled value to 0 and the prefix to 5 along with the offset, so the
        // three still agree with each other.
        EXPECT_EQ(dm->GetOffset1Scaled(0), refused ? 0.0f : c.scaled);
        EXPECT_EQ(dm->GetOffset1Prefix(0), refused ? 5 : c.prefix);
    }
}

TEST_F(FlashInterfaceTest, NeverSavedBinFailsAndLeavesAnEmptyFile)
{
    Apply(SBinValues{2});
    EXPECT_FALSE(fi->RestoreSettings(4));
    // The last argument is false because Apply raised the settings-changed flag and a failed
    // restore must not clear it.
    Expect(SBinValues{2}, 2, false);
    EXPECT_EQ(dm->GetSettingsChanged(), 1) << "a failed recall changes nothing";
    EXPECT_TRUE(std::filesystem::exists(root / "Flash" / "UsrCfg4.txt"));
    EXPECT_EQ(std::filesystem::file_size(root / "Flash" / "UsrCfg4.txt"), 0u);
}

TEST_F(FlashInterfaceTest, BinsOutsideZeroToFiveAreRefused)
{
    EXPECT_FALSE(fi->SaveSettings(6));
    EXPECT_FALSE(fi->RestoreSettings(6));
    EXPECT_FALSE(fi->RestoreSettings(255));
    // A refused number never touches the directory, unlike a valid bin that was never saved, which
    // leaves an empty file.
    EXPECT_TRUE(FlashNames().empty());
}

// Bin 0 gives back only the identity: model, serial number and address.
TEST_F(FlashInterfaceTest, IdentityBinRestoresModelSerialAndAddress)
{
    Apply(SBinValues{1});
    ASSERT_TRUE(fi->SaveSettings(0));
    Apply(SBinValues{3});
    ASSERT_TRUE(fi->RestoreSettings(0));
    EXPECT_EQ(dm->GetInstrumentModel(), SBinValues{1}.Model());
    EXPECT_EQ(dm->GetInstrumentSerialNumber(), SBinValues{1}.Serial());
    EXPECT_EQ(dm->GetAddress(), SBinValues{1}.Address());
    // The multiplier stays at bin 3's 4.5; had the whole bin been restored it would be bin 1's
    // 2.5.
    EXPECT_EQ(dm->GetMultiplier1(0), SBinValues{3}.Multiplier1(0));
    EXPECT_EQ(dm->GetMeasView(), SBinValues{3}.MeasView());

    // A complete bin with none of the identity lines: the model falls back to its default text,
    // while serial number and address keep their present values.
    HostWrite("UsrCfg0.txt", "[SYSTEM]\r\nBeeper Enabled:\t0\r\nEnd of File\r\n");
    ASSERT_TRUE(fi->RestoreSettings(0));
    EXPECT_EQ(dm->GetInstrumentModel(), CString(L"QUORVEX 6174-C"));
    EXPECT_EQ(dm->GetInstrumentSerialNumber(), SBinValues{1}.Serial()) << "no line: unchanged";
    EXPECT_EQ(dm->GetAddress(), SBinValues{1}.Address());
}

// A truncated or empty bin is refused and changes nothing; the start-up fall-back
// then saves the values in use, and they read back.
TEST_F(FlashInterfaceTest, TruncatedBinFallsBackAndTheDefaultsAreSaved)
{
    Apply(SBinValues{4});
    ASSERT_TRUE(fi->SaveSettings(1));
    const std::string good = HostRead("UsrCfg1.txt");
    // The second cut takes only three characters and leaves "End of Fil", so nearly all the data
    // is there but the end line is not complete. Each form must be refused as a whole.
    for (const std::string& bad :
         {good.substr(0, good.size() / 2), good.substr(0, good.size() - 3), std::string()})
    {
        HostWrite("UsrCfg1.txt", bad);
        Apply(SBinValues{2});
        EXPECT_FALSE(fi->RestoreSettings(1)) << bad.size();
        Expect(SBinValues{2}, 2, false);
    }
    // The values in use are bin 2's from the last pass. They replace the bad file and must then
    // come back over bin 3's.
    ASSERT_TRUE(fi->SaveSettings(1));
    Apply(SBinValues{3});
    ASSERT_TRUE(fi->RestoreSettings(1));
    Expect(SBinValues{2}, 2);
}

// The end line must lie within the first 8192 bytes.
TEST_F(FlashInterfaceTest, EndLineBeyondTheBufferIsRefused)
{
    Apply(SBinValues{1});
    ASSERT_TRUE(fi->SaveSettings(1));
    std::string text = HostRead("UsrCfg1.txt");
    // The filler goes in front of the end line and pushes it past byte 8192, so the file is
    // complete but its end is out of reach of the read.
    text.insert(text.find("End of File"), std::string(9000, 'x') + "\r\n");
    HostWrite("UsrCfg1.txt", text);
    platform::debug::Capture capture;
    EXPECT_FALSE(fi->RestoreSettings(1));
    EXPECT_TRUE(capture.Contains(L"RestoreSettings buffer Size=0x"));
}

// Values the program cannot hold fall back to the line's default instead of
// reaching a table or channel that does not exist.
TEST_F(FlashInterfaceTest, CorruptValuesFallBackPerLine)
{
    Apply(SBinValues{1});
    ASSERT_TRUE(fi->SaveSettings(1));
    std::string text = HostRead("UsrCfg1.txt");
    // Replaces the text between a key and the next carriage return, leaving the line ending and
    // the other lines intact. The key must occur in the text.
    auto set = [&](const std::string& key, const std::string& value)
    {
        const std::size_t at = text.find(key) + key.size();
        text.replace(at, text.find('\r', at) - at, value);
    };
    set("Analog Channels:\t", "9");
    set("Primary Channel:\t", "4");
    set("Display Brightness:\t", "12");
    set("Offset1UnitPrefixIndex 0:\t", "42");
    set("Beeper Enabled:\t", "yes");
    HostWrite("UsrCfg1.txt", text);
    Apply(SBinValues{3});
    ASSERT_TRUE(fi->RestoreSettings(1));
    // The instrument keeps its two channels and both boards' calibration.
    EXPECT_EQ(dm->GetAnalogChan(), 2);
    // Bin 1 holds primary channel 1 and so did the map before the restore, so 0 can only be the
    // fall-back. The brightness and prefix checks below rest on the same reasoning.
    EXPECT_EQ(dm->GetChannel(3), 0);
    EXPECT_EQ(dm->GetDfltBrightness(), 6);
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
    EXPECT_EQ(dm->GetOffset1Prefix(0), 5);
    EXPECT_EQ(dm->GetBeepEnabled(), 0) << "not a number reads as 0";
    // The undamaged lines of the same file are still applied; one bad value does not reject the
    // bin.
    EXPECT_EQ(dm->GetMultiplier1(0), SBinValues{1}.Multiplier1(0));
    EXPECT_EQ(amp[0]->GetPartNumber(), SBinValues{1}.Part(0));
    EXPECT_EQ(amp[1]->GetPartNumber(), SBinValues{1}.Part(1));
}

// A bin of an instrument without boards names no channel. Restored before any board
// is counted (start-up) it sets the count to 0, so that the boards are counted; recalled
// while boards are counted it leaves them and their calibration.
TEST_F(FlashInterfaceTest, BinWithoutBoardsSetsNoCountOverCountedBoards)
{
    Apply(SBinValues{1});
    dm->SetAnalogChan(0);
    ASSERT_TRUE(fi->SaveSettings(2));
    ASSERT_NE(HostRead("UsrCfg2.txt").find("Analog Channels:\t0\r\n"), std::string::npos);
    dm->SetAnalogChan(2);
    // The count of 0 in the file is passed over here because both amplifier records are set in the
    // data manager.
    ASSERT_TRUE(fi->RestoreSettings(2));
    EXPECT_EQ(dm->GetAnalogChan(), 2);
    EXPECT_EQ(dm->GetAmplifierData(0), amp[0]);
    EXPECT_EQ(dm->GetAmplifierData(1), amp[1]);

    // Without amplifier records no board counts as present, and the same file now sets the count
    // to 0.
    for (int c = 0; c < 2; ++c)
        dm->SetAmplifierData(c, nullptr);
    ASSERT_TRUE(fi->RestoreSettings(2));
    EXPECT_EQ(dm->GetAnalogChan(), 0);
    for (int c = 0; c < 2; ++c)
        dm->SetAmplifierData(c, amp[c]);
}

TEST_F(FlashInterfaceTest, GarbageWithAnEndLineDoesNoHarm)
{
    std::string junk;
    // The multiplier is odd, so the pattern runs through all 256 byte values, zero and line ends
    // included, and is the same on every run.
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    HostWrite("UsrCfg2.txt", "[SYSTEM]\r\n" + junk + "\r\nEnd of File\r\n");
    // The whole text is 3025 bytes, so the end line lies within the limit and the bin counts as
    // complete. Unusable lines do not make the restore fail.
    EXPECT_TRUE(fi->RestoreSettings(2));
    const int channels = dm->GetAnalogChan();
    // What the junk yields is left open; the test asks only for a count and a primary channel that
    // exist.
    EXPECT_TRUE(channels == 1 || channels == 2);
    const int primary = dm->GetChannel(3);
    EXPECT_TRUE(primary == 0 || primary == 1);
}

// A save that fails half-way leaves the old file whole, reports it on the hint line,
// and leaves no partial file behind.
TEST_F(FlashInterfaceTest, HalfWayWriteFailureKeepsTheOldFile)
{
    Apply(SBinValues{1});
    ASSERT_TRUE(fi->SaveSettings(1));
    const std::string old = HostRead("UsrCfg1.txt");

    // In the system section, half-way (a board section), just before the end line.
    for (std::size_t cut : {std::size_t{0}, std::size_t{100}, old.size() / 2, old.size() - 5})
    {
        SCOPED_TRACE(cut);
        Apply(SBinValues{5});
        // Blanking the hint line on each pass makes sure the message found below comes from this
        // failure and not from the previous one.
        dm->SetHintText(CString(L" "));
        platform::fs::fault::FailWritesAfter(cut, L"UsrCfg1");
        EXPECT_FALSE(fi->SaveSettings(1));
        platform::fs::fault::ClearWriteFailure();
        EXPECT_EQ(dm->GetHintText(), CString(L"Unable to save settings"));
        EXPECT_EQ(HostRead("UsrCfg1.txt"), old);
        // Only the bin itself may be in the directory, so a temporary file left by the failed save
        // would show here.
        EXPECT_EQ(FlashNames(), std::vector<std::string>{"UsrCfg1.txt"});
        EXPECT_EQ(dm->GetMeasPriority(), 75) << "the measurement thread's priority is given back";
    }

    // After the failed attempts with bin 5's values, the file still restores bin 1 completely.
    ASSERT_TRUE(fi->RestoreSettings(1));
    Expect(SBinValues{1});
}

// A text that could not be read back (over 8192 bytes) never replaces a good bin.
TEST_F(FlashInterfaceTest, OversizeBinKeepsTheOldFile)
{
    Apply(SBinValues{2});
    ASSERT_TRUE(fi->SaveSettings(2));
    const std::string old = HostRead("UsrCfg2.txt");
    // The model text alone is longer than 8192 characters, so the system section overflows
    // whatever the other values are.
    dm->SetInstrumentModel(CString(std::wstring(9000, L'M')));
    platform::debug::Capture capture;
    EXPECT_FALSE(fi->SaveSettings(2));
    EXPECT_TRUE(capture.Contains(L"ERROR: SaveSystemSettings buffer Size=0x"));
    EXPECT_EQ(HostRead("UsrCfg2.txt"), old);
    // The data manager outlives this test, so the huge model text is replaced before another save
    // can pick it up.
    dm->SetInstrumentModel(CString(L"QUORVEX 6174-C"));
}

// Saving a bin also writes the detector-data file of each channel's current head.
TEST_F(FlashInterfaceTest, SaveWritesEachChannelsDetectorFile)
{
    // Both records use slot 4 and differ only in channel and mode, so a mix-up of channels would
    // put 6 or 8 in the wrong file.
    CDetectorData* a = CDetectorData::CreateRecord(0, 4);
    CDetectorData* b = CDetectorData::CreateRecord(1, 4);
    a->SetMeasMode(6, FALSE);
    b->SetMeasMode(8, FALSE);
    dm->SetDetectorData(0, a);
    dm->SetDetectorData(1, b);
    ASSERT_TRUE(fi->SaveSettings(1));
    EXPECT_NE(HostRead("DetData0-4.txt").find("Measurement Mode:\t6\r\n"), std::string::npos);
    EXPECT_NE(HostRead("DetData1-4.txt").find("Measurement Mode:\t8\r\n"), std::string::npos);
}

// Every complete detector-data file of the channel becomes a record; a file without
// its end line is skipped and the others are still restored.
TEST_F(FlashInterfaceTest, DetectorFilesOfAChannelAreRestored)
{
    for (BYTE slot = 0; slot < 3; ++slot)
    {
        CDetectorData* r = CDetectorData::CreateRecord(1, slot);
        r->SetDigitalFilter(20 + slot, FALSE);
        ASSERT_TRUE(r->SaveSettings2Flash());
    }
    std::string cut = HostRead("DetData1-1.txt");
    // Removes the end line and what follows, leaving the filter value 21 readable in a file that
    // is nevertheless incomplete.
    cut.resize(cut.find("End of File"));
    HostWrite("DetData1-1.txt", cut);
    // Creating the records anew resets them, so 20 and 22 below can only have come from the files.
    for (BYTE slot = 0; slot < 3; ++slot)
        CDetectorData::CreateRecord(1, slot); // back to defaults
    // Taken from the fresh record instead of being written as a number, so the test still holds if
    // the default filter changes.
    const int dflt = CDetectorData::GetRecord(1, 1)->GetDigitalFilter();

    fi->RestoreDetectorData(1);
    EXPECT_EQ(CDetectorData::GetRecord(1, 0)->GetDigitalFilter(), 20);
    EXPECT_EQ(CDetectorData::GetRecord(1, 1)->GetDigitalFilter(), dflt);
    EXPECT_EQ(CDetectorData::GetRecord(1, 2)->GetDigitalFilter(), 22);
    EXPECT_TRUE(CDetectorData::GetRecord(1, 2)->IsValid());
    // A record just read equals its file, so it must not be marked as needing a save.
    EXPECT_FALSE(CDetectorData::GetRecord(1, 2)->IsDirty());
    EXPECT_EQ(dm->GetDetectorData(1), nullptr) << "the detector scan picks the record";
    fi->RestoreDetectorData(2); // no such channel: nothing
}
