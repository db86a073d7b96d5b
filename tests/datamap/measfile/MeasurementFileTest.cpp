// The measurement file: its text, the name search, the status-line texts of each
// outcome with their 1000 ms, and saves served by the stores' own threads.
#include "MeasFileFixture.h"
#include "support/Eventually.h"

#include "datamap/MeasurementFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using testsupport::Eventually;

namespace
{
// A status text with the moment it appeared. The defaulted comparison lets a test check a whole
// sequence of texts and times in one expectation.
struct Shown
{
    std::wstring text;
    std::uint64_t at; // simulated ms
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Shown. Failures
// then print readable text and time rather than raw bytes.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << '"' << CString(s.text).ToUtf8() << "\" at " << s.at;
}

// The writer with every status text it shows recorded against the simulated clock.
class WatchedFile : public CMeasurementFile
{
public:
    using CMeasurementFile::CMeasurementFile;
    std::vector<Shown> shown;

protected:
    void ShowStatus(const CString& text) override
    {
        // The time is read before the base class runs, so nothing done there can shift it. The
        // call is still passed on because the tests also check the real hint text.
        shown.push_back({text.str(), platform::clock::NowMs()});
        CMeasurementFile::ShowStatus(text);
    }
};

const std::wstring kDownloading = L"Downloading measurements to USB Flash drive...";
const std::wstring kCannotWrite = L"Unable to write to file";

std::string SampleLines(unsigned int n, float (*value)(unsigned int))
{
    std::string s;
    char line[32];
    for (unsigned int i = 0; i < n; ++i)
    {
        std::snprintf(line, sizeof line, "%E\r\n", static_cast<double>(value(i)));
        s += line;
    }
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size is compared first because the unsigned subtraction would wrap for a text shorter
    // than the tail, such as a file that is still empty.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class MeasurementFileTest : public MeasFileFixture
{
protected:
    // Runs the save on the calling thread with a new writer, so the returned list holds the texts
    // of this one save.
    std::vector<Shown> Save()
    {
        WatchedFile file(Store());
        file.Save();
        return file.shown;
    }
    // The store's header lines as UTF-8, without the Units and End of Header lines that follow
    // them in the file. It matches the file byte for byte only while the header is plain ASCII.
    std::string Header()
    {
        std::string s;
        for (int i = 0; i < CDataStore::kHeaderLines; ++i)
            s += Store().GetHeaderLine(i).ToUtf8() + "\r\n";
        return s;
    }
};

TEST_F(MeasurementFileTest, HeaderUnitsAndOneValuePerLineInTheSystemCodePage)
{
    dm->SetIdentity(L"Meter \u00B5 1");
    dm->SetUnits(0, UNITS_WATTS_CM2);
    dm->SetWL(0, 1064);
    Record({0.5f, 1.25e-3f, -2.0f, 6.5e7f});
    // Taken at the start: a later change of the units does not reach the file.
    dm->SetUnits(0, UNITS_JOULES);
    // Both texts are expected at this same time: a successful save does not advance the simulated
    // clock.
    const std::uint64_t t0 = platform::clock::NowMs();

    EXPECT_EQ(Save(), (std::vector<Shown>{{kDownloading, t0}, {L"Ready", t0}}));

    const std::string text = Read(0);
    ASSERT_FALSE(text.empty());
    std::string header = Header();
    // The identity's micro sign as its one Windows-1252 byte.
    const std::string idn = "IDN: Meter \xB5 1\r\n";
    ASSERT_NE(header.find("IDN: Meter \xC2\xB5 1\r\n"), std::string::npos);
    // The UTF-8 form is one byte longer than the Windows-1252 form, hence the size plus one. The
    // assertion above makes sure there is something to replace.
    header.replace(header.find("IDN: "), idn.size() + 1, idn);
    EXPECT_NE(header.find("Wavelength: 1064\r\n"), std::string::npos);
    // The unit is written in its file name form, W/cm2, without the superscript, and is still the
    // one set before recording.
    EXPECT_EQ(text, header + "Units: W/cm2\r\n"
                             "End of Header\r\n"
                             "5.000000E-01\r\n"
                             "1.250000E-03\r\n"
                             "-2.000000E+00\r\n"
                             "6.500000E+07\r\n"
                             "End of Data\r\n");
    EXPECT_EQ(dm->GetHintText(), L"Ready");
}

// Nothing is recorded here, yet the save still produces a complete file: header prefixes without
// values, unit A and both end markers.
TEST_F(MeasurementFileTest, StoreNeverStartedGivesTheBarePrefixesAndNoSamples)
{
    Save();
    EXPECT_EQ(Read(0), "Detector Model: \r\n"
                       "Detector SN: \r\n"
                       "Meter Model: \r\n"
                       "Wavelength: \r\n"
                       "Attenuator Status: \r\n"
                       "Range Mode: \r\n"
                       "Store Interval: \r\n"
                       "Analog Filter: \r\n"
                       "Digital Filter: \r\n"
                       "Mode: \r\n"
                       "Responsivity: \r\n"
                       "Units: A\r\n"
                       "End of Header\r\n"
                       "End of Data\r\n");
}

TEST_F(MeasurementFileTest, SamplesAcrossSeveralBlocksAreEachWrittenOnce)
{
    // 14 bytes a line: 30000 lines are 420000 bytes, more than three blocks.
    auto value = [](unsigned int i) { return static_cast<float>(i) + 0.25f; };
    // Quarters are exact in a float at this size, and 29999.25 fits the seven digits of %E.
    // Neighbouring lines therefore differ, and a sample lost or repeated at a block border changes
    // the text.
    RecordCount(30000, value);
    Save();
    const std::string text = Read(0);
    const std::string body = "End of Header\r\n" + SampleLines(30000, value) + "End of Data\r\n";
    ASSERT_TRUE(EndsWith(text, body));
    // The tail check says nothing about what comes before it, so the total size rules out extra
    // bytes between the header and the samples.
    EXPECT_EQ(text.size(), Header().size() + std::string("Units: A\r\n").size() + body.size());
}

TEST_F(MeasurementFileTest, RingStoreIsWrittenFromItsOldestSample)
{
    // With three places, samples 4 and 5 overwrite 1 and 2. The oldest one left is 3, which sits
    // in the middle of the overwritten ring and must still come out first.
    Store().SetContinuous(1);
    Store().SetSize(3);
    Store().Clear();
    Store().SetRecording(1);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        Store().AddSample(x);
    Save();
    EXPECT_TRUE(EndsWith(Read(0), "End of Header\r\n3.000000E+00\r\n4.000000E+00\r\n"
                                  "5.000000E+00\r\nEnd of Data\r\n"));
}

// The files already on the drive and the number the next save has to take.
struct NameCase
{
    const char* name;
    std::vector<std::string> present;
    int expected;
};

// The search takes the first gap rather than the number after the highest: with 000, 001, 002 and
// 004 present it gives 3. Case is ignored in the comparison, but the whole name must match, so
// VA61740000.dat blocks nothing.
TEST_F(MeasurementFileTest, TakesTheLowestFreeNumberAndLeavesOtherFilesAlone)
{
    const NameCase cases[] = {
        {"empty drive", {}, 0},
        {"000 and 001 present", {"VA6174000.dat", "VA6174001.dat"}, 2},
        {"000 missing, 001 present", {"VA6174001.dat"}, 0},
        {"a gap after 002",
         {"VA6174000.dat", "VA6174001.dat", "VA6174002.dat", "VA6174004.dat"},
         3},
        {"names in another case", {"va6174000.DAT", "VA6174001.Dat"}, 2},
        {"other files do not count", {"VA6174000.txt", "VA61740000.dat", "notes.dat"}, 0},
    };
    Record({1.0f});
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The drive is emptied for each case, or files from the previous one would change the
        // lowest free number.
        std::filesystem::remove_all(Drive());
        std::filesystem::create_directory(Drive());
        for (const std::string& name : c.present)
            Put(name, "old");
        // The search must not create the file itself, or the save below would move on to the next
        // number.
        EXPECT_EQ(CMeasurementFile::FindFreeNumber(), c.expected);
        Save();
        EXPECT_TRUE(EndsWith(Read(c.expected), "1.000000E+00\r\nEnd of Data\r\n"));
        for (const std::string& name : c.present)
            EXPECT_EQ(ReadHost(Drive() / name), "old") << name;
        // One file more than before: the save adds its own and leaves nothing else behind.
        EXPECT_EQ(FilesOnDrive(), static_cast<int>(c.present.size()) + 1);
    }
}

TEST_F(MeasurementFileTest, AllThousandNamesTakenWritesNothingAndShowsNoMessage)
{
    for (int n = 0; n < CMeasurementFile::kMaxFiles; ++n)
        Put(Name(n), "old");
    EXPECT_EQ(CMeasurementFile::FindFreeNumber(), -1);
    Record({1.0f});
    const std::uint64_t t0 = platform::clock::NowMs();
    // With no number free, the saved text is put back at once: no download text, no error text and
    // no wait of 1000 ms.
    EXPECT_EQ(Save(), (std::vector<Shown>{{L"Ready", t0}}));
    EXPECT_EQ(FilesOnDrive(), CMeasurementFile::kMaxFiles);
    EXPECT_EQ(Read(0), "old");
    EXPECT_EQ(Read(999), "old");
    EXPECT_EQ(dm->GetHintText(), L"Ready");
}

struct FailureCase
{
    const char* name;
    // Breaks the drive in one particular way. It is handed the fixture because the lambdas capture
    // nothing and reach the drive and the data map through its public members.
    std::function<void(MeasFileFixture&)> setUp;
    std::wstring message;
};

TEST_F(MeasurementFileTest, FailuresShowTheirTextForOneSecondThenTheSavedText)
{
    const FailureCase cases[] = {
        {"no USB drive (THUMBDRIVE 0)", [](MeasFileFixture& f) { f.dm->SetThumbDrive(0); },
         L"USB Flash Drive Missing"},
        {"drive pulled since housekeeping looked",
         [](MeasFileFixture& f) { std::filesystem::remove_all(f.Drive()); }, kCannotWrite},
        {"the drive's folder is a plain file",
         [](MeasFileFixture& f)
         {
             std::filesystem::remove_all(f.Drive());
             std::ofstream(f.Drive()) << "x";
         },
         kCannotWrite},
    };
    Record({1.0f, 2.0f});
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, which may have removed the folder or cleared the drive flag.
        // The new fault has to come after this, or it would be undone too.
        std::filesystem::remove_all(Drive());
        std::filesystem::create_directory(Drive());
        dm->SetThumbDrive(1);
        c.setUp(*this);
        dm->SetHintText(L"Ready");
        const std::uint64_t t0 = platform::clock::NowMs();
        // The download text is absent because these saves fail before any sample is written. The
        // second entry shows that the message stays up for 1000 ms of simulated time.
        EXPECT_EQ(Save(), (std::vector<Shown>{{c.message, t0}, {L"Ready", t0 + 1000}}));
        EXPECT_EQ(dm->GetHintText(), L"Ready");
        // Two of the cases leave no folder to look into. Where the drive is still a folder, the
        // failed save must not have left a file in it.
        if (std::filesystem::is_directory(Drive()))
        {
            EXPECT_EQ(FilesOnDrive(), 0);
        }
    }
}

TEST_F(MeasurementFileTest, FileCutShortByTheDriveIsReportedNotPassedOffAsWritten)
{
    auto value = [](unsigned int i) { return static_cast<float>(i); };
    // 20000 lines of 14 bytes are 280000 bytes, so a limit of 200000 bytes is reached among the
    // samples, well before the end marker.
    RecordCount(20000, value);
    // The drive fills up inside the second block of samples.
    platform::fs::fault::FailWritesAfter(200000, L"VA6174");
    const std::uint64_t t0 = platform::clock::NowMs();
    // Unlike a drive that fails at the start, this save first shows the download text, then the
    // error at the same simulated time, and restores the old text 1000 ms later.
    EXPECT_EQ(Save(),
              (std::vector<Shown>{{kDownloading, t0}, {kCannotWrite, t0}, {L"Ready", t0 + 1000}}));
    // The partial file stays on the drive with what was written up to the limit. The missing End
    // of Data line is what marks it as incomplete.
    const std::string text = Read(0);
    EXPECT_EQ(text.size(), 200000u);
    EXPECT_EQ(text.find("End of Data"), std::string::npos);
    EXPECT_EQ(dm->GetHintText(), L"Ready");
}

TEST_F(MeasurementFileTest, TheSavedTextIsTheOneShownWhenTheSaveStarted)
{
    Record({1.0f});
    // Set after recording has begun, so a text remembered from the start of the recording would be
    // Ready and fail the checks below.
    dm->SetHintText(L"Auto-ranging");
    Save();
    EXPECT_EQ(Store().GetSavedHint(), L"Auto-ranging");
    EXPECT_EQ(dm->GetHintText(), L"Auto-ranging");
}

