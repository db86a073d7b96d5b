// The detector-data file: layout, round trip, and files that must be refused whole.
#include "board/HeadImage.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Builds one source record from a head image, changes a few user settings and keeps its file text.
// The tests edit copies of that text and restore them into fresh records, so each check starts
// from a file known to be good.
class DetectorFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        board::HeadDescription h = board::DefaultHead(4);
        // Three table rows, so the file must say three data points. The values have exact binary
        // forms or are read back as text, which lets the tests compare without a tolerance.
        h.table = {{800, 0.5f, 0.005f}, {900, 0.625f, 0.00625f}, {1000, 0.75f, 0.0075f}};
        h.endWavelength = 1000;
        h.impedance = 50.0f;
        h.attSerial = "A4001";
        // Written in decimal in the file: 0x4005 is 4 * 4096 + 5 = 16389.
        h.configuration = 0x4005;
        // Negative, so the layout test can see that the sign reaches the file.
        h.pidGains[1] = -7;
        auto img = board::BuildHeadImage(h);
        ASSERT_TRUE(src.DecodeImage(img.data(), static_cast<UINT>(img.size())));
        // The two calls fill one user row for 850: the FALSE value becomes its second column and
        // the TRUE value its third.
        src.SetResponsivity(850, 2.5f, FALSE);
        src.SetResponsivity(850, 0.025f, TRUE);
        src.SetMeasMode(2, TRUE);
        src.SetSpotSize(0.5f, TRUE);
        // The set-up calls above count as changes, so the flag is cleared and src starts
        // unmodified.
        src.TestAndClearDirty();
        text = src.ComposeFileText();
    }

    // Counts CR LF pairs and moves two characters on after each, so a line feed on its own would
    // not be taken as a line end.
    static int Lines(const std::string& t)
    {
        int n = 0;
        for (std::size_t i = t.find("\r\n"); i != std::string::npos; i = t.find("\r\n", i + 2))
            ++n;
        return n;
    }

    // Channel 0 and slot 1, the two numbers that also form the file name DetData0-1.txt.
    CDetectorData src{0, 1, FALSE};
    std::string text;
};

