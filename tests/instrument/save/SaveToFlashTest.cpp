#include "instrument/SaveToFlash.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "instrument/FlashInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "remote/Command.h"
#include "remote/CommandExecutive.h"
#include "remote/RawCommand.h"
#include "ui/shell/ViewMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

using testsupport::Eventually;

namespace
{
constexpr auto kLimit = std::chrono::seconds(20);

// The view-priority seam is the last step of every save: the fixture holds a
// save there until the test lets it go, and counts the saves that reached it.
class SaveToFlashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
        dm = CDataManager::GetInstance();
        dm->SetAnalogChan(2);
        SetViewPriorityForTest(
            [this]
            {
                std::unique_lock<std::mutex> lock(m);
                ++reached;
                priorityDuringSave = dm->GetMeasPriority();
                cv.notify_all();
                cv.wait(lock, [this] { return open; });
                return 80;
            });
    }
    void TearDown() override
    {
        Open();
        SetViewPriorityForTest(nullptr);
        for (int c = 0; c < 2; ++c)
            dm->SetDetectorData(c, nullptr);
        platform::fs::SetDataRoot({});
    }

    // The gate stays open for the rest of the test, so a test that needs no held save calls this
    // first and its saves run straight through.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    bool WaitReached(int n)
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate looks at the running total, so a save that arrived before this call is not
        // missed; false means the limit passed.
        return cv.wait_for(lock, kLimit, [&] { return reached >= n; });
    }
    static bool Idle(CSaveToFlash* s, DWORD saves)
    {
        // Both halves are needed: the count shows that the requested saves are done, IsWaiting
        // that the saver is back at its wait with none in progress.
        return Eventually([&] { return s->GetSaveCount() >= saves && s->IsWaiting(); });
    }
    std::string DetFile(int channel, int slot)
    {
        CString path;
        path.Format(L"\\Flash\\DetData%d-%d.txt", channel, slot);
        // A file that cannot be read gives an empty string, which lets a test check for "not
        // written yet" with a plain comparison.
        return platform::fs::ReadFile(path).value_or(std::string());
    }
    CDetectorData* Record(BYTE channel, BYTE slot)
    {
        CDetectorData* r = CDetectorData::CreateRecord(channel, slot);
        // The saver writes the channel's current record, so creating one is not enough; it must
        // also be set in the data manager.
        dm->SetDetectorData(channel, r);
        return r;
    }

    testsupport::TempFolder folder{"ze-save"};
    const std::filesystem::path root = folder.Path();
    CDataManager* dm = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int reached = 0;
    int priorityDuringSave = 0;
};
} // namespace

TEST_F(SaveToFlashTest, OnlyThreeSavers)
{
    // Valid indexes are 0 to 2; 3 is the first beyond them and 255 the largest byte value.
    EXPECT_EQ(CSaveToFlash::GetInstance(3), nullptr);
    EXPECT_EQ(CSaveToFlash::GetInstance(255), nullptr);
}

// Two requests while one is pending make one more file, holding the values current
// when it runs; the measurement thread's priority drops for the write.
TEST_F(SaveToFlashTest, TwoRequestsWhileOnePendingMakeOneWrite)
{
    CDetectorData* r = Record(0, 0);
    r->SetMeasMode(2, FALSE);
    CSaveToFlash* saver = CSaveToFlash::GetInstance(0);
    ASSERT_EQ(saver, CSaveToFlash::GetInstance(0));
    const DWORD before = saver->GetSaveCount();
    ASSERT_TRUE(Idle(saver, before));

    EXPECT_TRUE(saver->Trigger());
    ASSERT_TRUE(WaitReached(1)); // the first save has written and is held
    // The value can be read without the mutex: WaitReached took it after the hook had stored the
    // value, and the saver is now parked.
    EXPECT_EQ(priorityDuringSave, 254);
    EXPECT_NE(DetFile(0, 0).find("Measurement Mode:\t2\r\n"), std::string::npos);

    r->SetMeasMode(6, FALSE);
    EXPECT_TRUE(saver->Trigger());  // pending
    EXPECT_FALSE(saver->Trigger()); // covered by the pending one
    r->SetMeasMode(7, FALSE);       // the pending save writes what is current then
    Open();
    // Two saves for three requests: the held one wrote mode 2, the pending one writes mode 7, and
    // mode 6 never reaches the file.
    ASSERT_TRUE(Idle(saver, before + 2));
    EXPECT_EQ(saver->GetSaveCount(), before + 2);
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(dm->GetMeasPriority(), 80);
    EXPECT_NE(DetFile(0, 0).find("Measurement Mode:\t7\r\n"), std::string::npos);
}

TEST_F(SaveToFlashTest, NoRecordNoFile)
{
    Open();
    dm->SetDetectorData(1, nullptr);
    CSaveToFlash* saver = CSaveToFlash::GetInstance(1);
    const DWORD before = saver->GetSaveCount();
    ASSERT_TRUE(Idle(saver, before));
    saver->Trigger();
    // The save count rises even when there is no record to write, so this wait ends.
    ASSERT_TRUE(Idle(saver, before + 1));
    EXPECT_TRUE(platform::fs::FindFiles(L"\\Flash\\DetData1-*.txt").empty());
}

