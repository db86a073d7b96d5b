/*
 * Drives the measurement engine on a simulated board and compares its readings, trigger states and
 * periodic work with known light, noise and trigger signals. A test sets up one or both channels
 * on a Rig, starts the engine and fires a fixed number of interrupts, then reads the results from
 * the data manager; the real-time tests let the interrupts run and poll instead. An interrupt
 * stands for 1 ms and 10 samples, so counts double as times. Settings changed between two calls of
 * Fire act on the interrupts that follow. The engine's hooks are static, so a test that installs
 * them also removes them.
 */
#include "tests/instrument/measure/Rig.h"
#include "support/Eventually.h"

#include "datamap/DataStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

using measure_rig::ChannelSetup;
using measure_rig::Cw;
using measure_rig::Rig;

using testsupport::Eventually;

namespace
{
// A reading no scenario produces, within range 6 of the photodiode.
constexpr float kMark = 4.321e-3f;

// ---- A known light reads as that light once the filter has settled.

struct LightCase
{
    const char* name;
    ChannelSetup setup;
    double noise;        // W rms
    unsigned interrupts; // to settle
    double expected;     // reading in the unit
    double tolerance;    // relative
};

class KnownLight : public ::testing::TestWithParam<LightCase>
{
};

TEST_P(KnownLight, ReadsThatLight)
{
    const LightCase c = GetParam();
    Rig rig;
    rig.Setup(0, c.setup);
    rig.acq.SetNoise(0, c.noise);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(c.interrupts));
    // The table gives the ideal light. For family 2 the fixed voltage is divided by the channel's
    // responsivity, which turns it into watts, before it is taken off.
    double expected = c.expected;
    // The thermopile value carries the program's fixed 8 uV correction.
    if (c.setup.family == 2)
        expected -= 8e-6 / rig.responsivity[0];
    const float lmv = rig.dm->GetLMV(0);
    EXPECT_TRUE(std::isfinite(lmv));
    // The relative tolerance is useless for the dBm case, where 1 mW is 0 dBm and the product is
    // 0. The comparison with unit 6 counts as 1 or 0 and so adds an absolute 0.005 dB there only.
    EXPECT_NEAR(lmv, expected, std::fabs(expected) * c.tolerance + 5e-3 * (c.setup.units == 6)) << c.name;
    EXPECT_FALSE(rig.dm->IsRawMode(0));
    // No pulse train: the period counter stands still and the frequency is 0, not inf.
    EXPECT_EQ(rig.dm->GetLMFreq(0), 0.0f);
}

// The interrupt counts follow the speed of the heads: 20 to 200 for the photodiodes, 8000 and 9000
// for the thermal ones. In amps, 1 mW at 0.2932 A/W must read 0.2932 mA.
INSTANTIATE_TEST_SUITE_P(
    Heads, KnownLight,
    ::testing::Values(
        LightCase{"photodiode 1 mW", Cw(1, 0, 6, 1e-3), 1e-6, 200, 1e-3, 2e-3},
        LightCase{"photodiode 1 uW", Cw(1, 0, 3, 1e-6), 1e-9, 200, 1e-6, 2e-3},
        LightCase{"photodiode 1 mW in dBm", Cw(1, 0, 6, 1e-3, 6, 0), 0.0, 20, 0.0, 0.0},
        LightCase{"photodiode 1 mW per cm2", Cw(1, 0, 6, 1e-3, 3), 0.0, 20, 1e-3, 2e-3},
        LightCase{"photodiode 1 mW in amps", Cw(1, 0, 6, 1e-3, 0), 0.0, 20, 1e-3 * 0.2932, 2e-3},
        // Families 4 and 5 drive the amplifier negative; the program mirrors them.
        LightCase{"mirrored photodiode 1 mW", Cw(4, 0, 6, 1e-3), 0.0, 20, 1e-3, 2e-3},
        LightCase{"thermal head 1 W", Cw(5, 1, 2, 1.0), 0.0, 8000, 1.0, 2e-3},
        LightCase{"thermopile 0.5 W", Cw(2, 1, 0, 0.5, 2, 0), 0.0, 9000, 0.5, 2e-3}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "photodiode 1 mW"
        // becomes photodiode_1_mW. Case names must still differ after that. The cast is needed
        // because isalnum is undefined for negative values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(Readings, BothChannelsAtOnce)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3));
    // Family, range and light all differ from channel 0, so a value that ends up on the wrong
    // channel shows.
    rig.Setup(1, Cw(4, 0, 5, 1e-4));
    rig.Start(2);
    ASSERT_TRUE(rig.Fire(200));
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 2e-6f);
    EXPECT_NEAR(rig.dm->GetLMV(1), 1e-4f, 2e-7f);
}

