// What the idle instrument costs: the real program on a fresh data folder, both heads
// measuring, no host talking. Its processor time (user and system, from /proc) over a
// window of 20 s, as a share of one core.
#include "tests/e2e/Instrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr auto kWindow = std::chrono::seconds(20);
// Start-up work (screens, head scan, first saves) is over by then.
constexpr auto kSettle = std::chrono::seconds(3);

// utime + stime of a process, in seconds; negative when it cannot be read.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The command name may hold blanks: the fields are counted after its ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_IdleInstrument(benchmark::State& state)
{
    for (auto _ : state)
    {
        e2e::TempFolder dir;
        e2e::Instrument app(dir.Path());
        if (!app.WaitForPorts())
        {
            state.SkipWithError("the program did not start");
            return;
        }
        {
            // Asked once on COM2, which then stays silent.
            e2e::Host host(app.Link("COM2"));
            std::string reply;
            if (!e2e::WaitForHeads(host, true, true, &reply))
            {
                state.SkipWithError(("heads not found: " + reply).c_str());
                return;
            }
        }
        std::this_thread::sleep_for(kSettle);
        const pid_t pid = app.Pid();
        const double cpu0 = ProcessorSeconds(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const double cpu1 = ProcessorSeconds(pid);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (cpu0 < 0 || cpu1 < 0 || !app.Running())
        {
            state.SkipWithError("the program ended");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["pct_of_one_core"] = (cpu1 - cpu0) / wall * 100.0;
    }
}
BENCHMARK(BM_IdleInstrument)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace
