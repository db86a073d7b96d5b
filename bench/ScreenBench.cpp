// A full refresh and paint of every screen of the shipped description, on the
// user-interface thread and the headless back end; and the frame's start-up to its first
// view.
#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/Gui.h"
#include "platform/registry/Registry.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/RorOdaApp.h"
#include "ui/shell/XMLReader.h"
#include "tests/support/ShippedFiles.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace
{
// The shell without the instrument behind it.
class ScreensOnly : public CRorOdaApp
{
protected:
    void StartHousekeeping() override {}
};

std::filesystem::path PrepareFolder()
{
    auto dir =
        std::filesystem::temp_directory_path() / ("ze-screen-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Flash");
    std::filesystem::copy_file(ZE_SOURCE_DIR "/data/Flash/XMLFile1.xml",
                               dir / "Flash" / "XMLFile1.xml");
    std::filesystem::create_directories(dir / "Windows");
    std::filesystem::copy_file(ZE_SOURCE_DIR "/data/Windows/Splash.bmp",
                               dir / "Windows" / "Splash.bmp");
    platform::fs::SetDataRoot(dir);
    platform::registry::Reload();
    platform::gui::SetUiThread();
    return dir;
}

// The shell on the shipped screens in a fresh folder, showing one view; ended with it.
class ShownView
{
public:
    ShownView(benchmark::State& state, int viewNumber, void (*before)() = nullptr)
        : m_dir(PrepareFolder())
    {
        m_app.m_lpCmdLine = L"0";
        if (!m_app.InitInstance())
        {
            state.SkipWithError("start-up failed");
            return;
        }
        platform::gui::PumpMessages();
        if (before) before();
        CMainFrame* frame = GetMainFrame();
        frame->SwitchView(viewNumber);
        platform::gui::PumpMessages();
        m_view = frame->GetCurrentView();
    }
    ~ShownView()
    {
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
        std::filesystem::remove_all(m_dir);
    }
    CPMView* View() const { return m_view; }

private:
    std::filesystem::path m_dir;
    ScreensOnly m_app;
    CPMView* m_view = nullptr;
};

void BM_RefreshAndPaint(benchmark::State& state)
{
    ShownView shown(state, static_cast<int>(state.range(0)));
    CPMView* view = shown.View();
    if (!view) return;
    for (auto _ : state)
    {
        view->Refresh(TRUE);
        view->Invalidate();
        platform::gui::PaintNow();
    }
}
// Every view of the shipped description (of a two-channel instrument), in its order.
void EveryShippedView(benchmark::internal::Benchmark* b)
{
    CXMLReader reader;
    reader.LoadText(testsupport::ShippedScreens(), 2);
    for (const auto& view : reader.GetViews())
        b->Arg(view->GetId());
}
BENCHMARK(BM_RefreshAndPaint)->Apply(EveryShippedView)->Unit(benchmark::kMicrosecond);

// Both channels with a head and a reading in a 2 mW range, as the home view shows them.
void SetUpReadings()
{
    CDataManager* dm = CDataManager::GetInstance();
    for (int ch = 0; ch < 2; ++ch)
    {
        CDetectorData* head = CDetectorData::CreateRecord(static_cast<BYTE>(ch), 0);
        head->SetValid(TRUE);
        dm->SetDetectorData(ch, head);
        dm->SetDetPresent(ch, 1);
        dm->SetMode(ch, MODE_CW_CONTINUOUS);
        dm->SetUnits(ch, UNITS_WATTS);
        dm->SetRangeFullScale(ch, 1, 0.002f);
        dm->SetRange(ch, 1);
        dm->SetRangeMode(ch, RANGEMODE_MANUAL);
    }
}

// The home view of a two-channel instrument: forced (every child redrawn), with new
// readings (the numbers redrawn), and with nothing changed (nothing painted).
void BM_HomeView(benchmark::State& state)
{
    ShownView shown(state, 100, &SetUpReadings);
    CPMView* view = shown.View();
    if (!view) return;
    CDataManager* dm = CDataManager::GetInstance();
    auto* lmvA = dm->LookupAs<float>(0, L"LMV");
    auto* lmvB = dm->LookupAs<float>(1, L"LMV");
    const int kind = static_cast<int>(state.range(0));
    view->Refresh(FALSE);
    platform::gui::PaintNow();
    float v = 0.001f;
    long painted = 0;
    for (auto _ : state)
    {
        if (kind == 1)
        {
            v = v < 0.0019f ? v + 0.0000137f : 0.001f;
            lmvA->SetValue(v);
            lmvB->SetValue(v * 0.5f);
        }
        view->Refresh(kind == 0 ? TRUE : FALSE);
        if (kind == 0) view->Invalidate();
        painted += platform::gui::PaintNow();
    }
    state.counters["painted"] =
        benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kAvgIterations);
}
// 0: full refresh and paint; 1: new readings; 2: nothing changed.
BENCHMARK(BM_HomeView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The readings, and channel A's store full with all 250,000 samples.
void SetUpFullStore()
{
    SetUpReadings();
    CDataStore* store = CDataManager::GetInstance()->GetDataStore(0);
    store->SetSize(CDataStore::kMaxSamples);
    store->Clear();
    store->SetRecording(1);
    for (unsigned int i = 0; i < CDataStore::kMaxSamples; ++i)
        store->AddSample(0.001f + 0.0005f * static_cast<float>(i % 1000) / 1000.0f);
    store->ComputeStatistics();
}

// The strip chart of a full store, reloaded from its decimated copy on every (forced)
// refresh, and the gauge with a reading that changes every refresh.
void BM_GraphicsWithData(benchmark::State& state)
{
    const int number = static_cast<int>(state.range(0));
    ShownView shown(state, number, &SetUpFullStore);
    CPMView* view = shown.View();
    if (!view) return;
    auto* lmv = CDataManager::GetInstance()->LookupAs<float>(0, L"LMV");
    int i = 0;
    for (auto _ : state)
    {
        lmv->SetValue(0.0005f + 0.00001f * static_cast<float>(i++ % 100));
        view->Refresh(number == 115 ? TRUE : FALSE);
        view->Invalidate();
        platform::gui::PaintNow();
    }
    CDataStore* store = CDataManager::GetInstance()->GetDataStore(0);
    store->SetRecording(0);
    store->SetSize(CDataStore::kDefaultSize);
    store->Clear();
}
BENCHMARK(BM_GraphicsWithData)->Arg(115)->Arg(122)->Unit(benchmark::kMicrosecond);

// Entering a setup view from home: the view takes the focus, every menu re-reads its
// setting (the lists rebuilt for the heads' state), and the screen is painted.
void BM_EnterSetupView(benchmark::State& state)
{
    ShownView shown(state, 100, &SetUpReadings);
    if (!shown.View()) return;
    CMainFrame* frame = GetMainFrame();
    const int number = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        frame->SwitchView(number);
        platform::gui::PumpMessages();
        platform::gui::PaintNow();
        frame->SwitchView(100);
        platform::gui::PumpMessages();
    }
}
BENCHMARK(BM_EnterSetupView)->Arg(140)->Arg(144)->Arg(143)->Unit(benchmark::kMicrosecond);

void BM_StartUpToFirstView(benchmark::State& state)
{
    auto dir = PrepareFolder();
    for (auto _ : state)
    {
        ScreensOnly app;
        app.m_lpCmdLine = L"0";
        if (!app.InitInstance()) state.SkipWithError("start-up failed");
        platform::gui::PumpMessages();
        platform::gui::PaintNow();
        delete app.m_pMainWnd;
        app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUpToFirstView)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
