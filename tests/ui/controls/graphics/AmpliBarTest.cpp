// The bar graph as the factory makes it: layout, tick marks and scale labels of a range,
// the value bar's end, the zoom window, the held read-outs, the key commands, the spans
// and readings no scale can hold, and the buffer level and decoration beside it.
#include "GraphicsFixture.h"

#include "ui/controls/graphics/AmpliBar.h"
#include "ui/controls/graphics/Decorate.h"
#include "ui/controls/graphics/PeakBar.h"

#include <chrono>
#include <future>

using namespace gfxtest;

namespace
{
constexpr int kBarId = 40, kNeedleId = 41, kW = 300, kH = 120;

CRect ChildRect(CWnd* parent, CWnd* child)
{
    CRect r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

std::string KeyCommand(int keyCode, int target, int param, const std::string& tag)
{
    return "<keypress keycode=\"" + std::to_string(keyCode) +
           "\" channels=\"3\"><command target=\"" + std::to_string(target) + "\" param=\"" +
           std::to_string(param) + "\" state=\"FALSE\">" + tag + "</command></keypress>";
}
} // namespace

class AmpliBarTest : public GraphicsTest
{
protected:
    CAmpliBar* StartBar(const std::string& more = "")
    {
        SetRange(0.002f, UNITS_WATTS);
        if (!StartWith(Graphic(kBarId, "PEAKBAR", 10, 40, kW, kH, "<options>2</options>") + more))
            return nullptr;
        return Get<CAmpliBar>(kBarId);
    }
    void Refresh(CAmpliBar* bar, float reading)
    {
        SetReading(0, reading);
        bar->SetValue(FALSE);
        Paint();
    }
};

TEST(AmpliBarText, ScaleValuesTakeThePrefixOfTheFullScaleAndReadingsTheirOwn)
{
    struct Case
    {
        float value, fullScale;
        int unit;
        const wchar_t* text;
    } scale[] = {
        {0.0f, 0.002f, UNITS_WATTS, L"0.0"},         {0.001f, 0.002f, UNITS_WATTS, L"1.00 mW"},
        {0.002f, 0.002f, UNITS_WATTS, L"2.00 mW"},   {1500.0f, 2000.0f, UNITS_WATTS, L"1.50 kW"},
        {1e-7f, 2e-7f, UNITS_AMPS, L"100.00 nA"},    {5.0f, 10.0f, UNITS_DBM, L"5.00  dBm"},
        {50.0f, 100.0f, UNITS_PERCENT, L"50.00  %"},
    };
    for (const Case& c : scale)
        EXPECT_EQ(CAmpliBar::FormatScaleValue(c.value, c.fullScale, c.unit), c.text) << c.value;

    struct Reading
    {
        float value;
        int unit;
        const wchar_t* text;
    } readings[] = {
        {0.0005f, UNITS_WATTS, L"500.00 \u00b5W"}, {1234.0f, UNITS_WATTS, L"1.23 kW"},
        {0.0f, UNITS_WATTS, L"0.00  W"},           {-12.5f, UNITS_DBM, L"-12.50  dBm"},
        {0.0015f, UNITS_WATTS, L"1.50 mW"},
    };
    for (const Reading& r : readings)
        EXPECT_EQ(CAmpliBar::FormatReading(r.value, r.unit), r.text) << r.value;
}

TEST_F(AmpliBarTest, TwoMilliwattRangeLaysOutTicksLabelsAndTheBarEnd)
{
    CAmpliBar* bar = StartBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetScaleLabelCount(), 3);
    SetReading(0, 0.0005f);
    m_view->Refresh(FALSE);
    Paint();

    const wchar_t* texts[] = {L"0.0", L"1.00 mW", L"2.00 mW"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(bar->GetScaleLabel(i)->GetText(), texts[i]);
        EXPECT_TRUE(probe::FindText(texts[i])) << i;
    }