// ---- No valid reading: over range, zero responsivity, a saturated head.

TEST(NoValidReading, OverRangeGivesFltMax)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 3, 1e-3, 2, 0)); // 0.29 mA on the 2.5 uA range
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(5));
    EXPECT_EQ(rig.dm->GetLMV(0), FLT_MAX);
    // The count goes to 65535 together with the FLT_MAX reading. A channel in MODE_NONE gives the
    // same pair.
    EXPECT_EQ(rig.dm->GetLMC(0), 65535u);
}

class ZeroResponsivity : public ::testing::TestWithParam<int>
{
};

TEST_P(ZeroResponsivity, GivesFltMaxNeverInfOrNanInEveryUnit)
{
    const int mode = GetParam();
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 10));
    rig.dm->SetMode(0, static_cast<enumModes>(mode));
    // A timeout of 10 fits into the 20 interrupts fired for each unit, so a mode that reports once
    // per timeout also gets to report.
    rig.dm->SetMeasTimeout(0, 10);
    rig.Start(1);
    // Runs with the rig's own responsivity first, so the zero arrives in the middle of a working
    // measurement.
    ASSERT_TRUE(rig.Fire(5));
    for (int units : {2, 3, 4, 5, 6, 11})
    {
        rig.dm->SetUnits(0, static_cast<enumUnitType>(units));
        rig.dm->SetResponsivity(0, 0.0f);
        ASSERT_TRUE(rig.Fire(20));
        EXPECT_EQ(rig.dm->GetLMV(0), FLT_MAX) << "mode " << mode << " units " << units;
        // FLT_MAX is itself finite, so this check allows the marker and rejects only inf and NaN,
        // the results of a division by zero.
        EXPECT_TRUE(std::isfinite(rig.dm->GetLDMV(0))) << units;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ZeroResponsivity, ::testing::Values(1, 3, 4, 8));

TEST(NoValidReading, SaturatedHeadShowsRawAndLogsNothing)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 7, 10e-3, 2, 10)); // 2.9 mA above the head's 2 mA limit
    rig.dm->SetStoreRecording(0, 1);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(5));
    // The sign separates the two cases: -FLT_MAX for a saturated head, FLT_MAX for a range that is
    // too small.
    EXPECT_EQ(rig.dm->GetLMV(0), -FLT_MAX);
    EXPECT_TRUE(rig.dm->IsRawMode(0));
    // Recording was on during all five interrupts, so the empty store shows that raw samples are
    // not logged.
    EXPECT_EQ(rig.dm->GetDataStore(0)->GetCount(), 0u);
    rig.dm->SetStoreRecording(0, 0);
}

// ---- Pulses.

