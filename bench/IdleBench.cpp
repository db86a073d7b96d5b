// What the idle instrument costs: the real program on a fresh data folder, both heads
// measuring, no host talking. Its processor time (user and system, from /proc) over a
// window of 20 s, as a share of one core: headless on the home view, and in a desktop
// window on the vertical chart while the store records continuously (skipped where no
// display can be opened).
#include "tests/e2e/Instrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// The program started with extra options; once both heads are found, setup(COM2) may
// ask for more (false with why when it cannot), then COM2 stays silent.
void MeasureIdle(benchmark::State& state, const std::vector<std::string>& options,
                 const std::function<bool(e2e::Host&, e2e::Instrument&, std::string*)>& setup)
{
    for (auto _ : state)
    {
        e2e::TempFolder dir;
        e2e::Instrument app(dir.Path(), options);
        if (!app.WaitForPorts())
        {
            state.SkipWithError("the program did not start");
            return;
        }
        {
            e2e::Host host(app.Link("COM2"));
            std::string reply;
            if (!e2e::WaitForHeads(host, true, true, &reply))
            {
                state.SkipWithError(("heads not found: " + reply).c_str());
                return;
            }
            if (setup && !setup(host, app, &reply))
            {
                state.SkipWithError(reply.c_str());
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

void BM_IdleInstrument(benchmark::State& state)
{
    MeasureIdle(state, {}, nullptr);
}
BENCHMARK(BM_IdleInstrument)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The chart view (115) of channel A's store, recording continuously, in the window.
bool ShowRecordingChart(e2e::Host& host, e2e::Instrument& app, std::string* why)
{
    if (app.Log().find("no window can be opened") != std::string::npos)
    {
        *why = "skipped: no window can be opened on this display";
        return false;
    }
    host.Send("PM:DS:BUF 1;PM:DS:EN 1\r");
    host.Send("DISP:SCR 115\r");
    const std::string reply = host.Query("PM:DS:EN?");
    if (reply.find('1') == std::string::npos)
    {
        *why = "the store did not start recording: " + reply;
        return false;
    }
    return true;
}

void BM_WindowOnRecordingChart(benchmark::State& state)
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(wayland && *wayland))
    {
        state.SkipWithError("skipped: no display (DISPLAY or WAYLAND_DISPLAY) for the window");
        for (auto _ : state)
        {
        }
        return;
    }
    MeasureIdle(state, {"--window"}, &ShowRecordingChart);
}
BENCHMARK(BM_WindowOnRecordingChart)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace
