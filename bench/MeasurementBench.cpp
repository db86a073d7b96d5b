// Cost of one measurement interrupt: two channels in CW mode, the digital filter on
// and both data stores recording. Reported per pass and as a share of the 1 ms period.
#include "tests/instrument/measure/Rig.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
measure_rig::ChannelSetup Cw()
{
    measure_rig::ChannelSetup s;
    s.family = 1;
    s.range = 6;
    s.power = 1e-3;
    s.filter = 100;
    return s;
}

void Prepare(measure_rig::Rig& rig)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        rig.Setup(ch, Cw());
        rig.acq.SetNoise(ch, 1e-6);
        rig.dm->SetStoreContinuous(ch, 1);
        rig.dm->SetStoreInterval(ch, 1);
        rig.dm->SetStoreRecording(ch, 1);
    }
    rig.Start(2);
    rig.Fire(10);
}

// Times work(rig) per iteration on a prepared rig; reported per pass and as a share of
// the period.
template <class Work> void Timed(benchmark::State& state, Work work)
{
    measure_rig::Rig rig;
    Prepare(rig);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        work(rig);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double perPass = seconds / static_cast<double>(state.iterations());
    state.counters["us_per_pass"] = perPass * 1e6;
    state.counters["pct_of_1ms"] = perPass / 1e-3 * 100.0;
    for (int ch = 0; ch < 2; ++ch)
        rig.dm->SetStoreRecording(ch, 0);
}

// The engine's work of one interrupt (page choice, heartbeat, both channel passes).
void BM_MeasurementPass(benchmark::State& state)
{
    Timed(state, [](measure_rig::Rig& rig) { rig.engine->Heartbeat(); });
}
BENCHMARK(BM_MeasurementPass);

// The same with the simulated board around it: filling both pages, raising the
// interrupt and waiting until the thread waits again (lock step).
void BM_InterruptLockStep(benchmark::State& state)
{
    Timed(state, [](measure_rig::Rig& rig) { rig.Fire(1); });
}
BENCHMARK(BM_InterruptLockStep);

// The simulated board's share of a lock-step interrupt: filling both channels' pages
// (250 samples each, with noise).
void BM_BoardFill(benchmark::State& state)
{
    Timed(state, [](measure_rig::Rig& rig) { rig.acq.Fill(rig.board); });
}
BENCHMARK(BM_BoardFill);
} // namespace
