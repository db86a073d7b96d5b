// The channel data store: fill-once and ring at the capacity edge, interval, stop,
// statistics against a direct computation, decimated copies and save requests.
#include "datamap/DataStore.h"
#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Drives the store of channel 0 through a detached data manager that is built anew for each test.
// A head is attached first, because recording does not start without one. Start then sets size and
// mode, clears and records, in that order, and readings go in through AddSample and come back
// oldest first through Contents. The statistics tests compare the store with a plain computation
// over the same samples. The save test swaps in its own writer and counts its runs in globals that
// outlive a test, so it resets them at the start and restores the writer at the end.
class DataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { dm->SetDetectorData(0, &head); }
    // A store of the given size, cleared and recording.
    void Start(unsigned int size, int continuous)
    {
        // SetSize only notes the size; the capacity follows at Clear. Clearing first would leave
        // the store working with the earlier capacity.
        store().SetSize(size);
        store().SetContinuous(continuous);
        store().Clear();
        store().SetRecording(1);
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_EQ(store().IsRecording(), 1);
    }
    // Reads by logical position: index 0 is the oldest sample kept, also after a ring has wrapped.
    // A ring of 3 that was given 1 to 5 returns 3, 4, 5.
    std::vector<float> Contents()
    {
        std::vector<float> v;
        for (unsigned int i = 0; i < store().GetCount(); ++i)
            v.push_back(store().GetAt(i));
        return v;
    }
    CDataStore& store() { return *dm->GetDataStore(0); }

    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
    CDetectorData head{0, 0, FALSE};
};

struct EdgeCase
{
    const char* name;
    int continuous;
    unsigned int size;
    int readings; // readings 1, 2, ... offered
    // Expected samples, oldest first.
    std::vector<float> contents;
    // Expected IsRecording afterwards: a fill-once store switches itself off with the sample that
    // fills it, a ring keeps recording.
    int recording;
};

TEST_F(DataStoreTest, FillOnceAndRingAtTheCapacityEdge)
{
    // With size 3 and fill-once, reading 3 fills the store and ends the recording, so reading 4 is
    // dropped. The ring instead gives up its oldest: after reading 9 it holds 7, 8, 9. Size 1 is
    // the smallest ring, where each reading replaces the one before.
    const EdgeCase cases[] = {
        {"fill-once, one short", 0, 3, 2, {1, 2}, 1},
        {"fill-once, exactly full", 0, 3, 3, {1, 2, 3}, 0},
        {"fill-once, one over", 0, 3, 4, {1, 2, 3}, 0},
        {"ring, one short", 1, 3, 2, {1, 2}, 1},
        {"ring, exactly full", 1, 3, 3, {1, 2, 3}, 1},
        {"ring, one over", 1, 3, 4, {2, 3, 4}, 1},
        {"ring, two over", 1, 3, 5, {3, 4, 5}, 1},
        {"ring, wrapped twice", 1, 3, 9, {7, 8, 9}, 1},
        {"ring of one", 1, 1, 4, {4}, 1},
        {"fill-once of one", 0, 1, 4, {1}, 0},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.size, c.continuous);
        for (int i = 1; i <= c.readings; ++i)
            store().AddSample(static_cast<float>(i));
        EXPECT_EQ(Contents(), c.contents);
        EXPECT_EQ(store().IsRecording(), c.recording);
        EXPECT_EQ(store().GetCapacity(), c.size);
        // The ring cases are still recording here. Switching off makes the check in the next Start
        // prove a real start instead of a leftover state.
        store().SetRecording(0);
    }
}

TEST_F(DataStoreTest, IntervalThinsByTheReadingCounter)
{
    Start(100, 0);
    store().SetStoreInterval(3);
    // The counter runs from construction: it is at 0 here.
    const float readings[] = {1, 2, 3, FLT_MAX, 5, FLT_MAX, 7, 8, 9};
    for (float r : readings)
        store().AddSample(r);
    // Readings 3, 6 and 9 fall on the interval; 6 is FLT_MAX and counts without being kept.
    EXPECT_EQ(Contents(), (std::vector<float>{3, 9}));
    // An interval of 0 is taken as 1.
    store().SetStoreInterval(0);
    EXPECT_EQ(store().GetStoreInterval(), 1u);
}

