// The strip chart of the data store: the point of each column after a full store, the
// time and value texts, zoom steps, the cursor with its auto-repeat in simulated time,
// the function keys, stores and spans that cannot be scaled, and refreshes racing paints.
#include "MeterChartFixture.h"

#include "datamap/DataStore.h"
#include "ui/controls/graphics/2DPushGraph.h"

#include <functional>
#include <thread>

using namespace meterchart;

namespace
{
constexpr int kChartId = 30;
const CRect kChartRect(25, 24, 295, 194);
constexpr int kPlotTop = 15; // the grid spacing: the labels' row
constexpr int kPlotHeight = 170 - kPlotTop;
constexpr COLORREF kLine = RGB(0, 255, 0), kCursor = RGB(0, 0, 255), kDot = RGB(255, 0, 0);

const std::string kChartRecord =
    "<control id=\"30\" channels=\"3\"><type>PUSHGRAPH</type>"
    "<xpos>25</xpos><ypos>24</ypos><width>270</width><height>170</height>"
    "<tabindex>0</tabindex></control>" +
    KeyPress(27, Cmd("CHANGEVIEW", 7, 0));

// Fills channel ch's store with size readings value(i), once; it ends full and stopped.
void FillStore(int ch, unsigned int size, const std::function<float(unsigned int)>& value,
               int continuous = 0)
{
    CDataStore* s = DM()->GetDataStore(ch);
    s->SetRecording(0);
    s->SetStoreInterval(1);
    s->SetSize(size);
    s->SetContinuous(continuous);
    s->Clear();
    s->SetRecording(1);
    for (unsigned int i = 0; i < size; ++i)
        s->AddSample(value(i));
    s->ComputeStatistics();
}
} // namespace

class StripChartTest : public GraphicsTest
{
protected:
    void TearDown() override
    {
        GraphicsTest::TearDown();
        for (int ch = 0; ch < 2; ++ch)
        {
            CDataStore* s = DM()->GetDataStore(ch);
            s->SetRecording(0);
            s->SetContinuous(0);
            s->SetSize(CDataStore::kDefaultSize);
            s->Clear();
        }
        DM()->SetDetectorData(1, nullptr);
        DM()->SetCurrentChannel(0);
    }
    C2DPushGraph* Start() { return StartOne<C2DPushGraph>(kChartRecord, kChartId); }
    static void Key(UINT vk, bool down = true)
    {
        platform::gui::PostKey(vk, down);
        platform::gui::PumpMessages();
    }
    // The screen point of a point value in column k.
    static CPoint PointAt(int k, int value)
    {
        return CPoint(kChartRect.left + k,
                      kChartRect.top + kPlotHeight - value * kPlotHeight / 100);
    }
};

TEST_F(StripChartTest, FullStoreGivesOnePointPerColumnWithItsTimesAndValue)
{
    // 540 readings of i watts: two samples per column at zoom 1, top = 1.2 x 539.
    FillStore(0, 540, [](unsigned int i) { return static_cast<float>(i); });
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), g);
    RefreshAndPaint();
    const double top = 539.0 * 1.2;
    const std::vector<int> points = g->GetPoints(C2DPushGraph::kStoreLine);
    ASSERT_EQ(points.size(), 270u);
    for (int k : {0, 1, 100, 130, 200, 269}) // 135 is under the cursor
    {
        SCOPED_TRACE(k);
        const int expected = static_cast<int>(2.0 * k / top * 100.0);
        EXPECT_EQ(points[static_cast<size_t>(k)], expected);
        EXPECT_TRUE(NearColour(PointAt(k, expected), kLine));
    }
    EXPECT_FLOAT_EQ(g->GetSamplesPerColumn(), 2.0f);
    EXPECT_EQ(g->GetCursor(), 135);
    EXPECT_EQ(g->GetCursorSample(), 270);
    EXPECT_EQ(g->GetTopLabel(), L"646.80  W   Zoom: 1");
    EXPECT_EQ(g->GetLeftTime(), L"0.0000s");
    EXPECT_EQ(g->GetRightTime(), L"0.0540s");
    EXPECT_EQ(g->GetCursorTimeText(), L"Time: 0.0270s");
    EXPECT_EQ(g->GetCursorValueText(), L"Val: 270.00  W");
    for (const wchar_t* t : {L"646.80  W   Zoom: 1", L"0.0000s", L"0.0540s", L"Time: 0.0270s"})
        EXPECT_TRUE(probe::FindText(t)) << CString(t).ToUtf8();
    // The cursor line and its dot on the curve.
    EXPECT_TRUE(NearColour(CPoint(kChartRect.left + 135, kChartRect.top + 30), kCursor));
    EXPECT_GT(probe::CountPixels(CRect(PointAt(135, 0).x - 2, PointAt(135, points[135]).y - 2,
                                       PointAt(135, 0).x + 4, PointAt(135, points[135]).y + 4),
                                 kDot),
              0);
    SaveScreen("chart-540-readings");
}