TEST_F(DetectorFile, Layout)
{
    // Searching backwards from position 0 can match only at the very start, so these lines must
    // open the file.
    EXPECT_EQ(text.rfind("Family:\t4\r\nModel:\tPD-4000\r\nThermopile Type:\t3\r\n"
                         "Ser. Number:\tF4001\r\nAtt. Ser. Number:\tA4001\r\n",
                         0),
              0u);
    EXPECT_NE(
        text.find("Start Wavelength:\t800\r\nInit. Wavelength:\t800\r\nEnd Wavelength:\t1000\r\n"
                  "Cal. Temp.:\t25.0\r\nArea:\t2.000000E-01\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("Impedance:\t5.000000E+01\r\n"), std::string::npos);
    EXPECT_NE(text.find("Configuration:\t16389\r\nRdbk Therm SH Coeff 0:\t"), std::string::npos);
    EXPECT_NE(text.find("TEC PID Gains 1:\t-7\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data Points:\t3\r\n800\t5.000000E-01\t"), std::string::npos);
    EXPECT_NE(text.find("1000\t7.500000E-01\t"), std::string::npos);
    EXPECT_NE(text.find("850\t2.500000E+00\t2.500000E-02\r\n"), std::string::npos);
    // An unused user row is written as zeros and not left out. The last of them stands directly
    // before the display precision line.
    EXPECT_NE(text.find("0\t0.000000E+00\t0.000000E+00\r\nDisp. Prec:\t4\r\n"), std::string::npos);
    EXPECT_NE(text.find("Measurement Mode:\t2\r\n"), std::string::npos);
    EXPECT_NE(text.find("Spot Size:\t5.000000E-01\r\n"), std::string::npos);
    // The end line has 11 characters plus CR and LF, which gives the 13 taken here.
    EXPECT_EQ(text.substr(text.size() - 13), "End of File\r\n");
    // 37 fixed lines, the table, always 25 user rows, 8 settings and the end line.
    EXPECT_EQ(Lines(text), 37 + 3 + 25 + 8 + 1);
}

TEST_F(DetectorFile, RoundTrip)
{
    CDetectorData r(0, 1, FALSE);
    ASSERT_TRUE(r.RstrStngsFromFlsh(text.c_str()));
    // Composing the text again compares every value the file holds in one step, including those
    // without a check of their own below.
    EXPECT_EQ(r.ComposeFileText(), text);
    EXPECT_TRUE(r.IsValid());
    EXPECT_FALSE(r.IsDirty());
    EXPECT_EQ(r.GetModel(), CString(L"PD-4000"));
    EXPECT_EQ(r.GetMeasMode(), 2);
    EXPECT_EQ(r.GetUserCount(), 1);
    // 2.5 and 0.625 are exact in binary and in the file's six decimals, so exact comparison holds
    // after the trip through text.
    EXPECT_EQ(r.GetResponsivity(850, FALSE), 2.5f);
    EXPECT_EQ(r.GetResponsivity(900, FALSE), 0.625f);
    EXPECT_EQ(r.HasAttSwitch(), TRUE);
    // Persisted copies are the restored values: setting them again is no change.
    r.SetMeasMode(2, TRUE);
    r.SetSpotSize(0.5f, TRUE);
    r.SetUnits(CString(L"W"), TRUE);
    EXPECT_FALSE(r.IsDirty());
}

// A value that its own command would refuse comes back as the setting's default (the
// head's family 4: modes 1-5 and 8, ranges 0-7).
TEST_F(DetectorFile, ValuesTheirCommandsRefuseFallBackToTheirDefaults)
{
    struct Case
    {
        const char* key;
        const char* value;
        // Plain function pointers that return double let integer and float settings share one
        // table. The lambdas capture nothing, so they convert to this type.
        double (*get)(const CDetectorData&);
        // Defaults that are not exact in binary are given as float literals. Widened to double,
        // 0.2f equals what the getter returns, whereas 0.2 would not.
        double want;
    };
    auto mode = [](const CDetectorData& r) -> double { return r.GetMeasMode(); };
    auto range = [](const CDetectorData& r) -> double { return r.GetRange(); };
    const Case cases[] = {
        {"Measurement Mode", "99", mode, 1},
        {"Measurement Mode", "-1", mode, 1},
        {"Measurement Mode", "6", mode, 1}, // not a mode of the family
        {"Measurement Mode", "8", mode, 8},
        {"Measurement Range", "8", range, 6},
        {"Measurement Range", "7", range, 7},
        {"Measurement Range Mode", "2",
         [](const CDetectorData& r) -> double { return r.GetRangeMode(); }, 1},
        {"Analog Filter", "5", [](const CDetectorData& r) -> double { return r.GetAnalogFilter(); },
         4},
        {"Digital Filter", "10001",
         [](const CDetectorData& r) -> double { return r.GetDigitalFilter(); }, 0},
        {"Measurement Timeout", "9",
         [](const CDetectorData& r) -> double { return r.GetMeasTimeout(); }, 1000},
        {"Therm Prediction", "2",
         [](const CDetectorData& r) -> double { return r.GetThermPrediction(); }, 1},
        {"Attenuator status", "3",
         [](const CDetectorData& r) -> double { return r.GetAttStatus(); }, 0},
        {"Init. Wavelength", "1200",
         [](const CDetectorData& r) -> double { return r.GetInitWavelength(); }, 800},
        {"Spot Size", "0.000000E+00",
         [](const CDetectorData& r) -> double { return r.GetSpotSize(); }, 0.2f},
        {"Sat Level", "-1.000000E+00",
         [](const CDetectorData& r) -> double { return r.GetSatLevel(); }, 0.001f},
    };
    for (const Case& c : cases)
    {
        std::string t = text;
        // The colon and tab belong to the key, so "Measurement Range" does not match the
        // "Measurement Range Mode" line. For "Measurement Mode" the value starts 16 + 2 = 18
        // characters after the match and runs up to the carriage return.
        const std::size_t at = t.find(std::string(c.key) + ":\t") + std::string(c.key).size() + 2;
        t.replace(at, t.find('\r', at) - at, c.value);
        CDetectorData r(0, 1, FALSE);
        // The file is still accepted: a readable number out of range costs only its own setting,
        // while a broken layout makes the whole file refused.
        ASSERT_TRUE(r.RstrStngsFromFlsh(t.c_str())) << c.key;
        EXPECT_EQ(c.get(r), c.want) << c.key << " " << c.value;
    }
}

TEST_F(DetectorFile, ThermopileTypeAndWavelengthsComeFromTheFile)
{
    std::string t = text;
    // The label, the tab and the old digit make 18 characters. The head image gave type 3, so
    // reading back 1 shows that the file decides.
    t.replace(t.find("Thermopile Type:\t3"), 18, "Thermopile Type:\t1");
    // The leading line end ties the match to the start of a row, so a 900 elsewhere in a number is
    // not hit. The row keeps its 0.625 and only moves to 950.
    t.replace(t.find("\r\n900\t"), 6, "\r\n950\t");
    CDetectorData r(0, 1, FALSE);
    ASSERT_TRUE(r.RstrStngsFromFlsh(t.c_str()));
    EXPECT_EQ(r.GetThermopileType(), 1);
    EXPECT_EQ(r.GetResponsivity(950, FALSE), 0.625f);
}

TEST_F(DetectorFile, ShortOrMalformedFileIsRefusedWhole)
{
    // The line must occur in the text exactly as given. If it did not, find would return npos and
    // erase would throw, so a case cannot pass by leaving the file unchanged.
    auto erase = [this](const std::string& line)
    {
        std::string t = text;
        t.erase(t.find(line), line.size());
        return t;
    };
    // Replaces the first match in a copy. As with erase, a string that is not found throws instead
    // of giving an unchanged file.
    auto replace = [this](const std::string& from, const std::string& to)
    {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Each entry breaks the layout in one way: cut short, a line or row gone, two lines in the
    // wrong order, a value that is no number, or a point count that does not fit the rows. In the
    // swapped case both lines are well formed, so only their order is wrong.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut in the table", text.substr(0, text.find("1000\t"))},
        {"cut before the end line", text.substr(0, text.size() - 13)},
        {"cut inside a line", text.substr(0, text.find("Measurement Mode:\t") + 10)},
        {"empty", std::string()},
        {"missing line", erase("Impedance:\t5.000000E+01\r\n")},
        {"missing user row", erase("850\t2.500000E+00\t2.500000E-02\r\n")},
        {"lines swapped", replace("Analog Filter:\t4\r\nDigital Filter:\t0\r\n",
                                  "Digital Filter:\t0\r\nAnalog Filter:\t4\r\n")},
        {"not a number", replace("Measurement Range:\t6", "Measurement Range:\tsix")},
        {"row without a tab", replace("800\t5.000000E-01\t", "800 5.000000E-01 ")},
        {"more points than rows", replace("Data Points:\t3", "Data Points:\t4")},
    };
    for (const auto& [name, t] : cases)
    {
        CDetectorData r(0, 1, FALSE);
        // 7 is neither the 2 in the file nor the default 1. Finding it unchanged shows that a
        // refused file has not altered settings, even when the break comes after the mode line.
        r.SetMeasMode(7, FALSE);
        EXPECT_FALSE(r.RstrStngsFromFlsh(t.c_str())) << name;
        EXPECT_FALSE(r.IsValid()) << name;
        EXPECT_EQ(r.GetMeasMode(), 7) << name;
        EXPECT_EQ(r.GetModel(), CString(L"Invalid Cal.")) << name;
        // A refused file gives no usable table: the record reports 255 points and the model name
        // "Invalid Cal.", not the part read before the break.
        EXPECT_EQ(r.GetNumPoints(), 255) << name;
    }
    CDetectorData r(0, 1, FALSE);
    // A null text is refused like an empty one.
    EXPECT_FALSE(r.RstrStngsFromFlsh(nullptr));
}

TEST_F(DetectorFile, DataPointCountIsTakenModulo256)
{
    // 259 points read as 3.
    std::string t = text;
    // The three table rows still follow, so a count of 259 - 256 = 3 matches them and the file is
    // accepted.
    t.replace(t.find("Data Points:\t3"), 14, "Data Points:\t259");
    CDetectorData r(0, 1, FALSE);
    ASSERT_TRUE(r.RstrStngsFromFlsh(t.c_str()));
    EXPECT_EQ(r.GetNumPoints(), 3);
}

TEST_F(DetectorFile, TextThatWouldBreakTheLinesIsWrittenSafely)
{
    CDetectorData r(0, 1, FALSE);
    ASSERT_TRUE(r.RstrStngsFromFlsh(text.c_str()));
    r.SetUnits(CString(L""), FALSE);
    // The file is read line by line in a fixed order, so a line end inside a value would shift all
    // that follows. CR and LF each become a blank, giving two between W and X, and an empty unit
    // is written as one blank.
    r.SetAttUnits(CString(L"W\r\nX"), FALSE);
    const std::string t = r.ComposeFileText();
    EXPECT_NE(t.find("Units:\t \r\nAtt. Units:\tW  X\r\n"), std::string::npos);
    CDetectorData back(0, 1, FALSE);
    EXPECT_TRUE(back.RstrStngsFromFlsh(t.c_str()));
}

class DetectorFileOnDisk : public DetectorFile
{
protected:
    void SetUp() override
    {
        DetectorFile::SetUp();
        // The process number keeps test runs that go on at the same time in separate folders.
        // Leftovers under the same number are removed first.
        root = std::filesystem::temp_directory_path() / ("det-file-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
    }
    void TearDown() override
    {
        // Also runs when a test stops at an ASSERT, so an armed write failure does not reach the
        // next test.
        platform::fs::fault::ClearWriteFailure();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

TEST_F(DetectorFileOnDisk, SavedUnderChannelAndSlot)
{
    EXPECT_EQ(src.GetFilePath(), CString(L"\\Flash\\DetData0-1.txt"));
    ASSERT_TRUE(src.SaveSettings2Flash());
    const auto back = platform::fs::ReadFile(L"\\Flash\\DetData0-1.txt");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, text);
}

TEST_F(DetectorFileOnDisk, FailedWriteKeepsTheLastGoodFile)
{
    ASSERT_TRUE(src.SaveSettings2Flash());
    // Changes the text that would be saved. A file that still equals the old text therefore proves
    // that the failed save did not replace it.
    src.SetMeasMode(5, TRUE);
    // Armed only after the first save, so a complete file is already in place when the second one
    // fails.
    platform::fs::fault::FailWritesAfter(100, L"DetData");
    EXPECT_FALSE(src.SaveSettings2Flash());
    platform::fs::fault::ClearWriteFailure();
    const auto back = platform::fs::ReadFile(L"\\Flash\\DetData0-1.txt");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, text);
}
} // namespace