TEST_F(DataStoreTest, SizesAreBounded)
{
    // A size of 0 gives the default of 10000 and not an empty store; sizes above 250000 are cut to
    // 250000, and the limit itself is accepted.
    store().SetSize(0);
    EXPECT_EQ(store().GetSize(), 10000u);
    store().SetSize(300000);
    EXPECT_EQ(store().GetSize(), 250000u);
    store().SetSize(250000);
    EXPECT_EQ(store().GetSize(), 250000u);
    // The capacity follows at the next clear.
    EXPECT_EQ(store().GetCapacity(), 0u);
    store().Clear();
    EXPECT_EQ(store().GetCapacity(), 250000u);
}

TEST_F(DataStoreTest, FullSizeStoreStaysInsideItsSamples)
{
    Start(250000, 0);
    // One reading more than the largest size. The fill-once store has already stopped by then, so
    // the last one must leave the count at 250000.
    for (int i = 0; i < 250001; ++i)
        store().AddSample(1.0f);
    EXPECT_EQ(store().GetCount(), 250000u);
    EXPECT_EQ(store().IsRecording(), 0);
    // Switching the full store to a ring keeps the positions inside the samples.
    store().SetContinuous(1);
    // The store switched its recording off when it became full, and changing the mode does not
    // switch it on again.
    store().SetRecording(1);
    store().AddSample(2.0f);
    EXPECT_EQ(store().GetCount(), 250000u);
    // The new sample took the place of the oldest, so it is now the newest and is read at the last
    // index, with the count unchanged.
    EXPECT_EQ(store().GetAt(249999), 2.0f);
}

TEST_F(DataStoreTest, StopMakesTheStoreFull)
{
    // Stop lowers the capacity to the number of samples held. Before it, 2 of 10 samples make 20
    // percent; after it, 2 of 2 make 100 percent and the store no longer counts as partly filled.
    Start(10, 0);
    store().AddSample(1);
    store().AddSample(2);
    EXPECT_TRUE(store().IsPartlyFilled());
    EXPECT_EQ(store().GetPercentFull(), 20);
    store().Stop();
    EXPECT_EQ(store().IsRecording(), 0);
    EXPECT_EQ(store().GetCapacity(), 2u);
    EXPECT_FALSE(store().IsPartlyFilled());
    EXPECT_EQ(store().GetPercentFull(), 100);
}

// A stop of an empty store leaves the capacity at 0 while another thread adds readings
// in ring mode: nothing may divide by that capacity.
TEST_F(DataStoreTest, StopToZeroCapacityWhileAddingNeverDividesByZero)
{
    store().SetSize(5);
    store().SetContinuous(1);
    std::atomic<bool> stop{false};
    std::thread adder(
        [&]
        {
            while (!stop.load())
                store().AddSample(1.0f);
        });
    int emptyStops = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // This Clear brings the capacity back to 5 after the previous Stop. The second one throws
        // away what the other thread added since recording began, so that Stop often finds a count
        // of 0.
        store().Clear();
        store().SetRecording(1);
        store().Clear();
        store().Stop(); // capacity := count, often 0
        if (store().GetCapacity() == 0) ++emptyStops;
        const WORD percent = store().GetPercentFull();
        // Recording is off after Stop, so the other thread can no longer change the count.
        // Capacity and count are then equal, and only an empty or a full store can be reported.
        EXPECT_TRUE(percent == 0 || percent == 100) << percent;
        (void)store().GetAt(0);
        float out[5];
        EXPECT_LE(store().CopyDecimated(out, 5, 0, 1.0f), store().GetCount());
    }
    // The adding thread loops until it sees this flag, so it must be set before the join or the
    // join would not return.
    stop = true;
    adder.join();
    // Shows that the capacity of 0 really occurred; without this the test could pass without ever
    // reaching the case it is for.
    EXPECT_GT(emptyStops, 0);
}

TEST_F(DataStoreTest, ClearEmptiesButKeepsModeAndSamples)
{
    Start(4, 1);
    // Gives Clear something to reset, as the statistics computed below do: a level still at 0
    // would prove nothing.
    dm->SetBufferLevel(0, 75.0f);
    for (float x : {1.0f, 2.0f, 3.0f})
        store().AddSample(x);
    store().ComputeStatistics();
    store().SetStoreInterval(2);
    store().Clear();
    EXPECT_EQ(store().GetCount(), 0u);
    EXPECT_EQ(store().GetCapacity(), 4u);
    EXPECT_EQ(store().GetMax(), 0.0f);
    EXPECT_EQ(store().GetMin(), 0.0f);
    EXPECT_EQ(store().GetMean(), 0.0f);
    EXPECT_EQ(store().GetRange(), 0.0f);
    EXPECT_EQ(store().GetStdDev(), 0.0f);
    EXPECT_EQ(dm->GetBufferLevel(0), 0.0f);
    EXPECT_EQ(dm->GetBufferLevel(1), 0.0f);
    // Clear resets the contents and results only; mode, recording and interval are settings and
    // survive it.
    EXPECT_EQ(store().IsContinuous(), 1);
    EXPECT_EQ(store().IsRecording(), 1);
    EXPECT_EQ(store().GetStoreInterval(), 2u);
}