TEST(Pulses, EnergyAndFrequencyOfAPulseTrain)
{
    Rig rig;
    ChannelSetup s;
    s.family = 3;
    s.ampMode = 1;
    s.range = 2;
    s.mode = 6;
    s.units = 4;
    s.power = 0.1; // 1 mJ at 100 Hz
    s.frequency = 100;
    rig.Setup(0, s);
    rig.Start(1);
    rig.dm->SetPulseTimeout(0, 7);
    // At 100 Hz a pulse comes every 10 interrupts, so this covers about ten of them.
    ASSERT_TRUE(rig.Fire(105));
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 5e-6f);
    EXPECT_NEAR(rig.dm->GetLMFreq(0), 100.0f, 1e-3f);
    // The 7 set above is back to 0, which shows that arriving pulses clear the timeout.
    EXPECT_EQ(rig.dm->GetPulseTimeout(0), 0);

    // Single pulse: one reading, then nothing until re-armed.
    rig.dm->SetMode(0, MODE_PULSE_SINGLE);
    // Zeroed so that the value read next has to come from the single-pulse measurement and not
    // from the train before it.
    rig.dm->SetLMV(0, 0.0f);
    ASSERT_TRUE(rig.Fire(30));
    const float first = rig.dm->GetLMV(0);
    EXPECT_NEAR(first, 1e-3f, 5e-6f);
    // Doubles the pulse to 0.2 W / 100 Hz = 2 mJ. Three more pulses follow within 30 interrupts,
    // so an unchanged reading means they were ignored, not that none came.
    rig.board.SetLight(0, board::Light{0.2, 633, 100});
    ASSERT_TRUE(rig.Fire(30));
    EXPECT_EQ(rig.dm->GetLMV(0), first);
    // This call re-arms the single measurement; the next pulse then shows the 2 mJ.
    CLookupTable::GetInstance(0)->ResetStatistics();
    ASSERT_TRUE(rig.Fire(30));
    EXPECT_NEAR(rig.dm->GetLMV(0), 2e-3f, 1e-5f);
}

// ---- Peak to peak and RMS.

TEST(PeakToPeak, OneReadingPerTimeoutAndARawSampleSpoilsItsPeriod)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.dm->SetMode(0, MODE_PKPK_CONTINUOUS);
    rig.dm->SetMeasTimeout(0, 100);
    rig.acq.SetNoise(0, 1e-5);
    rig.Start(1);
    // A mark that no measurement produces. It must survive 99 interrupts and be replaced on the
    // 100th, when the timeout is complete.
    rig.dm->SetLMV(0, kMark);
    ASSERT_TRUE(rig.Fire(99));
    EXPECT_EQ(rig.dm->GetLMV(0), kMark);
    ASSERT_TRUE(rig.Fire(1));
    const float p2p = rig.dm->GetLMV(0);
    // 1000 samples of Gaussian noise of 10 uW rms span about 6.5 sigma.
    EXPECT_GT(p2p, 4e-5f);
    EXPECT_LT(p2p, 1e-4f);
    rig.board.SetLight(0, board::Light{10e-3, 633, 0}); // saturates the head
    ASSERT_TRUE(rig.Fire(100));
    // The whole period is given up once it holds a raw sample. A span worked out from the
    // saturated samples would look like a valid reading.
    EXPECT_EQ(rig.dm->GetLMV(0), -FLT_MAX);
}

TEST(Rms, NoiseReadsItsRmsAndAZeroWindowIsSafe)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.dm->SetMode(0, MODE_RMS);
    // The window is counted in samples: 2000 at 10 per interrupt are 0.2 s. After 2.5 s, or 12.5
    // time constants, the 1 mW step has decayed to about 4 nW, far below the 10 uW of noise.
    rig.dm->SetRMSWindow(0, 2000);
    rig.acq.SetNoise(0, 1e-5);
    rig.Start(1);
    // The 1 mW step decays with the high-pass's 0.2 s; the ring then holds 0.2 s of noise.
    ASSERT_TRUE(rig.Fire(2500));
    // The high-pass removes the 1 mW and keeps the white noise.
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-5f, 1e-6f);
    // Windows of 0 and 1 are the edge cases for a mean over samples. The reading must stay finite
    // for both.
    rig.dm->SetRMSWindow(0, 0);
    ASSERT_TRUE(rig.Fire(50));
    EXPECT_TRUE(std::isfinite(rig.dm->GetLMV(0)));
    EXPECT_GT(rig.dm->GetLMV(0), 0.0f);
    rig.dm->SetRMSWindow(0, 1);
    ASSERT_TRUE(rig.Fire(50));
    EXPECT_TRUE(std::isfinite(rig.dm->GetLMV(0)));
}

// ---- Energy.