// A channel saver and a bin save never write one detector-data file at once: the
// saver waits while the file's lock is held.
TEST_F(SaveToFlashTest, WritesOfOneFileNeverOverlap)
{
    Open();
    CDetectorData* r = Record(1, 3);
    r->SetMeasMode(3, FALSE);
    HANDLE lock = CFlashInterface::GetDetectorFileLock(1, 3);
    ASSERT_NE(lock, nullptr);
    // A mutex belongs to the thread that took it, so the saver's thread has to wait here until
    // this same thread releases it.
    ASSERT_EQ(WaitForSingleObject(lock, INFINITE), WAIT_OBJECT_0);

    CSaveToFlash* saver = CSaveToFlash::GetInstance(1);
    const DWORD before = saver->GetSaveCount();
    ASSERT_TRUE(Idle(saver, before));
    saver->Trigger();
    // Waiting until the saver is queued on the lock gives the next check its meaning; otherwise
    // the file might be absent just because the save had not started.
    ASSERT_TRUE(Eventually([&] { return platform::kernel::WaitingThreads(lock) == 1; }));
    EXPECT_EQ(DetFile(1, 3), "") << "written while another writer held the file";
    ReleaseMutex(lock);
    ASSERT_TRUE(Idle(saver, before + 1));
    EXPECT_NE(DetFile(1, 3).find("Measurement Mode:\t3\r\n"), std::string::npos);
}

CCommand* SaveCommand()
{
    CCommandExecutive* exec = CCommandExecutive::GetInstance();
    CRawCommand raw;
    raw.Parse(CString(L"*SAV 1"));
    raw.SetPort(COMM_PORT_LOCAL);
    CCommand* command = exec->FindCommand(&raw);
    // An unknown command comes back as the executive's bad-command object, not as null; it is
    // turned into null so that callers can test for it simply.
    return command == exec->GetBadCommand() ? nullptr : command;
}

// Saver 2 has bin 1 saved by the command executive ("*SAV 1" as the front panel).
TEST_F(SaveToFlashTest, SettingsSaverWritesBinOneThroughTheExecutive)
{
    if (!SaveCommand()) GTEST_SKIP() << "no *SAV command registered in this build";
    Open();
    dm->SetAnalogChan(1);
    dm->SetMultiplier1(0, 3.5f);
    CSaveToFlash* saver = CSaveToFlash::GetInstance(CSaveToFlash::kSettingsSaver);
    const DWORD before = saver->GetSaveCount();
    ASSERT_TRUE(Idle(saver, before));
    saver->Trigger();
    ASSERT_TRUE(Idle(saver, before + 1));
    const auto bin = platform::fs::ReadFile(L"\\Flash\\UsrCfg1.txt");
    ASSERT_TRUE(bin.has_value());
    EXPECT_NE(bin->find("Multiplier1-0:\t3.500000E+00\r\n"), std::string::npos);
    EXPECT_NE(bin->find("End of File\r\n"), std::string::npos);
    // The data manager is shared by the tests, so the multiplier is put back to 1.
    dm->SetMultiplier1(0, 1.0f);
}

// What the settings saver hands the executive: the line, its source, its thread.
class CSaveProbe : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override
    {
        // Runs on the saver's thread while the test reads the fields from its own, hence the lock.
        std::lock_guard<std::mutex> guard(lock);
        ++runs;
        source = raw->GetPort();
        params = raw->GetParamText();
        thread = std::this_thread::get_id();
    }
    std::mutex lock;
    int runs = 0;
    int source = -1;
    CString params;
    std::thread::id thread;
};

// The probe stands in for "*SAV" while the test runs.
TEST_F(SaveToFlashTest, SettingsSaverSubmitsSaveOneAsTheFrontPanel)
{
    Open();
    static CSaveProbe probe;
    {
        // What an earlier run recorded is not this run's.
        std::lock_guard<std::mutex> guard(probe.lock);
        probe.runs = 0;
        probe.source = -1;
        probe.params = CString();
        probe.thread = {};
    }
    CCommand* real = SaveCommand();
    CCommandExecutive::GetInstance()->AddCommand(CString(L"*SAV"), &probe);
    struct CPutBack
    {
        CCommand* real;
        ~CPutBack()
        {
            if (real) CCommandExecutive::GetInstance()->AddCommand(CString(L"*SAV"), real);
        }
    } putBack{real};
    CSaveToFlash* saver = CSaveToFlash::GetInstance(CSaveToFlash::kSettingsSaver);
    const DWORD before = saver->GetSaveCount();
    ASSERT_TRUE(Idle(saver, before));
    saver->Trigger();
    ASSERT_TRUE(Idle(saver, before + 1));
    std::lock_guard<std::mutex> guard(probe.lock);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(probe.source, COMM_PORT_LOCAL);
    EXPECT_EQ(probe.params.str(), L"1");
    EXPECT_NE(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(priorityDuringSave, 254);
    EXPECT_EQ(dm->GetMeasPriority(), 80);
}