// Statistics of the store against a direct double-precision computation.
void ExpectStatistics(CDataStore& store, const std::vector<float>& samples)
{
    // The start values lie beyond any float, so the first sample replaces both, whatever its sign.
    // The sample list must not be empty, since the mean divides by its size.
    double sum = 0, hi = -DBL_MAX, lo = DBL_MAX;
    for (float x : samples)
    {
        sum += x;
        hi = std::max<double>(hi, x);
        lo = std::min<double>(lo, x);
    }
    const double mean = sum / samples.size();
    double ss = 0;
    for (float x : samples)
        ss += (x - mean) * (x - mean);
    // The sum of squares is divided by n - 1. A single sample would divide by 0, so its deviation
    // is defined as 0, which the set {7} relies on.
    const double sd = samples.size() > 1 ? std::sqrt(ss / (samples.size() - 1)) : 0.0;
    store.ComputeStatistics();
    EXPECT_FLOAT_EQ(store.GetMax(), static_cast<float>(hi));
    EXPECT_FLOAT_EQ(store.GetMin(), static_cast<float>(lo));
    // The relative part scales with the value, and the fixed 1e-6 keeps a tolerance where the
    // value is 0, as for the mean of {-5, 5}.
    EXPECT_NEAR(store.GetMean(), mean, std::fabs(mean) * 1e-5 + 1e-6);
    EXPECT_NEAR(store.GetRange(), hi - lo, (hi - lo) * 1e-6 + 1e-6);
    EXPECT_NEAR(store.GetStdDev(), sd, sd * 1e-3 + 1e-6);
}

TEST_F(DataStoreTest, StatisticsMatchADirectComputation)
{
    const std::vector<std::vector<float>> sets = {
        {1, 2, 3, 4},
        {7},
        {-5, 5},
        {1e-3f, 2e-3f, 1.5e-3f, 0.9e-3f},
    };
    for (const auto& samples : sets)
    {
        // The size equals the number of samples, so the store ends up exactly full and none is
        // dropped.
        Start(static_cast<unsigned int>(samples.size()), 0);
        for (float x : samples)
            store().AddSample(x);
        ExpectStatistics(store(), samples);
    }
    // Samples 1..4: S = 5, standard deviation sqrt(5/3).
    Start(4, 0);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        store().AddSample(x);
    store().ComputeStatistics();
    EXPECT_FLOAT_EQ(store().GetStdDev(), std::sqrt(5.0f / 3.0f));

    // A wrapped ring: the statistics describe the newest samples only.
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(3.0f, 0.5f);
    Start(1000, 1);
    // Keeps all 2500 readings, while the ring of 1000 holds only those at index 1500 to 2499.
    // These last 1000 are what the statistics are compared with.
    std::vector<float> all;
    for (int i = 0; i < 2500; ++i)
    {
        all.push_back(noise(rng));
        store().AddSample(all.back());
    }
    ExpectStatistics(store(), std::vector<float>(all.end() - 1000, all.end()));
}

// Steady readings: the corrected sum of squares can round to just below 0, which must
// not turn into a NaN standard deviation.
TEST_F(DataStoreTest, SteadyReadingsHaveNoSpread)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> level(1e-6f, 1e3f);
    for (int t = 0; t < 200; ++t)
    {
        const float v = level(rng);
        // Counts run from 3 to 493 in steps of 10, and the 200 rounds meet each count four times
        // with different levels.
        const unsigned int n = 3 + static_cast<unsigned int>(t % 50) * 10;
        Start(n, 0);
        for (unsigned int i = 0; i < n; ++i)
            store().AddSample(v);
        store().ComputeStatistics();
        const float sd = store().GetStdDev();
        ASSERT_FALSE(std::isnan(sd)) << "level " << v << " count " << n;
        // The bound scales with the level: at a level of 100 a deviation up to 0.001 passes as
        // rounding.
        EXPECT_LE(sd, v * 1e-5f) << "level " << v << " count " << n;
    }
}

TEST_F(DataStoreTest, StatisticsRunOnlyOnNewData)
{
    Start(2, 0);
    // Computing on an empty store must leave the results at 0. One sample then counts as new data,
    // so the next call gives its value as maximum and a deviation of 0.
    store().ComputeStatistics();
    EXPECT_EQ(store().GetMax(), 0.0f);
    store().AddSample(4.0f);
    store().ComputeStatistics();
    EXPECT_EQ(store().GetMax(), 4.0f);
    EXPECT_EQ(store().GetStdDev(), 0.0f);
}

