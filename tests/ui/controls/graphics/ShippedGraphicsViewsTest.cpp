// The shipped screen description's start-up, standby, chart and gauge views as the
// instrument shows them, saved as PNG for review.
#include "MeterChartFixture.h"
#include "support/ShippedFiles.h"

#include "datamap/DataStore.h"
#include "platform/gui/Bmp.h"
#include "platform/gui/Surface.h"
#include "ui/controls/graphics/2DPushGraph.h"
#include "ui/controls/graphics/AmpliBar.h"
#include "ui/controls/graphics/PeakBar.h"
#include "ui/controls/graphics/AnalogMeter.h"
#include "ui/controls/graphics/BitmapDisplay.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace meterchart;

class ShippedGraphicsViewsTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        std::filesystem::create_directories(m_dir / "Windows");
        std::filesystem::copy_file(std::string(ZE_SOURCE_DIR) + "/data/Windows/Splash.bmp",
                                   m_dir / "Windows" / "Splash.bmp");
    }
    void TearDown() override
    {
        GraphicsTest::TearDown();
        CDataStore* s = DM()->GetDataStore(0);
        s->SetRecording(0);
        s->SetSize(CDataStore::kDefaultSize);
        s->Clear();
    }
    CMainFrame* StartShipped()
    {
        m_frame = Start(testsupport::ShippedScreens());
        return m_frame;
    }
    CPMView* Show(int view)
    {
        EXPECT_EQ(m_frame->SwitchView(view), view);
        platform::gui::PumpMessages();
        RefreshAndPaint();
        return m_frame->GetCurrentView();
    }
};

TEST_F(ShippedGraphicsViewsTest, EveryGraphicsTypeIsUsedAndEachViewShowsIt)
{
    ASSERT_NE(StartShipped(), nullptr);
    std::set<int> types;
    for (CPMView* v : m_frame->Views())
        for (PMControl* c : v->Controls())
            types.insert(c->m_type);
    for (int t : {58, 77, 93})
        EXPECT_TRUE(types.count(t)) << t;

    // Start-up: the splash picture, pixel for pixel.
    platform::gui::PaintNow();
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 1);
    std::ifstream f(m_dir / "Windows" / "Splash.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                          std::istreambuf_iterator<char>());
    auto splash = platform::gui::DecodeBmp(bytes);
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->Width(), 320);
    for (CPoint p : {CPoint(0, 0), CPoint(160, 122), CPoint(40, 160), CPoint(319, 239)})
        EXPECT_EQ(probe::Pixel(p.x, p.y), splash->GetPixel(p.x, p.y)) << p.x << "," << p.y;
    SaveScreen("view-1-startup");

    // Standby: asleep, then off.
    DM()->SetPwrMgmtState(PWR_MGMT_ASLEEP);
    Show(99);
    EXPECT_TRUE(probe::FindText(L"Entering Standby Mode..."));
    SaveScreen("view-99-standby");
    DM()->SetPwrMgmtState(PWR_MGMT_OFF);
    RefreshAndPaint();
    EXPECT_TRUE(probe::AllPixels(CRect(0, 0, 320, 240), RGB(0, 0, 0)));
    DM()->SetPwrMgmtState(PWR_MGMT_ON);

    // The chart of a full store: a rising and falling reading in mW.
    CDataStore* s = DM()->GetDataStore(0);
    s->SetSize(2700);
    s->SetContinuous(0);
    s->Clear();
    s->SetRecording(1);
    for (int i = 0; i < 2700; ++i)
        s->AddSample(0.001f * (1.5f + std::sin(i / 300.0f)) * (1.0f + 0.02f * std::sin(i * 0.7f)));
    s->ComputeStatistics();
    CPMView* chartView = Show(115);
    auto* chart = dynamic_cast<C2DPushGraph*>(chartView->GetDlgItem(30));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), chart);
    EXPECT_EQ(chart->GetPoints(C2DPushGraph::kStoreLine).size(), 270u);
    EXPECT_GT(probe::CountPixels(CRect(25, 24, 295, 194), RGB(0, 255, 0)), 270);
    for (const wchar_t* t : {L"Cursor", L"Zoom In", L"Zoom Out"})
        EXPECT_TRUE(probe::FindText(t)) << CString(t).ToUtf8();
    // F4 holds or runs only a continuous store: a fill-once store leaves it blank.
    EXPECT_FALSE(probe::FindText(L"Hold"));
    EXPECT_FALSE(probe::FindText(L"Run"));
    SaveScreen("view-115-chart");
    platform::gui::PostKey(VK_F2, true);
    platform::gui::PumpMessages();
    RefreshAndPaint();
    EXPECT_EQ(chart->GetZoom(), 2);
    SaveScreen("view-115-chart-zoom-2");

    // The gauge at 1.2 mW of 2 mW, with the held-maximum needle after a higher reading.
    SetReading(0.0016f);
    CPMView* gaugeView = Show(122);
    auto* meter = dynamic_cast<CAnalogMeter*>(gaugeView->GetDlgItem(30));
    ASSERT_NE(meter, nullptr);
    gaugeView->OnKeyDown(VK_F3, 1, 0); // Max Needle
    SetReading(0.0012f);
    RefreshAndPaint();
    EXPECT_TRUE(meter->IsRefNeedleShown());
    EXPECT_EQ(meter->GetText(), L"1.200 mW");
    EXPECT_TRUE(probe::FindText(L"2.000 mW"));
    EXPECT_GT(probe::CountPixels(CRect(10, 24, 310, 190), Night(2)), 50); // the needle
    EXPECT_GT(probe::CountPixels(CRect(10, 24, 310, 190), Night(1)), 50); // the maximum
    SaveScreen("view-122-gauge");
    gaugeView->OnKeyDown(VK_F1, 1, 0); // Zoom In
    RefreshAndPaint();
    EXPECT_EQ(meter->GetZoomText(), L"5x");
    SaveScreen("view-122-gauge-zoom-5x");
}