TEST_F(StripChartTest, StoreNotFullLeavesTheChartAndSetsTheZoomBackToOne)
{
    FillStore(0, 540, [](unsigned int i) { return static_cast<float>(i); });
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    RefreshAndPaint();
    Key(VK_F2);
    RefreshAndPaint();
    ASSERT_EQ(g->GetZoom(), 2);
    const std::vector<int> before = g->GetPoints(C2DPushGraph::kStoreLine);
    // Restarted and half filled: the old curve stays, the zoom goes back to 1.
    CDataStore* s = DM()->GetDataStore(0);
    s->Clear();
    s->SetRecording(1);
    for (int i = 0; i < 100; ++i)
        s->AddSample(7.0f);
    RefreshAndPaint();
    EXPECT_EQ(g->GetZoom(), 1);
    EXPECT_EQ(g->GetPoints(C2DPushGraph::kStoreLine), before);
}

TEST_F(StripChartTest, ZoomKeysDoubleAndHalveTheSamplesShown)
{
    FillStore(0, 1080, [](unsigned int i) { return static_cast<float>(i % 100); });
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    RefreshAndPaint();
    struct Step
    {
        std::vector<UINT> keys; // pressed before one refresh
        int zoom;
        float perColumn;
        const wchar_t* right;
    };
    const Step steps[] = {
        {{VK_F2}, 2, 2.0f, L"0.0540s"},
        {{VK_F2, VK_F2}, 4, 1.0f, L"0.0270s"}, // the second press waits for the refresh
        {{VK_F2}, 4, 1.0f, L"0.0270s"},        // one sample per column: no further
        {{VK_F3}, 2, 2.0f, L"0.0540s"},
        {{VK_F3}, 1, 4.0f, L"0.1080s"},
        {{VK_F3}, 1, 4.0f, L"0.1080s"}, // zoom 1 is the widest
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.zoom);
        for (UINT k : s.keys)
            Key(k);
        RefreshAndPaint();
        EXPECT_EQ(g->GetZoom(), s.zoom);
        EXPECT_FLOAT_EQ(g->GetSamplesPerColumn(), s.perColumn);
        EXPECT_EQ(g->GetRightTime(), s.right);
        EXPECT_TRUE(probe::FindText(CString::Formatted(L"118.80  W   Zoom: %d", s.zoom)));
        EXPECT_TRUE(probe::FindText(s.right));
    }
}

TEST_F(StripChartTest, HeldArrowMovesTheCursorOncePerRefreshAfterHalfASecondAndFiveAfterTwo)
{
    FillStore(0, 540, [](unsigned int i) { return static_cast<float>(i); });
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    RefreshAndPaint();
    platform::clock::Advance(10); // a key-down time of 0 would read as "not held"
    Key(VK_RIGHT);
    EXPECT_EQ(g->GetCursor(), 136);
    struct Step
    {
        int advanceMs;
        int cursor;
    };
    const Step held[] = {
        {400, 136}, {100, 136}, // 500 ms is not more than 500 ms
        {1, 137},   {0, 138},   {0, 139}, {1499, 140}, {1, 145}, {0, 150},
    };
    for (const Step& s : held)
    {
        platform::clock::Advance(static_cast<std::uint64_t>(s.advanceMs));
        RefreshAndPaint();
        EXPECT_EQ(g->GetCursor(), s.cursor) << "after " << s.advanceMs;
    }
    EXPECT_TRUE(NearColour(CPoint(kChartRect.left + 150, kChartRect.top + 30), kCursor));
    EXPECT_FALSE(NearColour(CPoint(kChartRect.left + 135, kChartRect.top + 30), kCursor));
    EXPECT_EQ(g->GetCursorTimeText(), L"Time: 0.0300s"); // sample 2 x 150
    for (int i = 0; i < 40; ++i)
        RefreshAndPaint();
    EXPECT_EQ(g->GetCursor(), 269);
    Key(VK_RIGHT, false);
    Key(VK_LEFT);
    EXPECT_EQ(g->GetCursor(), 268);
    platform::clock::Advance(2001); // held left: five columns per refresh at once
    RefreshAndPaint();
    EXPECT_EQ(g->GetCursor(), 263);
    Key(VK_LEFT, false);
    platform::clock::Advance(3000);
    RefreshAndPaint();
    EXPECT_EQ(g->GetCursor(), 263);
}