// ---- saves served by the stores' save threads, with the writer the stores come with

TEST_F(MeasurementFileTest, SaveRequestIsServedByTheStoresOwnThread)
{
    Record({0.5f});
    Store().RequestSave();
    ASSERT_TRUE(Eventually(
        [&] {
            // Both conditions are polled: the file can already be complete while the download text
            // is still showing.
            return EndsWith(Read(0), "5.000000E-01\r\nEnd of Data\r\n") &&
                   dm->GetHintText() == L"Ready";
        }));
    EXPECT_EQ(FilesOnDrive(), 1);
}

TEST_F(MeasurementFileTest, BothChannelsSavingAtOnceGetAFileEach)
{
    CDetectorData headB{1, 0, FALSE};
    dm->SetDetectorData(1, &headB);
    // Repeated rounds give the two save threads more chances to overlap in the search for a free
    // name.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(Drive());
        std::filesystem::create_directory(Drive());
        // The two channels record different values, so the content of a file tells which store
        // wrote it.
        Record({1.0f}, 0);
        Record({2.0f}, 1);
        Store(0).RequestSave();
        Store(1).RequestSave();
        const std::string one = "End of Header\r\n1.000000E+00\r\nEnd of Data\r\n";
        const std::string two = "End of Header\r\n2.000000E+00\r\nEnd of Data\r\n";
        ASSERT_TRUE(Eventually(
            [&]
            {
                const std::string a = Read(0), b = Read(1);
                // Either thread may get number 0, so both pairings are accepted, but two files
                // with the same content are not. The hint must end as Ready even if one save began
                // while the other's text was showing.
                return ((EndsWith(a, one) && EndsWith(b, two)) ||
                        (EndsWith(a, two) && EndsWith(b, one))) &&
                       dm->GetHintText() == L"Ready";
            }));
        EXPECT_EQ(FilesOnDrive(), 2);
    }
    // headB is local to this test while the data map lives on in the fixture, so its pointer is
    // taken out before headB is destroyed.
    dm->SetDetectorData(1, nullptr);
}
} // namespace