TEST(Integrate, EnergyAccumulatesAndStopsAtThreshold)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 4, 0));
    rig.dm->SetMode(0, MODE_CW_INTEGRATE);
    rig.dm->SetTrigStop(0, TRIGGER_STOP_ENERGY);
    rig.dm->SetTrigStopVal(0, 0.5e-3f); // 0.5 mJ: half a second of 1 mW
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(300));
    // 300 interrupts of 1 ms at 1 mW make 0.3 mJ, still below the stop value.
    EXPECT_NEAR(rig.dm->GetLMV(0), 0.3e-3f, 2e-6f);
    ASSERT_TRUE(rig.Fire(300));
    EXPECT_EQ(rig.dm->GetTrigState(0), TRIGGER_STATE_ARMED);
    // 600 interrupts would add up to 0.6 mJ. The total stays at 0.5 mJ because the energy stop
    // ended the measurement near interrupt 500 and left the channel armed. The tolerance of 3 uJ
    // equals three interrupts.
    EXPECT_NEAR(rig.dm->GetLMV(0), 0.5e-3f, 3e-6f);
}

// ---- Triggers.

TEST(Triggers, ExternalTriggerStartsAndStopsAMeasurement)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.dm->SetTrigState(0, TRIGGER_STATE_ARMED);
    rig.dm->SetTrigStart(0, TRIGGER_START_TRIG_IN);
    rig.dm->SetTrigStop(0, TRIGGER_STOP_TRIG_IN);
    rig.Start(1);
    rig.dm->SetLMV(0, 0.0f);
    ASSERT_TRUE(rig.Fire(20));
    EXPECT_EQ(rig.dm->GetLMV(0), 0.0f); // armed, no edge: no readings
    rig.acq.SetTrigger(0, true);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_EQ(rig.dm->GetTrigState(0), TRIGGER_STATE_TRIGGERED);
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 2e-6f);
    // The line has to go low first, since only a rising edge counts and a high line cannot rise
    // again.
    rig.acq.SetTrigger(0, false);
    ASSERT_TRUE(rig.Fire(5));
    rig.acq.SetTrigger(0, true); // the next rising edge stops it
    ASSERT_TRUE(rig.Fire(2));
    EXPECT_EQ(rig.dm->GetTrigState(0), TRIGGER_STATE_ARMED);
    // The light doubles after the stop. A reading still at 1 mW shows that no further measurement
    // was made.
    rig.board.SetLight(0, board::Light{2e-3, 633, 0});
    ASSERT_TRUE(rig.Fire(20));
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 2e-6f);
}

TEST(Triggers, ChannelWithoutTriggerStateProducesNoReadings)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3));
    // Armed, but with no start condition chosen and no edge sent, so the mark set below must stay
    // untouched.
    rig.dm->SetTrigState(0, TRIGGER_STATE_ARMED);
    rig.Start(1);
    rig.dm->SetLMV(0, kMark);
    ASSERT_TRUE(rig.Fire(20));
    EXPECT_EQ(rig.dm->GetLMV(0), kMark);
}

TEST(Triggers, ThermopileStopEdgeOnTheFirstSampleReadsSampleZero)
{
    Rig rig;
    rig.Setup(0, Cw(2, 1, 0, 0.5, 2, 0));
    rig.dm->SetTrigStop(0, TRIGGER_STOP_TRIG_IN);
    rig.Start(1);
    // Long enough for the slow thermopile signal to flatten out, so that one more interrupt hardly
    // moves the value.
    ASSERT_TRUE(rig.Fire(3000));
    const float before = rig.dm->GetLMVBU(0);
    rig.acq.SetTrigger(0, true);
    ASSERT_TRUE(rig.Fire(1));
    // The thermopile value comes from sample 0, not from the word before the page.
    EXPECT_NEAR(rig.dm->GetLMVBU(0), before, 1e-6f);
}

// ---- The detector thermistor.

