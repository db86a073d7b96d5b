// The data manager's own state: selectors, tables, flags, the singleton, and the
// program exception with the file test.
#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
// Gives every test its own manager, owned by the fixture, so settings made in one test cannot
// reach the next.
class ManagerTest : public ::testing::Test
{
protected:
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
};

TEST_F(ManagerTest, SelectorsResolveToMaps)
{
    struct Case
    {
        int current;
        int selector;
        int map;
    };
    // Selectors 0 to 2 name a map directly whatever the current channel is. 3 follows the current
    // channel and 4 takes the opposite one, so with channel 1 current they give 1 and 0.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 0}, {0, 4, 1},
        {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 3, 1}, {1, 4, 0},
    };
    for (const Case& c : cases)
    {
        dm->SetCurrentChannel(c.current);
        EXPECT_EQ(dm->GetChannel(c.selector), c.map)
            << "current " << c.current << " selector " << c.selector;
    }
}

TEST_F(ManagerTest, RangeFullScaleSetsTheLimitAndIgnoresOtherRanges)
{
    dm->SetRangeFullScale(1, 3, 2.0f);
    EXPECT_FLOAT_EQ(dm->GetRangeFullScale(1, 3), 2.0f);
    // The limit is 0.98 of the full scale: 0.98 * 2.0 = 1.96. The same range on channel 0 keeps
    // its unset limit.
    EXPECT_FLOAT_EQ(dm->GetOverRangeLimit(1, 3), 1.96f);
    EXPECT_EQ(dm->GetOverRangeLimit(0, 3), FLT_MAX);
    // Range 8 is one past the last and channel 2 has no ranges. Both writes are dropped, the reads
    // give 0, and range 0 of channel 0 keeps its initial 1.0.
    dm->SetRangeFullScale(0, 8, 5.0f);
    dm->SetRangeFullScale(2, 0, 5.0f);
    EXPECT_EQ(dm->GetRangeFullScale(0, 8), 0.0f);
    EXPECT_EQ(dm->GetRangeFullScale(2, 0), 0.0f);
    EXPECT_EQ(dm->GetRangeFullScale(0, 0), 1.0f);
}

TEST_F(ManagerTest, FilterPresetsAndTheirChangedFlag)
{
    const unsigned int* presets = nullptr;
    // Fetching the presets clears the changed flag for that channel only, so this call brings
    // channel 0 to a known 0 before the writes.
    ASSERT_EQ(dm->GetDigitalFilterPresets(0, &presets), 4);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 0);
    // Valid indexes are 0 to 3; a write outside them must not raise the flag either.
    dm->SetDigitalFilterPreset(0, 4, 50);
    dm->SetDigitalFilterPreset(0, -1, 50);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 0);
    dm->SetDigitalFilterPreset(0, 1, 50);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 1);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(1), 1); // never handed out yet
    ASSERT_EQ(dm->GetDigitalFilterPresets(0, &presets), 4);
    EXPECT_EQ(presets[1], 50u);
    EXPECT_EQ(presets[0], 10u);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 0);
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(5), 0);
    EXPECT_EQ(dm->GetDigitalFilterPresets(2, &presets), 0);
    // The pointer still held channel 0's presets, so this shows that an unknown channel overwrites
    // it with null.
    EXPECT_EQ(presets, nullptr);
}

TEST_F(ManagerTest, SettingsChangedIsTestedAndCleared)
{
    dm->SetSettingsChanged(1);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    // The first call cleared the flag, so one change is reported once.
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
}

