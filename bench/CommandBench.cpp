// Command lines parsed and executed per second on the front-panel source (no port I/O).
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/RawCommand.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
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

// No ports: the executive runs on the front-panel source alone.
CPortSink* NoPort(int)
{
    return nullptr;
}

void BM_SubmitLine(benchmark::State& state)
{
    CCommandExecutive::SetPortFactory(&NoPort);
    CCommandExecutive* e = CCommandExecutive::GetInstance();
    CErrorQueue* errors = CErrorQueue::GetInstance();
    size_t i = 0;
    for (auto _ : state)
    {
        e->Submit(CString(kLines[i]), COMM_PORT_LOCAL);
        i = (i + 1) % std::size(kLines);
    }
    // keep the error queue from holding on to anything between runs
    while (errors->GetCount() > 0)
        CErrorReply::Release(errors->Pop(TRUE));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubmitLine);

void BM_ParsePiece(benchmark::State& state)
{
    CRawCommand raw;
    const CString piece(L"  PM:CORR? 1.5E-3,2,,3  ");
    long sum = 0;
    for (auto _ : state)
    {
        raw.Parse(piece);
        for (int k = 0; k < raw.GetParamCount(); ++k)
            if (raw.IsParamFloat(k)) sum += static_cast<long>(raw.GetParamFloat(k));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePiece);
} // namespace