TEST(Thermistor, TemperatureOnTheThirdPassReadingsOnTheSixth)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.acq.SetHeadTemperature(0, 40.0);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(5));
    rig.dm->SetRdgDetTemp(0, 1);
    // A temperature reading needs both the request flag and input 6. The next test sets the flag
    // alone.
    CFPGAInterface::GetInstance()->SetInputSelect(0, 6);
    ASSERT_TRUE(rig.Fire(2));
    // 25 is the value that stands until a measurement is made; two passes are not enough to
    // replace it.
    EXPECT_EQ(rig.dm->GetDetectorTemp(0), 25.0f);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_NEAR(rig.dm->GetDetectorTemp(0), 40.0f, 0.1f);
    EXPECT_EQ(rig.dm->GetRdgDetTemp(0), 0);
    EXPECT_EQ(CFPGAInterface::GetInstance()->GetInputSelect(0), 0);
    // Marks the count to see when normal readings resume. Passes 4 and 5 leave it alone, and the
    // sixth since the request writes a new one.
    rig.dm->SetLMC(0, 12345);
    ASSERT_TRUE(rig.Fire(2));
    EXPECT_EQ(rig.dm->GetLMC(0), 12345u);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_NE(rig.dm->GetLMC(0), 12345u);
}

TEST(Thermistor, InputSwitchedAwayDoesNotParkTheChannel)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.Start(1);
    // With the wrong input selected, the request must still be dropped after three passes. Normal
    // readings then return on the next interrupt, without the two skipped ones seen above.
    rig.dm->SetRdgDetTemp(0, 1); // input select left at 0
    ASSERT_TRUE(rig.Fire(3));
    EXPECT_EQ(rig.dm->GetRdgDetTemp(0), 0);
    rig.dm->SetLMC(0, 12345);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_NE(rig.dm->GetLMC(0), 12345u);
}

// ---- The heartbeat.

struct Counts
{
    // The hooks are plain function pointers without a context argument, so the counters have to be
    // static. They are atomic because the engine's thread adds to them while the test reads them.
    static inline std::atomic<int> display{0}, housekeeping{0}, power{0};
    static inline std::atomic<int> saves[3]{};
    static void Display() { ++display; }
    static void Housekeeping() { ++housekeeping; }
    static void Power() { ++power; }
    // An index outside 0 to 2 is ignored, as it would otherwise write past the array.
    static void Save(int i)
    {
        if (i >= 0 && i < 3)
            ++saves[i];
    }
    static void Reset()
    {
        display = housekeeping = power = 0;
        for (auto& s : saves)
            s = 0;
    }
};

struct HeartbeatCase
{
    T_PWR_MGMT_STATE power;
    int calibration;
    int housekeeping; // wake-ups in 5000 interrupts
    int saves;        // saves of each kind in 5000 interrupts
};

class Heartbeat : public ::testing::TestWithParam<HeartbeatCase>
{
protected:
    void SetUp() override
    {
        // The counters are cleared before the hooks go in, so each case counts from 0.
        Counts::Reset();
        CMeasurementEngine::SetDisplayUpdateHook(&Counts::Display);
        CMeasurementEngine::SetHousekeepingHook(&Counts::Housekeeping);
        CMeasurementEngine::SetPowerTickHook(&Counts::Power);
        CMeasurementEngine::SetSaveHook(&Counts::Save);
    }
    // The rig is local to the test body and already gone here. Clearing the hooks keeps later
    // engines from calling into these counters.
    void TearDown() override
    {
        CMeasurementEngine::SetDisplayUpdateHook(nullptr);
        CMeasurementEngine::SetHousekeepingHook(nullptr);
        CMeasurementEngine::SetPowerTickHook(nullptr);
        CMeasurementEngine::SetSaveHook(nullptr);
    }
};