TEST_F(ManagerTest, PerChannelStateOutsideTheTwoChannelsIsUntouched)
{
    dm->SetDetectorType(2, 3);
    dm->SetScalingActive(-1, 1);
    dm->SetRawMode(2, 1);
    EXPECT_EQ(dm->GetDetectorType(2), 0);
    EXPECT_EQ(dm->IsScalingActive(-1), 0);
    EXPECT_EQ(dm->IsRawMode(2), 0);
    // Selector 2 is the instrument map, which has no mode, so neither channel may change.
    dm->SetMode(2, MODE_RMS);
    EXPECT_EQ(dm->GetMode(0), MODE_CW_CONTINUOUS);
    EXPECT_EQ(dm->GetMode(1), MODE_CW_CONTINUOUS);
    EXPECT_EQ(dm->GetMode(7), MODE_NONE);
    // No head: the stated answers.
    EXPECT_EQ(dm->GetAttenuator(0), 0);
    EXPECT_EQ(dm->GetSpotSize(0), 0.0f);
    EXPECT_EQ(dm->GetDetSize(1), 0.0f);
    EXPECT_EQ(dm->GetSatLevel(1), 0.0f);
    // With no head attached there is nothing to switch, and the reading stays 0.
    dm->SetAttenuator(0, 1, TRUE);
    EXPECT_EQ(dm->GetAttenuator(0), 0);
}

TEST(ManagerSingleton, ThreadsRacingForTheInstanceGetTheSameOne)
{
    CDataManager* seen[8] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = CDataManager::GetInstance(); });
    // All threads must be joined before the slots are read, which also makes their writes visible
    // here.
    for (auto& t : threads)
        t.join();
    for (CDataManager* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(CDataManager::GetInstance(), seen[0]);
}

TEST(QuorException, MessageJoinsClassFunctionAndText)
{
    CQuorException e(L"CElementObject", L"Constructor", L"CreateMutex Failed!");
    EXPECT_EQ(e.GetErrorMessage(), L"CElementObject::Constructor threw CreateMutex Failed!");
    EXPECT_EQ(CQuorException(L"", L"", L"").GetErrorMessage(), L":: threw ");
}

// The program catches its exception by value, as here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcatch-value"
TEST(QuorException, CaughtByValueKeepsItsTexts)
{
    try
    {
        CString message;
        message.Format(L"Invalid nIndex parameter:  %d", 10);
        throw CQuorException(CString(L"CDataManager"), CString(L"SetValue"), message);
    }
    catch (CQuorException e)
    {
        // The handler holds a copy, and the message was a local of the try block that is gone by
        // now, so the texts must live in the exception itself.
        EXPECT_EQ(e.GetClassName(), L"CDataManager");
        EXPECT_EQ(e.GetFunctionName(), L"SetValue");
        EXPECT_EQ(e.GetErrorMessage(),
                  L"CDataManager::SetValue threw Invalid nIndex parameter:  10");
    }
}
#pragma GCC diagnostic pop

class FileExistsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time out of each other's folders.
        m_root =
            std::filesystem::temp_directory_path() / ("datamap-fs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "Flash" / "Folder");
        // Must come before the file is written, because paths such as \Flash are resolved under
        // this root.
        platform::fs::SetDataRoot(m_root);
        ASSERT_TRUE(platform::fs::ReplaceFileAtomically(L"\\Flash\\Plain.txt", "x"));
    }
    void TearDown() override
    {
        std::error_code ec;
        // The test leaves Plain.txt read-only, so write permission is added back before the tree
        // is removed. The error code overloads keep a failed clean-up from throwing.
        std::filesystem::permissions(m_root / "Flash" / "Plain.txt",
                                     std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_root, ec);
    }
    std::filesystem::path m_root;
};

TEST_F(FileExistsTest, OnlyFilesWithAFileAttributeExist)
{
    EXPECT_TRUE(FileExists(L"\\Flash\\Plain.txt"));
    // Names match without regard to case, even where the host file system tells case apart.
    EXPECT_TRUE(FileExists(L"\\flash\\PLAIN.TXT"));
    EXPECT_FALSE(FileExists(L"\\Flash\\Missing.txt"));
    // A folder exists but does not count as a file.
    EXPECT_FALSE(FileExists(L"\\Flash\\Folder"));
    EXPECT_FALSE(FileExists(L"\\Flash\\..\\..\\etc\\passwd"));
    // Being read-only must not make a file look missing.
    ASSERT_TRUE(SetFileAttributesW(L"\\Flash\\Plain.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(FileExists(L"\\Flash\\Plain.txt"));
}
} // namespace
