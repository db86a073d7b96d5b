#include "instrument/PowerManagement.h"

#include "datamap/DataManager.h"
#include "platform/kernel/Clock.h"
#include "ui/shell/ViewMessages.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// One recorded request to change the screen. A TRUE wait means the caller sent the message and
// waits for it; FALSE means it was posted.
struct SSwitch
{
    int view;
    BOOL wait;
};

class PowerManagementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        dm = CDataManager::GetInstance();
        pm = CPowerManagement::GetInstance();
        SetSwitchViewReceiver(
            [this](int view, bool wait)
            {
                std::lock_guard<std::mutex> guard(lock);
                switches.push_back({view, wait ? TRUE : FALSE});
            });
        // Mains, the data map's initial values, display on at 6.
        dm->SetOnBattery(0);
        SetInt(L"ACBACKLIGHTPOWER", 1);
        SetInt(L"ACSHUTDOWN", 4);
        SetInt(L"ACBACKLIGHTLEVEL", 3);
        SetInt(L"BATBACKLIGHTPOWER", 2);
        SetInt(L"BATSHUTDOWN", 3);
        SetInt(L"BATBACKLIGHTLEVEL", 3);
        dm->SetDfltBrightness(6, FALSE);
        dm->SetCurrBrightness(6);
        dm->SetBacklightOn(TRUE);
        dm->SetPwrMgmtState(PWR_MGMT_ON);
        dm->SetBacklightOn(TRUE); // a power-off before leaves it off
        pm->OnActivity(); // counter 0, not dimmed
        switches.clear();
    }
    void TearDown() override
    {
        SetSwitchViewReceiver(nullptr);
        dm->SetOnBattery(0);
    }

    void SetInt(const wchar_t* key, int value)
    {
        auto* e = dm->LookupAs<int>(2, key);
        // A fatal assertion leaves only this helper; the calling test runs on with the old
        // setting.
        ASSERT_NE(e, nullptr) << key;
        e->SetValue(value);
    }
    void Ticks(DWORD n)
    {
        for (DWORD i = 0; i < n; ++i)
            pm->Tick();
    }
    // Returns a copy taken under the lock. A test must call it again to see switches recorded
    // later.
    std::vector<SSwitch> Switches()
    {
        std::lock_guard<std::mutex> guard(lock);
        return switches;
    }

    CDataManager* dm = nullptr;
    CPowerManagement* pm = nullptr;
    std::mutex lock;
    std::vector<SSwitch> switches;
};
} // namespace

TEST(PowerManagementTables, TimeAndDimLevelTables)
{
    // Index 4 holds 0, which means never; indexes outside the table give the same 0.
    const DWORD times[] = {14400000, 28800000, 43200000, 86400000, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CPowerManagement::TimeTableEntry(i), times[i]) << i;
    EXPECT_EQ(CPowerManagement::TimeTableEntry(-1), 0u);
    EXPECT_EQ(CPowerManagement::TimeTableEntry(5), 0u);
    // Higher is brighter from 1 to 7, while 8 is the dark level that goes with the backlight off.
    // An index outside the table falls back to 1.
    const int levels[] = {7, 5, 3, 1, 8};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CPowerManagement::DimLevelEntry(i), levels[i]) << i;
    EXPECT_EQ(CPowerManagement::DimLevelEntry(5), 1);
    EXPECT_EQ(CPowerManagement::DimLevelEntry(-3), 1);
}

TEST(PowerManagementTables, OneInstanceFromManyThreads)
{
    CPowerManagement* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own array slot, and the joins come before the slots are read.
    for (auto& s : seen)
        threads.emplace_back([&s] { s = CPowerManagement::GetInstance(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ(s, CPowerManagement::GetInstance());
}

// On mains with the initial values the display dims to 1 after 28800000 interrupts
// and never sleeps.
TEST_F(PowerManagementTest, MainsDefaultsDimAndNeverSleep)
{
    // Stops one tick short to pin the boundary: the change comes on tick 28800000 itself.
    Ticks(28800000 - 1);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
    pm->Tick();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_DIMMED);
    EXPECT_EQ(dm->GetCurrBrightness(), 1);
    EXPECT_EQ(dm->GetBacklightOn(), 1);
    EXPECT_TRUE(Switches().empty()) << "shutdown index 4 never sleeps";
}

// Also: a shutdown index outside the table never sleeps (nor reads past the table).
TEST_F(PowerManagementTest, LevelZeroNeverDimsAtTheFirstDimTime)
{
    SetInt(L"ACBACKLIGHTPOWER", 0);
    SetInt(L"ACBACKLIGHTLEVEL", 0);
    SetInt(L"ACSHUTDOWN", 9);
    Ticks(14400000);
    // Level index 0 keeps even the state at on. That differs from a level that is merely too
    // bright, where the state still becomes dimmed.
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
}

TEST_F(PowerManagementTest, DarkLevelSwitchesTheBacklightOff)
{
    SetInt(L"ACBACKLIGHTPOWER", 0);
    // Index 4 gives brightness 8. Although 8 is numerically above the current 6, it is applied,
    // because it means dark rather than brighter.
    SetInt(L"ACBACKLIGHTLEVEL", 4);
    Ticks(14400000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_DIMMED);
    EXPECT_EQ(dm->GetCurrBrightness(), 8);
    EXPECT_EQ(dm->GetBacklightOn(), 0);
    pm->OnActivity();
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
    EXPECT_EQ(dm->GetBacklightOn(), 1);
}

// A dimmer level only: a level brighter than the current brightness is not applied.
TEST_F(PowerManagementTest, DimNeverBrightens)
{
    // Only the current brightness is lowered; 5 is above 2, so the state changes but the
    // brightness stays.
    dm->SetCurrBrightness(2);
    SetInt(L"ACBACKLIGHTPOWER", 0);
    SetInt(L"ACBACKLIGHTLEVEL", 1); // 5
    Ticks(14400000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_DIMMED);
    EXPECT_EQ(dm->GetCurrBrightness(), 2);
}

// Dim, sleep, off, then a key press: the whole walk.
TEST_F(PowerManagementTest, WalksThroughDimSleepAndOffAndWakesOnAKey)
{
    SetInt(L"ACBACKLIGHTPOWER", 0); // 14400000
    SetInt(L"ACSHUTDOWN", 1);       // 28800000
    SetInt(L"ACBACKLIGHTLEVEL", 2); // brightness 3
    Ticks(14400000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_DIMMED);
    EXPECT_EQ(dm->GetCurrBrightness(), 3);

    Ticks(14400000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ASLEEP);
    auto s = Switches();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].view, CPowerManagement::kStandbyView);
    EXPECT_EQ(s[0].wait, FALSE) << "the measurement thread must not wait for the screen";

    Ticks(1999);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ASLEEP);
    pm->Tick();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_OFF);
    EXPECT_EQ(dm->GetCurrBrightness(), 8);
    EXPECT_EQ(dm->GetBacklightOn(), 0);

    pm->OnActivity();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
    EXPECT_EQ(dm->GetBacklightOn(), 1);
    s = Switches();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].view, CPowerManagement::kMeasurementView);
    EXPECT_EQ(s[1].wait, TRUE);
    EXPECT_EQ(pm->GetActivityCounter(), 0u);
}