TEST_P(Heartbeat, PeriodsCountedOver5000Interrupts)
{
    const HeartbeatCase c = GetParam();
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3));
    rig.Setup(1, Cw(1, 0, 6, 1e-3));
    rig.Start(2);
    rig.dm->SetPwrMgmtState(c.power);
    rig.dm->SetCalibration(c.calibration);
    rig.dm->GetDetectorData(0)->SetMeasMode(5, TRUE); // dirty
    rig.dm->GetDetectorData(1)->SetMeasMode(5, TRUE);
    rig.dm->SetSettingsChanged(1);

    ASSERT_TRUE(rig.Fire(1));
    EXPECT_EQ(Counts::display, 1); // the first interrupt refreshes the display
    ASSERT_TRUE(rig.Fire(249));
    // Housekeeping is due every 250 interrupts, which makes 5000 / 250 = 20 wake-ups over the
    // whole test.
    EXPECT_EQ(Counts::housekeeping, c.housekeeping ? 1 : 0);
    ASSERT_TRUE(rig.Fire(4750));
    EXPECT_EQ(Counts::power, 5000);
    // The display is refreshed every 51 interrupts from 0 on: 4998 / 51 = 98, plus the first one,
    // makes 99.
    EXPECT_EQ(Counts::display, 99); // interrupts 0, 51, ... 4998
    EXPECT_EQ(Counts::housekeeping, c.housekeeping);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Counts::saves[i], c.saves) << i;
    // The flag is cleared only when the settings are saved. During a calibration nothing is saved,
    // so it has to stay at 1.
    EXPECT_EQ(rig.dm->GetSettingsChanged(), c.saves ? 0 : 1);
}

// Each condition stops one thing only: power off ends housekeeping but not the saves, and a
// calibration holds back the saves but not housekeeping.
INSTANTIATE_TEST_SUITE_P(Cases, Heartbeat,
                         ::testing::Values(HeartbeatCase{PWR_MGMT_ON, 0, 20, 1}, HeartbeatCase{PWR_MGMT_DIMMED, 0, 20, 1},
                                           HeartbeatCase{PWR_MGMT_OFF, 0, 0, 1}, HeartbeatCase{PWR_MGMT_ON, 1, 20, 0}));

TEST(HeartbeatDetail, LedBlinkAndPriorityFollowTheCount)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3));
    rig.Start(1);
    rig.dm->SetMeasPriority(75);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_EQ(CeGetThreadPriority(rig.engine->GetThread()), 75);
    EXPECT_TRUE(rig.board.GetFpga().LedOn());
    EXPECT_EQ(rig.dm->GetBlinkPhase(), 0);
    // The engine applies the priority from the data manager itself, so the new value shows only
    // after more interrupts.
    rig.dm->SetMeasPriority(254);
    ASSERT_TRUE(rig.Fire(499));
    EXPECT_EQ(CeGetThreadPriority(rig.engine->GetThread()), 254);
    EXPECT_FALSE(rig.board.GetFpga().LedOn()); // c = 500
    ASSERT_TRUE(rig.Fire(500));
    EXPECT_EQ(rig.dm->GetBlinkPhase(), 1); // c = 1000
    ASSERT_TRUE(rig.Fire(2000));
    EXPECT_TRUE(rig.board.GetFpga().LedOn()); // c = 3000
    EXPECT_EQ(rig.dm->GetBlinkPhase(), 0);
}

TEST(HeartbeatDetail, FullStoreGetsItsStatisticsWithHousekeeping)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3));
    CDataStore* store = rig.dm->GetDataStore(0);
    rig.dm->SetStoreSize(0, 100);
    rig.dm->ClearStore(0);
    // Without continuous storing the store stops once it is full, which one entry per interval
    // reaches well within the 250 interrupts.
    rig.dm->SetStoreContinuous(0, 0);
    rig.dm->SetStoreInterval(0, 1);
    rig.dm->SetStoreRecording(0, 1);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(250));
    EXPECT_EQ(store->GetCount(), store->GetCapacity());
    // The mean is available because interrupt 250 is also when housekeeping falls due.
    EXPECT_NEAR(store->GetMean(), 1e-3f, 2e-6f);
    rig.dm->SetStoreRecording(0, 0);
}
} // namespace

#include <chrono>
#include <thread>