TEST_F(DataStoreTest, DecimatedCopyFromTheOldest)
{
    Start(5, 1);
    for (int i = 1; i <= 7; ++i)
        store().AddSample(static_cast<float>(i)); // holds 3..7
    float out[5] = {};
    // Arguments are target, number wanted, start and step. Start 0 and step 2 read positions 0, 2
    // and 4 of 3..7, which hold 3, 5 and 7.
    EXPECT_EQ(store().CopyDecimated(out, 3, 0, 2.0f), 3u);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{3, 5, 7}));
    // Positions 1 and 2.5 are asked for; the second reads position 2, so the result is 4 and 5.
    EXPECT_EQ(store().CopyDecimated(out, 2, 1, 1.5f), 2u);
    EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{4, 5}));
    // A start beyond the count is taken as 0, n beyond the count as the count.
    EXPECT_EQ(store().CopyDecimated(out, 9, 6, 1.0f), 5u);
    EXPECT_EQ(out[0], 3.0f);
}

TEST_F(DataStoreTest, StartWithoutAHeadDoesNotStart)
{
    dm->SetDetectorData(0, nullptr);
    EXPECT_EQ(store().GetHeaderLine(0), L"Detector Model: ");
    EXPECT_EQ(store().GetHeaderLine(2), L"Meter Model: ");
    store().SetRecording(1);
    EXPECT_EQ(store().IsRecording(), 0);
    EXPECT_EQ(store().GetHeaderLine(0), L"No Detector");
    EXPECT_EQ(store().GetHeaderLine(1), L"No Detector");
    EXPECT_EQ(store().GetHeaderLine(3), L"Wavelength: ");
}

TEST_F(DataStoreTest, StartTakesTheHeaderAndUnits)
{
    // The header is filled in when recording starts, so each setting must be made before
    // SetRecording.
    dm->SetUnits(0, UNITS_WATTS_CM2);
    dm->SetWL(0, 1064);
    dm->SetRangeMode(0, RANGEMODE_MANUAL);
    dm->SetAnalogFilter(0, I2C_FILTER_12_5KHZ);
    dm->SetDigitalFilter(0, 10);
    dm->SetMode(0, MODE_PULSE_SINGLE);
    store().SetStoreInterval(4);
    store().SetRecording(1);
    EXPECT_EQ(store().GetUnits(), UNITS_WATTS_CM2);
    EXPECT_EQ(store().GetHeaderLine(2), L"IDN: QUORVEX 6174-C v2.0.7 04/27/07 P1001");
    EXPECT_EQ(store().GetHeaderLine(3), L"Wavelength: 1064");
    EXPECT_EQ(store().GetHeaderLine(4), L"Attenuator Status: Off");
    EXPECT_EQ(store().GetHeaderLine(5), L"Range Mode: Manual");
    EXPECT_EQ(store().GetHeaderLine(6), L"Store Interval: 4");
    EXPECT_EQ(store().GetHeaderLine(7), L"Analog Filter: 12.5kHz");
    EXPECT_EQ(store().GetHeaderLine(8), L"Digital Filter: 10");
    EXPECT_EQ(store().GetHeaderLine(9), L"Mode: Pulse Single");
    // Only the 14 characters of the label are compared; the number behind it is left open.
    EXPECT_EQ(store().GetHeaderLine(10).Left(14), L"Responsivity: ");
}