    // Layout from the label width: bars between the half labels, the zoom bar (hidden)
    // over the value bar, ticks under it and the labels under the ticks.
    const int lw = ChildRect(bar, bar->GetScaleLabel(0)).Width();
    const int x0 = lw / 2, x1 = kW - lw / 2;
    EXPECT_EQ(ChildRect(bar, bar->GetZoomBar()), CRect(x0, 30, x1, 54));
    EXPECT_FALSE(bar->GetZoomBar()->IsWindowVisible());
    const CRect valueBar = ChildRect(bar, bar->GetValueBar());
    EXPECT_EQ(valueBar, CRect(x0, 55, x1, 91));
    const CRect ticks = ChildRect(bar, bar->GetTickMarks());
    EXPECT_EQ(ticks, CRect(x0 + 1, 91, x1, 103));
    for (int i = 0; i < 3; ++i)
    {
        CRect r = ChildRect(bar, bar->GetScaleLabel(i));
        EXPECT_EQ(r.top, 103) << i;
        EXPECT_EQ(r.left + r.Width() / 2, x0 + i * ((x1 - x0) / 2)) << i;
    }
    EXPECT_EQ(ChildRect(bar, &bar->GetMinLabel()), CRect(x0, 0, kW / 2, 30));
    EXPECT_EQ(ChildRect(bar, &bar->GetMaxLabel()), CRect(kW / 2 + lw / 2, 0, kW, 30));
    EXPECT_FALSE(bar->GetMinLabel().IsWindowVisible());
    EXPECT_FALSE(bar->GetMaxLabel().IsWindowVisible());

    // 20 divisions: long marks at even ones, short at odd ones, the last on its last column.
    const int tw = ticks.Width();
    CTickMarks* tm = bar->GetTickMarks();
    for (int i = 0; i <= 20; ++i)
    {
        const int x = std::min(static_cast<int>(static_cast<float>(tw) / 20 * i), tw - 1);
        EXPECT_EQ(At(tm, x, 3), kMeasure) << i;
        EXPECT_EQ(At(tm, x, 9), i % 2 == 0 ? kMeasure : kBarBack) << i;
    }
    EXPECT_EQ(At(tm, static_cast<int>(tw / 40.0f), 3), kBarBack);

    // A quarter of full scale ends the bar at a quarter of the inner width.
    const int inner = valueBar.Width() - 2;
    const int end = static_cast<int>(inner * (0.0005 / 0.002));
    EXPECT_EQ(RowCount(bar->GetValueBar(), 18, 1, valueBar.Width() - 1, kMeasure), end - 1);
    EXPECT_EQ(At(bar->GetValueBar(), end - 1, 18), kMeasure);
    EXPECT_EQ(At(bar->GetValueBar(), end, 18), kBarBack);

    // A dBm range: the number, two blanks and the unit.
    SetRange(10.0f, UNITS_DBM);
    m_view->Refresh(FALSE);
    EXPECT_EQ(bar->GetScaleLabel(1)->GetText(), L"5.00  dBm");
    EXPECT_EQ(bar->GetScaleLabel(2)->GetText(), L"10.00  dBm");
}

TEST_F(AmpliBarTest, ZoomWindowFollowsTheReadingOrAHeldMark)
{
    CAmpliBar* bar = StartBar();
    ASSERT_NE(bar, nullptr);
    Refresh(bar, 0.001f);
    CPeakBar* zoom = bar->GetZoomBar();
    const float s = 0.002f * 0.01f;
    bar->ToggleOption(1);
    EXPECT_TRUE(zoom->IsWindowVisible());
    EXPECT_FLOAT_EQ(zoom->GetMin(), 0.001f - s);
    EXPECT_FLOAT_EQ(zoom->GetMax(), 0.001f + s);
    // Inside the window it stays; outside it centres on the reading.
    Refresh(bar, 0.001f + s / 2);
    EXPECT_FLOAT_EQ(zoom->GetMin(), 0.001f - s);
    Refresh(bar, 0.0015f);
    EXPECT_FLOAT_EQ(zoom->GetMin(), 0.0015f - s);
    EXPECT_FLOAT_EQ(zoom->GetMax(), 0.0015f + s);

    // Hold read-outs on: the window follows the last one turned on.
    bar->ToggleOption(5);
    EXPECT_EQ(bar->GetZoomMode(), 1);
    bar->ToggleOption(3);
    EXPECT_EQ(bar->GetZoomMode(), 2);
    Refresh(bar, 0.0018f);
    Refresh(bar, 0.0004f);
    EXPECT_FLOAT_EQ(zoom->GetMin(), 0.0004f - s);
    Refresh(bar, 0.0009f);
    EXPECT_FLOAT_EQ(zoom->GetMin(), 0.0004f - s); // the low mark has not moved
    bar->ToggleOption(4);
    EXPECT_EQ(bar->GetZoomMode(), 2);
    bar->ToggleOption(2);
    EXPECT_EQ(bar->GetZoomMode(), 0);
    bar->ToggleOption(0);
    EXPECT_FALSE(zoom->IsWindowVisible());
    for (int other : {6, 7, -1})
    {
        bar->ToggleOption(other);
        EXPECT_EQ(bar->GetZoomMode(), 0);
    }
}