namespace
{
TEST(RealTime, BothChannelsFollowTheLight)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 10));
    rig.Setup(1, Cw(4, 0, 6, 1e-3, 2, 10));
    rig.Start(2);
    rig.acq.StartRealTime();
    EXPECT_TRUE(Eventually([&] { return rig.engine->GetInterruptCount() >= 100; }));
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 3e-6f);
    EXPECT_NEAR(rig.dm->GetLMV(1), 1e-3f, 3e-6f);
    rig.board.SetLight(1, board::Light{2e-3, 633, 0});
    // Polled, because interrupts come in their own time here and the filter needs several of them
    // to follow the new light.
    EXPECT_TRUE(Eventually([&] { return std::fabs(rig.dm->GetLMV(1) - 2e-3f) < 6e-6f; }));
    rig.acq.StopRealTime();
    const auto n = rig.acq.Interrupts();
    EXPECT_FALSE(rig.acq.RealTime());
    // Compares the count with the one taken just after the stop, so no interrupt may arrive once
    // StopRealTime has returned.
    EXPECT_EQ(rig.acq.Interrupts(), n);
}

// No thread of the board wakes for an interrupt: the measurement thread's own wait
// fills the pages and raises it.
std::atomic<DWORD> g_tickThread{0};
TEST(RealTime, EachInterruptIsFilledOnTheMeasurementThread)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 10));
    rig.Start(1);
    g_tickThread = 0; // an earlier run's thread is gone
    std::atomic<int> fills{0}, elsewhere{0};
    // Takes the place of the usual fill, so it must call rig.acq.Fill itself; otherwise the pages
    // would hold no samples and the reading at the end would fail.
    rig.board.SetAcquisitionFill(
        [&](board::Board& b)
        {
            ++fills;
            // Until the first power tick the engine's thread is not known and the id is 0, so
            // earlier fills are not judged.
            if (g_tickThread.load() != 0 && GetCurrentThreadId() != g_tickThread.load())
                ++elsewhere;
            rig.acq.Fill(b);
        });
    // The hook cannot carry captures, which is why the thread id goes through a global.
    CMeasurementEngine::SetPowerTickHook([] { g_tickThread = GetCurrentThreadId(); });
    rig.acq.StartRealTime();
    EXPECT_TRUE(Eventually([&] { return rig.engine->GetInterruptCount() >= 100; }));
    // The fill refers to local counters that are destroyed before the rig, so the interrupts must
    // have stopped before the test ends.
    rig.acq.StopRealTime();
    CMeasurementEngine::SetPowerTickHook(nullptr);
    EXPECT_GE(fills.load(), 100);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 3e-6f);
}
} // namespace

namespace
{
TEST(SingleShot, HardwareConfigRearmsOnEachExternalTrigger)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.dm->SetMode(0, MODE_CW_SINGLE);
    rig.dm->SetTrigStart(0, TRIGGER_START_TRIG_IN);
    rig.dm->SetHWConfig(1);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(1)); // armed at thread start: one reading
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 2e-6f);
    ASSERT_TRUE(rig.Fire(1)); // delivered, so back to waiting for a trigger
    EXPECT_EQ(rig.dm->GetTrigState(0), TRIGGER_STATE_ARMED);
    rig.board.SetLight(0, board::Light{2e-3, 633, 0});
    // Ten interrupts with twice the light but no trigger must leave the old 1 mW in place. The
    // edge below then gives the 2 mW on the very next interrupt.
    ASSERT_TRUE(rig.Fire(10));
    EXPECT_NEAR(rig.dm->GetLMV(0), 1e-3f, 2e-6f);
    rig.acq.SetTrigger(0, true);
    ASSERT_TRUE(rig.Fire(1));
    EXPECT_NEAR(rig.dm->GetLMV(0), 2e-3f, 4e-6f);
    rig.dm->SetHWConfig(0);
}

TEST(Modes, NoHeadModeGivesNoReading)
{
    Rig rig;
    rig.Setup(0, Cw(1, 0, 6, 1e-3, 2, 0));
    rig.dm->SetMode(0, MODE_NONE);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(2));
    EXPECT_EQ(rig.dm->GetLMV(0), FLT_MAX);
    EXPECT_EQ(rig.dm->GetLMC(0), 65535u);
}
} // namespace