TEST_F(DataStoreTest, ManagerStoreOperationsForward)
{
    dm->SetStoreSize(0, 3);
    dm->ClearStore(0);
    dm->SetStoreContinuous(0, 1);
    dm->SetStoreRecording(0, 1);
    dm->SetStoreInterval(0, 1);
    // These go in as readings of the channel, not straight into the store. The mean is 4 and the
    // squared differences are 4, 0 and 4, so the deviation is sqrt(8 / 2) = 2.
    for (float x : {2.0f, 4.0f, 6.0f})
        dm->SetLMV(0, x);
    store().ComputeStatistics();
    EXPECT_EQ(dm->GetStoreSize(0), 3u);
    EXPECT_EQ(dm->IsStoreContinuous(0), 1);
    EXPECT_EQ(dm->IsStoreRecording(0), 1);
    EXPECT_EQ(dm->GetStoreMax(0), 6.0f);
    EXPECT_EQ(dm->GetStoreMin(0), 2.0f);
    EXPECT_EQ(dm->GetStoreRange(0), 4.0f);
    EXPECT_EQ(dm->GetStoreMean(0), 4.0f);
    EXPECT_FLOAT_EQ(dm->GetStoreStdDev(0), 2.0f);
    // Channel 2 has no store, and its statistics read as 0.
    EXPECT_EQ(dm->GetStoreMax(2), 0.0f);
    dm->SetStoreRateUnits(1, 2);
    dm->SetStoreTimeUnits(1, 3);
    EXPECT_EQ(dm->GetStoreRateUnits(1), 2u);
    EXPECT_EQ(dm->GetStoreTimeUnits(1), 3u);
    EXPECT_EQ(dm->GetStoreTimeUnits(2), 0u);
    EXPECT_EQ(CDataManager::GetTimeUnitFactor(1), 1000u);
    EXPECT_EQ(CDataManager::GetTimeUnitFactor(2), 60000u);
    EXPECT_EQ(CDataManager::GetTimeUnitFactor(3), 3600000u);
    EXPECT_EQ(CDataManager::GetTimeUnitFactor(0), 1u);
}

TEST_F(DataStoreTest, SampleTimeByDetectorType)
{
    // Only type 1 reacts to the peak-to-peak mode here: type 5 keeps 0.1 in the same mode.
    const struct
    {
        int type;
        enumModes mode;
        float seconds;
    } cases[] = {
        {1, MODE_PKPK_CONTINUOUS, 1000.0f}, {1, MODE_CW_CONTINUOUS, 0.1f},
        {2, MODE_CW_CONTINUOUS, 1.0f},      {3, MODE_CW_CONTINUOUS, 0.0f},
        {0, MODE_CW_CONTINUOUS, 0.1f},      {5, MODE_PKPK_CONTINUOUS, 0.1f},
    };
    for (const auto& c : cases)
    {
        dm->SetDetectorType(0, c.type);
        dm->SetMode(0, c.mode);
        EXPECT_FLOAT_EQ(dm->GetSampleTime(0), c.seconds) << c.type << " " << c.mode;
    }
}

// The file writer stands in here for the measurement file: it blocks until released,
// so requests made while it runs or while one is pending can be counted.
std::mutex g_writerLock;
// Serves both directions, a new write count and the release, so each wait checks its own condition
// after waking.
std::condition_variable g_writerCv;
int g_writes = 0;
bool g_release = false;
// Counts before it blocks, so a test can see that a write has begun while it is still held up.
// Waiting gives the lock back, and once released later calls return at once.
void BlockingWriter(CDataStore&)
{
    std::unique_lock lock(g_writerLock);
    ++g_writes;
    g_writerCv.notify_all();
    g_writerCv.wait(lock, [] { return g_release; });
}

// Waits (bounded) until the writer has run n times.
bool WritesReach(int n)
{
    std::unique_lock lock(g_writerLock);
    // Gives false after 20 seconds, so a missing write fails the test instead of hanging it.
    return g_writerCv.wait_for(lock, std::chrono::seconds(20), [n] { return g_writes >= n; });
}

TEST_F(DataStoreTest, SaveRequestsWhileOneIsPendingAreLost)
{
    {
        std::unique_lock lock(g_writerLock);
        g_writes = 0;
        g_release = false;
    }
    CDataStore::SetFileWriter(&BlockingWriter);
    // Runs on every way out, including a failed ASSERT, so the writer is not left blocked and the
    // test's function does not stay installed.
    struct PutBack
    {
        ~PutBack()
        {
            {
                std::unique_lock lock(g_writerLock);
                g_release = true;
            }
            g_writerCv.notify_all();
            CDataStore::SetFileWriter(nullptr);
        }
    } putBack;
    store().RequestSave();
    // The first request must already be in the writer. If it were still pending, the next Save
    // would be the lost one and the count would differ.
    ASSERT_TRUE(WritesReach(1));
    // The writer is busy: one request is kept, the next is lost.
    store().Save();
    store().Save();
    {
        std::unique_lock lock(g_writerLock);
        g_release = true;
    }
    g_writerCv.notify_all();
    ASSERT_TRUE(WritesReach(2));
    // One more request runs once more: three in all, the lost request made none.
    store().RequestSave();
    ASSERT_TRUE(WritesReach(3));
    // Declared after putBack and so destroyed before it; the destructor of putBack can then take
    // the same lock without blocking itself.
    std::unique_lock lock(g_writerLock);
    // WritesReach is also content with more than n writes, so this exact comparison is what would
    // reveal a further one.
    EXPECT_EQ(g_writes, 3);
}
} // namespace