TEST_F(StripChartTest, FunctionKeysCursorAndStoringAndOtherKeysGoToTheView)
{
    FillStore(0, 540, [](unsigned int i) { return static_cast<float>(i); });
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    RefreshAndPaint();
    Key(VK_F1);
    platform::gui::PaintNow();
    EXPECT_FALSE(g->IsCursorShown());
    EXPECT_EQ(probe::CountPixels(kChartRect, kCursor), 0);
    Key(VK_F1);
    platform::gui::PaintNow();
    EXPECT_GT(probe::CountPixels(kChartRect, kCursor), 100);

    // F4 on a fill-once store does nothing; on a ring it starts and stops storing.
    CDataStore* s = DM()->GetDataStore(0);
    Key(VK_F4);
    EXPECT_EQ(s->IsRecording(), 0);
    s->SetContinuous(1);
    Key(VK_F4);
    EXPECT_EQ(s->IsRecording(), 1);
    // While storing, the cursor keys do nothing and the cursor stays in the middle.
    Key(VK_LEFT);
    RefreshAndPaint();
    EXPECT_EQ(g->GetCursor(), 135);
    Key(VK_F4);
    EXPECT_EQ(s->IsRecording(), 0);

    // Enter and Up are the chart's; Escape goes to the view's key command.
    Key(VK_RETURN);
    Key(VK_UP);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 100);
    Key(VK_ESCAPE);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 7);
}

TEST(StripChartUnitsTest, SamplesScaleToTheTopAndUnscalableOnesRestAtAnEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float sample;
        double top;
        int units;
    };
    const Case cases[] = {
        {6, 12, 50},  {12, 12, 100},  {13, 12, 100}, {-5, 12, 0}, {0, 12, 0},  {5, 0, 0},
        {nan, 12, 0}, {inf, 12, 100}, {-inf, 12, 0}, {5, inf, 0}, {5, nan, 0}, {3e38f, 1e-30, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C2DPushGraph::ChartUnits(c.sample, c.top), c.units) << c.sample << " / " << c.top;
    C2DPushGraph g;
    g.SetRange(50, 50); // no span: every point at the bottom
    EXPECT_EQ(g.PointY(10, 100), 100);
    g.SetRange(0, 100);
    EXPECT_EQ(g.PointY(25, 100), 75);
    EXPECT_EQ(C2DPushGraph::FormatValue(0.00042f, UNITS_WATTS), L"420.00 \u00b5W");
    EXPECT_EQ(C2DPushGraph::FormatValue(12345.0f, UNITS_DBM), L"12345  dBm");
    EXPECT_EQ(C2DPushGraph::FormatValue(0.0f, UNITS_WATTS), L"0.0000  W");
}

TEST_F(StripChartTest, StoreWithAMaximumOfZeroOrNoSamplesDrawsTheEmptyChart)
{
    C2DPushGraph* g = Start();
    ASSERT_NE(g, nullptr);
    // Every reading 0: the top is 0 and every point sits at the bottom.
    FillStore(0, 540, [](unsigned int) { return 0.0f; });
    RefreshAndPaint();
    const std::vector<int> zeros = g->GetPoints(C2DPushGraph::kStoreLine);
    ASSERT_EQ(zeros.size(), 270u);
    EXPECT_EQ(std::count(zeros.begin(), zeros.end(), 0), 270);
    EXPECT_TRUE(NearColour(PointAt(100, 0), kLine));

    // A store stopped before its first sample holds nothing to spread over the columns.
    CDataStore* s = DM()->GetDataStore(0);
    s->Clear();
    s->SetRecording(1);
    s->Stop();
    ASSERT_EQ(s->GetCount(), s->GetCapacity());
    RefreshAndPaint(TRUE);
    EXPECT_EQ(g->GetCursor(), 135);
    EXPECT_EQ(g->GetZoom(), 1);
}

// The refresh replaces the points while the paint draws them: under the chart's lock a
// paint never sees them change halfway.
class RacingChart : public C2DPushGraph
{
public:
    void DrawLines(CDC* dc, RECT& rect) override
    {
        const std::vector<int> before = GetPoints(kStoreLine);
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        if (GetPoints(kStoreLine) != before) ++changed;
        C2DPushGraph::DrawLines(dc, rect);
    }
    std::atomic<int> changed{0};
};

TEST_F(StripChartTest, RefreshesRacingPaintsNeverChangeThePointsBeingDrawn)
{
    CDetectorData headB{1, 0, FALSE};
    DM()->SetDetectorData(1, &headB);
    FillStore(0, 540, [](unsigned int i) { return static_cast<float>(i); });
    FillStore(1, 540, [](unsigned int i) { return static_cast<float>(539 - i); });
    CPMView* v = Start() ? m_frame->GetCurrentView() : nullptr;
    ASSERT_NE(v, nullptr);
    RacingChart chart;
    ASSERT_TRUE(chart.Create(CRect(25, 24, 295, 194), v, 77));
    chart.BringWindowToTop();
    std::atomic<bool> stop{false};
    std::thread refresher(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                DM()->SetCurrentChannel(i % 2);
                chart.SetValue(TRUE);
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 40; ++i)
    {
        chart.Invalidate();
        platform::gui::PaintNow();
    }
    stop = true;
    refresher.join();
    EXPECT_EQ(chart.changed, 0);
    chart.DestroyWindow();
    DM()->SetDetectorData(1, nullptr);
}
