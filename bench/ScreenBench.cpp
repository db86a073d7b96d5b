// A full refresh and paint of a screen of the shipped description, on the user-interface
// thread and the headless back end; and the frame's start-up to its first view.
#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/Gui.h"
#include "platform/registry/Registry.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/RorOdaApp.h"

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
    auto dir = std::filesystem::temp_directory_path() / ("ze-screen-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Flash");
    std::filesystem::copy_file(ZE_SOURCE_DIR "/data/Flash/XMLFile1.xml", dir / "Flash" / "XMLFile1.xml");
    platform::fs::SetDataRoot(dir);
    platform::registry::Reload();
    platform::gui::SetUiThread();
    return dir;
}

void BM_RefreshAndPaint(benchmark::State& state)
{
    auto dir = PrepareFolder();
    ScreensOnly app;
    app.m_lpCmdLine = L"0";
    if (!app.InitInstance())
    {
        state.SkipWithError("start-up failed");
        return;
    }
    platform::gui::PumpMessages();
    CMainFrame* frame = GetMainFrame();
    frame->SwitchView(static_cast<int>(state.range(0)));
    platform::gui::PumpMessages();
    CPMView* view = frame->GetCurrentView();
    for (auto _ : state)
    {
        view->Refresh(TRUE);
        view->Invalidate();
        platform::gui::PaintNow();
    }
    delete app.m_pMainWnd;
    app.m_pMainWnd = nullptr;
    platform::gui::PumpMessages();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefreshAndPaint)->Arg(100)->Arg(110)->Arg(130)->Arg(131)->Unit(benchmark::kMicrosecond);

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
