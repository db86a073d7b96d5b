// Command lines parsed and executed per second: on the front-panel source (no port I/O),
// and from hosts that keep one or three ports busy at once, through each port's line
// assembly, the executive and the port's reply queue and output buffer.
#include "remote/CommDevice.h"
#include "remote/CommIO.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/RawCommand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Heap allocations of the whole program, counted where every allocation of the C and
// C++ libraries ends (the sanitizers keep their own allocator: no count there).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZE_COUNT_ALLOCATIONS 1
namespace
{
std::atomic<long long> g_allocations{0};
}
extern "C"
{
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace
{
long long Allocations()
{
#ifdef ZE_COUNT_ALLOCATIONS
    return g_allocations.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

// Heap allocations per item of the timed loop, beside the time.
void CountAllocations(benchmark::State& state, long long before)
{
#ifdef ZE_COUNT_ALLOCATIONS
    state.counters["allocs/line"] = benchmark::Counter(
        static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations()));
#else
    (void)state;
    (void)before;
#endif
}

// A mix of set and query lines as hosts and the front panel send them.
const wchar_t* const kLines[] = {
    L"PM:CHAN 1",
    L"PM:L?",
    L"PM:DS:COUNT?;PM:P?",
    L"*IDN?",
    L"PM:UNITS 2;PM:MODE 0",
    L"pm:lambda 633",
    L"PM:CORR 1.0E0,0,0",
    L"ERR?",
    L"PM:TRIG:START 1;PM:TRIG:STOP 2;PM:TRIG:STATE?",
    L"DISP:BRIGHT 50",
};

// The line a pipelining host sends, and how many of them one read finds waiting.
constexpr char kPipelinedLine[] = "PM:P?\r";
constexpr int kLinesPerRead = 32;

// A host that pipelines one query and reads everything at once: every read finds
// kLinesPerRead lines waiting, every write is taken whole. Counts the reply lines.
class CPipelineDevice : public CCommDevice
{
public:
    CPipelineDevice()
    {
        for (int i = 0; i < kLinesPerRead; ++i)
            m_input += kPipelinedLine;
    }
    BOOL Open() override { return TRUE; }
    BOOL IsOpen() const override { return TRUE; }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override
    {
        *read = static_cast<DWORD>(std::min<size_t>(size, m_input.size()));
        std::memcpy(buffer, m_input.data(), *read);
        return TRUE;
    }
    BOOL Write(const BYTE* data, DWORD size, DWORD* written) override
    {
        m_replies.fetch_add(static_cast<std::uint64_t>(std::count(data, data + size, '\n')),
                            std::memory_order_relaxed);
        *written = size;
        return TRUE;
    }
    void ClearError() override {}
    std::uint64_t Replies() const { return m_replies.load(std::memory_order_relaxed); }

private:
    std::string m_input;
    std::atomic<std::uint64_t> m_replies{0};
};

// The three host ports on pipelining devices, driven by the benchmark's own threads
// (a pass of Poll is what a port's reader thread does); no front-panel port object.
CPortSink* MakePort(int source)
{
    if (source == COMM_PORT_LOCAL) return nullptr;
    return new CCommIO(source, new CPipelineDevice, FALSE);
}

CCommandExecutive* Executive()
{
    static CCommandExecutive* const e = []
    {
        CCommandExecutive::SetPortFactory(&MakePort);
        CCommandExecutive* executive = CCommandExecutive::GetInstance();
        for (int source : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_BLUETOOTH})
            // The same work a line on every port: no echo.
            executive->GetPort(source)->SetEcho(FALSE);
        return executive;
    }();
    return e;
}

void DrainErrors()
{
    CErrorQueue* errors = CErrorQueue::GetInstance();
    while (errors->GetCount() > 0)
        CErrorReply::Release(errors->Pop(TRUE));
}

void BM_SubmitLine(benchmark::State& state)
{
    CCommandExecutive* e = Executive();
    // The lines are made once: a port or the front panel hands over a line it holds.
    static const std::vector<CString> lines(std::begin(kLines), std::end(kLines));
    // Warm the pools and the executive's buffers before counting.
    for (int round = 0; round < 100; ++round)
        for (const CString& line : lines)
            e->Submit(line, COMM_PORT_LOCAL);
    size_t i = 0;
    const long long before = Allocations();
    for (auto _ : state)
    {
        e->Submit(lines[i], COMM_PORT_LOCAL);
        i = (i + 1) % lines.size();
    }
    CountAllocations(state, before);
    // keep the error queue from holding on to anything between runs
    DrainErrors();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubmitLine);

double ProcessCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ContextSwitches()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

// The reply lines the ports' hosts have had so far.
std::uint64_t Replies(CCommandExecutive* e, const std::vector<int>& sources)
{
    std::uint64_t replies = 0;
    for (int source : sources)
        replies +=
            static_cast<const CPipelineDevice*>(e->GetPort(source)->GetDevice())->Replies();
    return replies;
}

// Hosts pipelining "PM:P?" on 1 (COM2) or 3 ports at once, each port's reader pass on a
// thread of its own, for a window of wall time per iteration. Reports the lines of all
// ports per second, the smallest share one port got, and the processor time and context
// switches of the process and the heap allocations per line.
void BM_BusyPorts(benchmark::State& state)
{
    constexpr auto kWindow = std::chrono::milliseconds(200);
    const std::vector<int> sources = state.range(0) == 1
                                         ? std::vector<int>{COMM_PORT_COM2}
                                         : std::vector<int>{COMM_PORT_COM1, COMM_PORT_COM2,
                                                            COMM_PORT_BLUETOOTH};
    CCommandExecutive* e = Executive();
    std::vector<std::uint64_t> lines(sources.size(), 0);
    // Warm the pools and the ports' buffers before counting.
    for (int source : sources)
        for (int round = 0; round < 100; ++round)
            e->GetPort(source)->Poll();
    const std::uint64_t warmReplies = Replies(e, sources);
    double wallTotal = 0, cpuTotal = 0;
    long switchesTotal = 0;
    long long allocations = 0;
    for (auto _ : state)
    {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false}, stop{false};
        std::vector<std::uint64_t> reads(sources.size(), 0);
        std::vector<std::thread> threads;
        for (size_t k = 0; k < sources.size(); ++k)
            threads.emplace_back(
                [&, k]
                {
                    CCommIO* port = e->GetPort(sources[k]);
                    // A new thread's first pass makes what the platform keeps per thread.
                    port->Poll();
                    ++ready;
                    while (!go.load())
                        std::this_thread::yield();
                    while (!stop.load(std::memory_order_relaxed))
                    {
                        port->Poll();
                        ++reads[k];
                    }
                });
        while (ready.load() < static_cast<int>(sources.size()))
            std::this_thread::yield();
        const long long allocations0 = Allocations();
        const long switches0 = ContextSwitches();
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        go = true;
        std::this_thread::sleep_for(kWindow);
        stop = true;
        for (auto& t : threads)
            t.join();
        allocations += Allocations() - allocations0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuTotal += ProcessCpuSeconds() - cpu0;
        switchesTotal += ContextSwitches() - switches0;
        wallTotal += wall;
        state.SetIterationTime(wall);
        for (size_t k = 0; k < sources.size(); ++k)
            lines[k] += reads[k] * kLinesPerRead;
    }
    std::uint64_t total = 0;
    for (size_t k = 0; k < sources.size(); ++k)
        total += lines[k];
    const std::uint64_t replies = Replies(e, sources) - warmReplies;
    DrainErrors();
    if (total == 0 || replies < total)
    {
        state.SkipWithError("lines went unanswered");
        return;
    }
    const auto fewest = *std::min_element(lines.begin(), lines.end());
    const auto n = static_cast<double>(total);
    state.counters["lines_per_s"] = n / wallTotal;
    state.counters["min_port_share"] = static_cast<double>(fewest) / n;
    state.counters["cpu_us_per_line"] = cpuTotal / n * 1e6;
    state.counters["switches_per_line"] = static_cast<double>(switchesTotal) / n;
#ifdef ZE_COUNT_ALLOCATIONS
    state.counters["allocs/line"] = static_cast<double>(allocations) / n;
#else
    (void)allocations;
#endif
}
BENCHMARK(BM_BusyPorts)
    ->ArgName("ports")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ParsePiece(benchmark::State& state)
{
    CRawCommand raw;
    const CString piece(L"  PM:CORR? 1.5E-3,2,,3  ");
    long sum = 0;
    raw.Parse(piece);
    const long long before = Allocations();
    for (auto _ : state)
    {
        raw.Parse(piece);
        for (int k = 0; k < raw.GetParamCount(); ++k)
            if (raw.IsParamFloat(k)) sum += static_cast<long>(raw.GetParamFloat(k));
    }
    CountAllocations(state, before);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePiece);
} // namespace
