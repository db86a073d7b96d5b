// Cost of one reading through the sink on a channel whose store is recording: the
// over-range test, the filter, LMV and the store append (measurement hot path).
#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"

#include <benchmark/benchmark.h>

namespace
{
struct Channel
{
    explicit Channel(unsigned int window, int continuous)
    {
        dm->SetDetectorData(0, &head);
        dm->SetDetectorType(0, 1);
        dm->SetRangeFullScale(0, 7, 10.0f);
        dm->SetDigitalFilter(0, window);
        dm->SetStoreSize(0, 250000);
        dm->SetStoreContinuous(0, continuous);
        dm->ClearStore(0);
        dm->SetStoreRecording(0, 1);
    }
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
    CDetectorData head{0, 0, FALSE};
};

void BM_SetLMV(benchmark::State& state)
{
    Channel c(static_cast<unsigned int>(state.range(0)), 1);
    float x = 1.0f;
    for (auto _ : state)
    {
        c.dm->SetLMV(0, x);
        x = x < 9.0f ? x + 0.001f : 1.0f;
    }
    if (!c.dm->IsStoreRecording(0) || c.dm->GetDataStore(0)->GetCount() == 0)
        state.SkipWithError("the store stopped recording");
    state.SetLabel(state.range(0) < 2 ? "filter off, ring store" : "filter on, ring store");
}
BENCHMARK(BM_SetLMV)->Arg(0)->Arg(100)->Arg(10000);

// The reading as the measurement thread reaches it: through the singleton.
void BM_SetLMVThroughSingleton(benchmark::State& state)
{
    CDataManager* dm = CDataManager::GetInstance();
    static CDetectorData head{1, 0, FALSE};
    dm->SetDetectorData(1, &head);
    dm->SetDigitalFilter(1, 100);
    dm->SetStoreContinuous(1, 1);
    dm->ClearStore(1);
    dm->SetStoreRecording(1, 1);
    float x = 1.0f;
    for (auto _ : state)
    {
        CDataManager::GetInstance()->SetLMV(1, x);
        x = x < 9.0f ? x + 0.001f : 1.0f;
    }
    dm->SetStoreRecording(1, 0);
    dm->SetDetectorData(1, nullptr);
}
BENCHMARK(BM_SetLMVThroughSingleton);
} // namespace