// A saturated head (-FLT_MAX) and a reading over range or missing (FLT_MAX) are states, not
// numbers: saturated, the bars and needles rest at full scale; the held minimum and maximum
// ignore both, and no read-out prints them. (The data store, and so the chart, never takes
// them.)
TEST_F(ShippedGraphicsViewsTest, SaturationAndNoReadingAreNoNumbers)
{
    ASSERT_NE(StartShipped(), nullptr);
    auto saturate = [](bool on) {
        DM()->SetRawMode(0, on);
        SetReading(on ? -FLT_MAX : 0.0012f);
    };

    // The min-max bar with Min and Max shown.
    SetReading(0.0015f);
    CPMView* barView = Show(102);
    auto* bar = dynamic_cast<CAmpliBar*>(barView->GetDlgItem(40));
    ASSERT_NE(bar, nullptr);
    barView->OnKeyDown(VK_F2, 1, 0);
    barView->OnKeyDown(VK_F3, 1, 0);
    for (float r : {0.0015f, 0.0005f, 0.0012f})
    {
        SetReading(r);
        RefreshAndPaint();
    }
    const CString minText = bar->GetMinLabel().GetText();
    const CString maxText = bar->GetMaxLabel().GetText();
    EXPECT_EQ(minText, L"Min=500.00 \u00b5W");
    EXPECT_EQ(maxText, L"Max=1.50 mW");
    CPeakBar* value = bar->GetValueBar();
    CRect r;
    value->GetClientRect(&r);
    for (float v : {-FLT_MAX, FLT_MAX})
    {
        saturate(v == -FLT_MAX);
        SetReading(v);
        RefreshAndPaint();
        EXPECT_EQ(bar->GetMinLabel().GetText(), minText) << v;
        EXPECT_EQ(bar->GetMaxLabel().GetText(), maxText) << v;
        EXPECT_EQ(value->GetPeakLow(), 0.0005f) << v;
        EXPECT_EQ(value->GetPeakHigh(), 0.0015f) << v;
    }
    // Saturated, the bar is full up to its end.
    saturate(true);
    RefreshAndPaint();
    SaveScreen("view-102-saturated");
    const CPoint o = [&] {
        CRect w;
        value->GetWindowRect(&w);
        return w.TopLeft();
    }();
    for (int x : {r.Width() * 3 / 4, r.Width() - 3})
        EXPECT_EQ(probe::Pixel(o.x + x, o.y + r.Height() / 2), value->GetBarColor()) << x;
    saturate(false);
    RefreshAndPaint();
    EXPECT_EQ(bar->GetMinLabel().GetText(), minText);

    // The needle view: saturated, the needle rests at full scale; no mark moves.
    CPMView* needleView = Show(103);
    auto* needle = dynamic_cast<CAmpliBar*>(needleView->GetDlgItem(41));
    ASSERT_NE(needle, nullptr);
    const float low = needle->GetValueBar()->GetPeakLow();
    saturate(true);
    RefreshAndPaint();
    EXPECT_EQ(needle->GetValueBar()->GetPeakLow(), low);
    SaveScreen("view-103-saturated");
    saturate(false);

    // The gauge: "Saturated" with both needles at full scale, whether or not the raw flag
    // has come with the reading yet.
    CPMView* gaugeView = Show(122);
    auto* meter = dynamic_cast<CAnalogMeter*>(gaugeView->GetDlgItem(30));
    ASSERT_NE(meter, nullptr);
    SetReading(-FLT_MAX);
    RefreshAndPaint();
    EXPECT_EQ(meter->GetText(), L"Saturated");
    EXPECT_EQ(meter->GetNeedleValue(), FLT_MAX);
    saturate(false);
    RefreshAndPaint();
    EXPECT_EQ(meter->GetNeedleValue(), 0.0012f * 1000.0f);
}