// Off is left only by activity: the next sleep time does not bring the standby
// screen back, and power-off is not repeated.
TEST_F(PowerManagementTest, OffStaysOffUntilActivity)
{
    SetInt(L"ACBACKLIGHTPOWER", 4);
    SetInt(L"ACSHUTDOWN", 0); // 14400000
    Ticks(14400000 + 2000);
    ASSERT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_OFF);
    Ticks(14400000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_OFF);
    EXPECT_EQ(Switches().size(), 1u);
}

TEST_F(PowerManagementTest, ActivityWhileAsleepWakesBeforePowerOff)
{
    pm->Sleep(); // the STANDBY key, on the user-interface thread: sent
    auto s = Switches();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].view, CPowerManagement::kStandbyView);
    EXPECT_EQ(s[0].wait, TRUE);
    Ticks(1000);
    pm->OnActivity();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    Ticks(5000);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
}

// Remote commands run under the executive's lock: the wake-up switch is posted.
TEST_F(PowerManagementTest, RemoteActivityWakesAndPosts)
{
    pm->Sleep();
    CPowerManagement::OnRemoteActivity();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    const auto s = Switches();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].view, CPowerManagement::kMeasurementView);
    EXPECT_EQ(s[1].wait, FALSE);
    // The thread's own later calls wait again.
    pm->Sleep();
    EXPECT_EQ(Switches().back().wait, TRUE);
}

// The restored 6 is the default brightness from SetUp. Activity also restarts the idle count, so
// dimming again takes another full 14400000 ticks.
TEST_F(PowerManagementTest, KeyWhileDimmedRestoresTheDefaultBrightness)
{
    SetInt(L"ACBACKLIGHTPOWER", 0);
    Ticks(14400000);
    ASSERT_EQ(dm->GetCurrBrightness(), 1);
    pm->OnActivity();
    EXPECT_EQ(dm->GetCurrBrightness(), 6);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    EXPECT_TRUE(Switches().empty()) << "waking from dim shows no other screen";
    // Dimmed again at the next dim time: the last level was reset by the activity.
    Ticks(14400000);
    EXPECT_EQ(dm->GetCurrBrightness(), 1);
}

// The battery flag chooses which set of three settings applies, on every interrupt.
TEST_F(PowerManagementTest, BatteryAndMainsTables)
{
    struct Case
    {
        int onBattery;
        int expectedState;
        int expectedBrightness;
    };
    SetInt(L"ACBACKLIGHTPOWER", 0);
    SetInt(L"ACBACKLIGHTLEVEL", 1); // 5
    SetInt(L"ACSHUTDOWN", 4);
    SetInt(L"BATBACKLIGHTPOWER", 4); // never dims...
    SetInt(L"BATBACKLIGHTLEVEL", 2);
    SetInt(L"BATSHUTDOWN", 0); // ...but sleeps
    // Both sets are already written, so the flag alone decides. After the same 14400000 ticks
    // mains dims to 5, while battery sleeps with brightness still 6.
    for (const Case& c : {Case{0, PWR_MGMT_DIMMED, 5}, Case{1, PWR_MGMT_ASLEEP, 6}})
    {
        dm->SetOnBattery(c.onBattery);
        Ticks(14400000);
        EXPECT_EQ(dm->GetPwrMgmtState(), c.expectedState) << c.onBattery;
        EXPECT_EQ(dm->GetCurrBrightness(), c.expectedBrightness) << c.onBattery;
        // Resets the counter, state and brightness, so that the battery row does not start from
        // the dimmed mains row.
        pm->OnActivity();
        EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    }
}