TEST_F(AmpliBarTest, HeldReadOutsShowTheExtremesUntilReset)
{
    CAmpliBar* bar =
        StartBar(KeyCommand('A', kBarId, 3, "TOGGLEKEY") + KeyCommand('B', kBarId, 5, "TOGGLEKEY") +
                 KeyCommand('C', kBarId, 0, "RESET"));
    ASSERT_NE(bar, nullptr);
    Refresh(bar, 0.001f);
    auto run = [&](int key)
    {
        for (const auto& kc : m_view->KeyCommands())
            if (kc->GetKeyCode() == key) m_view->ExecuteKeyCommand(kc.get());
        Paint();
    };
    // RESET with the read-outs off restarts the marks only.
    Refresh(bar, 0.0016f);
    run('C');
    EXPECT_EQ(bar->GetValueBar()->GetPeakHigh(), 0.0016f);
    EXPECT_FALSE(bar->GetMaxLabel().IsWindowVisible());

    run('A');
    run('B');
    EXPECT_TRUE(bar->GetMinLabel().IsWindowVisible());
    EXPECT_TRUE(bar->GetMaxLabel().IsWindowVisible());
    for (float r : {0.0015f, 0.0005f, 0.0012f})
        Refresh(bar, r);
    EXPECT_EQ(bar->GetMinLabel().GetText(), L"Min=500.00 \u00b5W");
    EXPECT_EQ(bar->GetMaxLabel().GetText(), L"Max=1.60 mW");
    EXPECT_TRUE(probe::FindText(L"Max=1.60 mW"));

    // After RESET the next refresh starts again from the reading.
    run('C');
    Refresh(bar, 0.0011f);
    EXPECT_EQ(bar->GetMinLabel().GetText(), L"Min=1.10 mW");
    EXPECT_EQ(bar->GetMaxLabel().GetText(), L"Max=1.20 mW");
    // Readings that are not numbers move no read-out.
    Refresh(bar, kNaN);
    Refresh(bar, kInf);
    EXPECT_EQ(bar->GetMaxLabel().GetText(), L"Max=1.20 mW");
}

TEST_F(AmpliBarTest, ZeroFullScaleAndReadingsThatAreNotNumbersDrawEmptyOrFull)
{
    CAmpliBar* bar = StartBar();
    ASSERT_NE(bar, nullptr);
    SetRange(0.0f, UNITS_WATTS);
    Refresh(bar, 0.001f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->GetScaleLabel(i)->GetText(), L"0.0");
    CPeakBar* value = bar->GetValueBar();
    CRect r;
    value->GetClientRect(&r);
    EXPECT_EQ(RowCount(value, 18, 1, r.Width() - 1, kMeasure), 0);
    // No span: the zoom window stays where it was.
    const float zoomMin = bar->GetZoomBar()->GetMin(), zoomMax = bar->GetZoomBar()->GetMax();
    bar->ToggleOption(1);
    Refresh(bar, 0.0015f);
    EXPECT_EQ(bar->GetZoomBar()->GetMin(), zoomMin);
    EXPECT_EQ(bar->GetZoomBar()->GetMax(), zoomMax);

    SetRange(0.002f, UNITS_WATTS);
    struct Case
    {
        float reading;
        int pixels; // of the inner width
    } cases[] = {{kInf, r.Width() - 3}, {kNaN, 0}, {-kInf, 0}, {0.004f, r.Width() - 3}};
    for (const Case& c : cases)
    {
        Refresh(bar, c.reading);
        EXPECT_EQ(RowCount(value, 18, 1, r.Width() - 1, kMeasure), c.pixels) << c.reading;
        // The zoom window never centres on what is not a number.
        EXPECT_TRUE(std::isfinite(bar->GetZoomBar()->GetMin())) << c.reading;
    }
}

