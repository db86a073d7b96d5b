// The save check of the measurement engine drives the savers: lock-step interrupts on
// the simulated board.
#include "instrument/measure/Rig.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include "instrument/FlashInterface.h"
#include "instrument/SaveToFlash.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using testsupport::Eventually;

namespace
{
bool Idle(CSaveToFlash* s, DWORD saves)
{
    return Eventually([&] { return s->GetSaveCount() >= saves && s->IsWaiting(); });
}

class PeriodicSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
        rig = std::make_unique<measure_rig::Rig>();
        rig->Setup(0, {});
        for (BYTE i = 0; i < 3; ++i)
        {
            saver[i] = CSaveToFlash::GetInstance(i);
            ASSERT_TRUE(Idle(saver[i], 0));
            before[i] = saver[i]->GetSaveCount();
        }
        det = rig->dm->GetDetectorData(0);
        det->TestAndClearDirty();
        rig->dm->TestAndClearSettingsChanged();
        rig->Start(1);
    }
    void TearDown() override
    {
        rig.reset();
        platform::fs::SetDataRoot({});
    }
    DWORD Saves(int i) { return saver[i]->GetSaveCount() - before[i]; }

    testsupport::TempFolder folder{"ze-periodic"};
    const std::filesystem::path root = folder.Path();
    std::unique_ptr<measure_rig::Rig> rig;
    CSaveToFlash* saver[3] = {};
    DWORD before[3] = {};
    CDetectorData* det = nullptr;
};
} // namespace

// A remembered head setting reaches its detector-data file within 5000 interrupts;
// several changes of the settings within one period make one save of bin 1.
TEST_F(PeriodicSave, ChangesWithinOnePeriodMakeOneSave)
{
    ASSERT_TRUE(rig->Fire(1000));
    det->SetMeasMode(5, TRUE);
    rig->dm->SetMultiplier1(0, 2.0f);
    ASSERT_TRUE(rig->Fire(1000));
    rig->dm->SetMultiplier1(0, 3.0f);
    rig->dm->SetCustomWavelength(2, 999);
    ASSERT_TRUE(rig->Fire(3000));
    ASSERT_TRUE(Idle(saver[0], before[0] + 1));
    ASSERT_TRUE(Idle(saver[2], before[2] + 1));
    EXPECT_EQ(Saves(0), 1u);
    EXPECT_EQ(Saves(1), 0u);
    EXPECT_EQ(Saves(2), 1u);
    const auto file = platform::fs::ReadFile(L"\\Flash\\DetData0-0.txt");
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find("Measurement Mode:\t5\r\n"), std::string::npos);

    // Nothing changed in the next period: nothing is saved.
    ASSERT_TRUE(rig->Fire(5000));
    EXPECT_TRUE(Idle(saver[2], before[2] + 1));
    EXPECT_EQ(Saves(0), 1u);
    EXPECT_EQ(Saves(2), 1u);
    rig->dm->SetMultiplier1(0, 1.0f);
    rig->dm->SetCustomWavelength(2, 800);
}

// While a calibration runs nothing is saved; the flags stay set and the save follows
// the first period after it.
TEST_F(PeriodicSave, NothingIsSavedDuringACalibration)
{
    rig->dm->SetCalibration(1);
    rig->dm->SetMultiplier1(0, 2.0f);
    det->SetMeasMode(6, TRUE);
    ASSERT_TRUE(rig->Fire(10000));
    EXPECT_EQ(Saves(0), 0u);
    EXPECT_EQ(Saves(2), 0u);
    rig->dm->SetCalibration(0);
    ASSERT_TRUE(rig->Fire(5000));
    ASSERT_TRUE(Idle(saver[0], before[0] + 1));
    ASSERT_TRUE(Idle(saver[2], before[2] + 1));
    EXPECT_EQ(Saves(0), 1u);
    EXPECT_EQ(Saves(2), 1u);
    rig->dm->SetMultiplier1(0, 1.0f);
}
