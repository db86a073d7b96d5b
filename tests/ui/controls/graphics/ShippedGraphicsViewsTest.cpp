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
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                          std::istreambuf_iterator<char>());
    auto splash = platform::gui::DecodeBmp(bytes);
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->Width(), 320);
    // Screen and picture are compared at the same coordinates. The two opposite corners show that
    // the picture starts at the origin and fills the 320 x 240 screen unscaled.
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
    // With the power off the whole screen is black, so it must be on again before the chart is
    // checked.
    DM()->SetPwrMgmtState(PWR_MGMT_ON);

    // The chart of a full store: a rising and falling reading in mW.
    CDataStore* s = DM()->GetDataStore(0);
    // The store is filled exactly, since the chart keeps its old curve while a store is not full.
    // 2700 samples over 270 columns make 10 per column.
    s->SetSize(2700);
    s->SetContinuous(0);
    s->Clear();
    s->SetRecording(1);
    // The slow sine carries the reading between about 0.5 and 2.5 mW, and the fast one adds a
    // ripple of 2 %.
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
    // The key is posted, so it reaches the chart through the focus checked above. Zoom 2 halves
    // the samples shown, from 10 to 5 per column.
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
    // Each needle has its own colour, so one count per colour tells them apart. The limit of 50 is
    // a floor, not an exact size.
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

// The gauge's needles, at either end of the scale, leave every scale number as it was, in
// every unit, with the widest number the scale writes for it.
TEST_F(ShippedGraphicsViewsTest, GaugeNeedlesAtTheEndsLeaveTheScaleNumbersAlone)
{
    struct Case
    {
        enumUnitType unit;
        float fullScale;
        float low, high;     // readings below and above the scale
        const wchar_t* last; // the full-scale number
    };
    const Case cases[] = {
        {UNITS_AMPS, 0.0002f, 0.0f, 0.0003f, L"200.0 \u00b5A"},
        {UNITS_VOLTS, 20.0f, 0.0f, 30.0f, L"20.00  V"},
        {UNITS_WATTS, 0.2f, 0.0f, 0.3f, L"200.0 mW"},
        {UNITS_WATTS_CM2, 0.2f, 0.0f, 0.3f, L"200.0 mW/cm\u00b2"},
        {UNITS_JOULES, 200.0f, 0.0f, 300.0f, L"200.0  J"},
        {UNITS_JOULES_CM2, 0.2f, 0.0f, 0.3f, L"200.0 mJ/cm\u00b2"},
        {UNITS_DBM, 10.0f, -100.0f, 20.0f, L"10.00  dBm"},
        {UNITS_DBM, 30.0f, -100.0f, 40.0f, L"30.00  dBm"},
        {UNITS_LUX, 2000.0f, 0.0f, 3000.0f, L"2000  L"},
        {UNITS_HERTZ, 1000.0f, 0.0f, 2000.0f, L"1000  Hz"},
        {UNITS_DB, 10.0f, -100.0f, 20.0f, L"10.00  dB"},
        {UNITS_PERCENT, 100.0f, 0.0f, 150.0f, L"100.0  %"},
        {UNITS_SUN, 10.0f, 0.0f, 20.0f, L"10.00  Sun"},
    };
    const CRect meterRect(10, 24, 310, 190);
    ASSERT_NE(StartShipped(), nullptr);
    CPMView* gaugeView = Show(122);
    auto* meter = dynamic_cast<CAnalogMeter*>(gaugeView->GetDlgItem(30));
    ASSERT_NE(meter, nullptr);
    // The five scale numbers and their boxes: the meter's texts but the reading and zoom.
    auto numbers = [&] {
        std::vector<probe::ScreenText> out;
        for (const probe::ScreenText& t : probe::Texts())
            if (t.rect.left >= meterRect.left && t.rect.bottom <= meterRect.bottom &&
                t.rect.top >= meterRect.top && t.text != meter->GetText() &&
                t.text != meter->GetZoomText())
                out.push_back(t);
        return out;
    };
    auto pixels = [](const CRect& r) {
        std::vector<COLORREF> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(probe::Pixel(x, y));
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.last).ToUtf8());
        DM()->SetUnits(0, c.unit);
        DM()->SetRangeFullScale(0, 1, c.fullScale);
        // Both needles at the low end: the held one captured there.
        SetReading(c.low);
        gaugeView->OnKeyDown(VK_F3, 1, 0); // Max Needle
        RefreshAndPaint(TRUE);
        ASSERT_TRUE(meter->IsRefNeedleShown());
        const std::vector<probe::ScreenText> labels = numbers();
        ASSERT_EQ(labels.size(), 5u) << probe::TextIn(meterRect).ToUtf8();
        EXPECT_TRUE(probe::FindText(c.last)) << probe::TextIn(meterRect).ToUtf8();
        std::vector<std::vector<COLORREF>> atLow;
        for (const probe::ScreenText& t : labels)
            atLow.push_back(pixels(t.rect));
        const std::vector<COLORREF> dialAtLow = pixels(meterRect);
        // Both at the high end.
        SetReading(c.high);
        RefreshAndPaint();
        EXPECT_GE(meter->GetNeedleValue(), meter->GetScaleMax());
        EXPECT_FALSE(pixels(meterRect) == dialAtLow); // the needles moved
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_TRUE(pixels(labels[i].rect) == atLow[i]) << labels[i].text.ToUtf8();
        if (c.unit == UNITS_DBM && c.fullScale == 10.0f) SaveScreen("view-122-gauge-dBm-full");
        gaugeView->OnKeyDown(VK_F3, 1, 0); // hidden again
    }
}