TEST_F(AmpliBarTest, NeedleVariantHasNoZoomBarAndFillsTwoThirdsWithItsNeedle)
{
    SetRange(0.002f, UNITS_WATTS);
    ASSERT_NE(StartWith(Graphic(kNeedleId, "LINEARNEEDLE", 10, 40, kW, kH)), nullptr);
    auto* bar = Get<CAmpliBar>(kNeedleId);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetZoomBar(), nullptr);
    auto* needle = dynamic_cast<CLinearNeedle*>(bar->GetValueBar());
    ASSERT_NE(needle, nullptr);
    // Option 2 is absent: the labels come with the range of the first refresh.
    Refresh(bar, 0.001f);
    ASSERT_EQ(bar->GetScaleLabelCount(), 3);
    const int lw = ChildRect(bar, bar->GetScaleLabel(0)).Width();
    const CRect nr = ChildRect(bar, needle);
    EXPECT_EQ(nr, CRect(lw / 2, 0, kW - lw / 2, 78));
    // Half scale: the needle jumps there (more than 10 pixels from 0).
    EXPECT_EQ(needle->GetNeedlePosition(), 1 + (nr.Width() - 2) / 2);
    for (int option : {0, 1})
    {
        bar->ToggleOption(option);
        EXPECT_EQ(bar->GetZoomBar(), nullptr);
    }
    bar->ToggleOption(5);
    EXPECT_TRUE(bar->GetMaxLabel().IsWindowVisible());
}

TEST_F(AmpliBarTest, RefreshOnAnotherThreadNeverWaitsForTheUserInterfaceThread)
{
    CAmpliBar* bar = StartBar();
    ASSERT_NE(bar, nullptr);
    Refresh(bar, 0.001f);
    // A new range on the display-update thread while this (the user-interface) thread is
    // busy: the labels are laid out here once it handles its messages.
    SetRange(0.02f, UNITS_WATTS);
    auto done = std::async(std::launch::async, [&] { bar->SetValue(FALSE); });
    const bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) platform::gui::PumpMessages();
    done.wait();
    EXPECT_TRUE(finished);
    EXPECT_EQ(bar->GetScaleLabel(1)->GetText(), L"1.00 mW");
    Paint();
    EXPECT_EQ(bar->GetScaleLabel(1)->GetText(), L"10.00 mW");
    EXPECT_EQ(bar->GetValueBar()->GetMax(), 0.02f);
}

TEST_F(AmpliBarTest, BufferLevelFillsItsWindowAndDecorationStaysBehind)
{
    ASSERT_NE(StartWith(Graphic(60, "BUFFERLEVEL", 10, 180, 202, 12, "<options>16</options>") +
                        Graphic(61, "DECORATE", 0, 170, 320, 30,
                                "<penwidth>3</penwidth><bordercolor>HIGHLIGHT</bordercolor>")),
              nullptr);
    auto* level = Get<CBufferLevel>(60);
    auto* deco = Get<CDecorate>(61);
    ASSERT_TRUE(level && deco);
    EXPECT_TRUE(level->IsWindowVisible()); // option 16 does not hide it
    EXPECT_EQ(ChildRect(level, level->GetValueBar()), CRect(0, 0, 202, 12));
    EXPECT_EQ(level->GetValueBar()->GetMax(), 100.0f);
    EXPECT_EQ(level->GetScaleLabel(1)->GetText(), L"50.00  %");

    CDataManager* dm = CDataManager::GetInstance();
    for (float percent : {50.0f, 25.0f, 100.0f})
    {
        dm->SetBufferLevel(0, percent);
        m_view->Refresh(FALSE);
        Paint();
        EXPECT_EQ(RowCount(level->GetValueBar(), 6, 1, 201, kMeasure),
                  static_cast<int>(200 * percent / 100) - 1)
            << percent;
    }
    // The decoration: outline of its pen width in the border colour, inset by half of it,
    // filled in its background, under the bar it surrounds.
    EXPECT_EQ(deco->GetPenWidth(), 3);
    EXPECT_EQ(At(deco, 1, 15), 106u);
    EXPECT_EQ(At(deco, 5, 15), kBarBack);
    EXPECT_EQ(At(deco, 4, 15), kBarBack);
    EXPECT_EQ(At(level, 100, 6), kMeasure);
    EXPECT_EQ(m_view->GetWindow(GW_CHILD) == deco, false);
    dm->SetBufferLevel(0, 0.0f);
}
