// The peak bar, the linear needle and the progress bar: where their ends land, their marks,
// and the spans and readings no scale can hold.
#include "GraphicsFixture.h"

#include "ui/controls/graphics/PeakBar.h"
#include "ui/controls/graphics/ProgressBar.h"

using namespace gfxtest;

namespace
{
constexpr COLORREF kBk = RGB(0, 0, 40), kBar = RGB(0, 200, 0), kPeak = RGB(255, 0, 0),
                   kMin = RGB(0, 0, 255), kFrame = RGB(255, 255, 255);
// 202 wide: 200 inner pixels, so a fraction f ends at int(200 f).
constexpr int kWidth = 202, kHeight = 20, kRow = 10;

template <class Bar> void Colour(Bar& b)
{
    b.SetBkColor(kBk);
    b.SetBarColor(kBar);
    b.SetPeakColor(kPeak);
    b.SetMinColor(kMin);
    b.SetFrameColor(kFrame);
}
} // namespace

class PeakBarTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_NE(StartWith(""), nullptr);
    }
    template <class Bar> std::unique_ptr<Bar> Make(int id, int y)
    {
        auto b = std::make_unique<Bar>();
        b->Create(CRect(10, y, 10 + kWidth, y + kHeight), m_view, static_cast<UINT>(id));
        Colour(*b);
        return b;
    }
    static void Repaint(CWnd& w)
    {
        w.Invalidate(FALSE);
        Paint();
    }
};

TEST_F(PeakBarTest, BarEndsAtItsFractionOfTheInnerWidthAndEmptiesOnSpansItCannotDivide)
{
    auto bar = Make<CPeakBar>(1, 50);
    struct Case
    {
        float min, max, value;
        int end; // first inner pixel past the bar, from the window's left edge
    } cases[] = {
        {0, 100, 0, 0},     {0, 100, 25, 50},  {0, 100, 50, 100},    {0, 100, 100, 200},
        {0, 100, 150, 200}, {0, 100, -20, 0},  {0, 100, kInf, 200},  {0, 100, -kInf, 0},
        {0, 100, kNaN, 0},  {50, 50, 50, 0},   {0, 0, 5, 0},         {0, kInf, 5, 0},
        {-kInf, 0, -5, 0},  {100, 0, 25, 150}, {-60, -10, -35, 100},
    };
    for (const Case& c : cases)
    {
        bar->SetMin(c.min);
        bar->SetMax(c.max);
        bar->SetBarValue(c.value);
        Repaint(*bar);
        const std::string what =
            std::to_string(c.min) + ".." + std::to_string(c.max) + " at " + std::to_string(c.value);
        // The inner pixels from 1 up to the end are bar; the frame stays round them.
        EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kBar), std::max(c.end - 1, 0)) << what;
        if (c.end > 1)
        {
            EXPECT_EQ(At(bar.get(), c.end - 1, kRow), kBar) << what;
        }
        EXPECT_EQ(At(bar.get(), kWidth - 2, kRow), kBk) << what; // one short of the inner edge
        EXPECT_EQ(At(bar.get(), 0, kRow), kFrame) << what;
        EXPECT_EQ(At(bar.get(), kWidth - 1, kRow), kFrame) << what;
        EXPECT_EQ(At(bar.get(), 50, 0), kFrame) << what;
        EXPECT_EQ(At(bar.get(), 50, kHeight - 1), kFrame) << what;
    }
}

TEST_F(PeakBarTest, PeakBandsFollowTheHighestAndLowestValues)
{
    auto bar = Make<CPeakBar>(1, 50);
    bar->SetBarValue(50);
    bar->ShowPeakHigh(TRUE);
    EXPECT_EQ(bar->GetPeakHigh(), 50.0f);
    bar->SetBarValue(80);
    bar->SetBarValue(40);
    Repaint(*bar);
    // Bar to 40 % (80 px), the peak band on to 80 % (160 px).
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kBar), 79);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kPeak), 80);
    EXPECT_EQ(At(bar.get(), 159, kRow), kPeak);
    EXPECT_EQ(At(bar.get(), 160, kRow), kBk);

    // The low mark restarts at the value: the min band covers the bar up to it.
    bar->ShowPeakLow(TRUE);
    EXPECT_EQ(bar->GetPeakLow(), 40.0f);
    Repaint(*bar);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kMin), 79);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kBar), 0);
    // A rise is bar colour from the low mark on.
    bar->SetBarValue(60);
    Repaint(*bar);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kMin), 79);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kBar), 40);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kPeak), 40);

    // No reading changes nothing, not even the marks.
    bar->SetBarValue(FLT_MAX);
    EXPECT_EQ(bar->GetBarValue(), 60.0f);
    EXPECT_EQ(bar->GetPeakHigh(), 80.0f);
    EXPECT_EQ(bar->GetPeakLow(), 40.0f);
    // Marks are tracked while hidden; hiding removes the band.
    bar->ShowPeakHigh(FALSE);
    bar->SetBarValue(90);
    EXPECT_EQ(bar->GetPeakHigh(), 90.0f);
    Repaint(*bar);
    EXPECT_EQ(RowCount(bar.get(), kRow, 1, kWidth - 1, kPeak), 0);
    bar->ResetPeaks();
    EXPECT_EQ(bar->GetPeakHigh(), 90.0f);
    EXPECT_EQ(bar->GetPeakLow(), 90.0f);
}

TEST_F(PeakBarTest, FollowsTheChannelReadingAndRefusesWhatIsNotAFloat)
{
    auto bar = Make<CPeakBar>(1, 50);
    bar->m_channel = 0;
    SetReading(0, 30.0f);
    bar->SetValue(FALSE);
    EXPECT_EQ(bar->GetBarValue(), 30.0f);
    SetReading(0, 45.0f);
    bar->SetValue(FALSE);
    EXPECT_EQ(bar->GetBarValue(), 45.0f);

    CDataManager* dm = CDataManager::GetInstance();
    bar->SetValue(dm->Lookup(0, L"LMV"));
    EXPECT_EQ(bar->GetBarValue(), 45.0f);
    auto expectThrow = [](auto&& fn, const wchar_t* message)
    {
        try
        {
            fn();
            ADD_FAILURE() << "no exception";
        }
        catch (const CQuorException& e)
        {
            EXPECT_EQ(e.GetClassName(), L"CPeakBar");
            EXPECT_EQ(e.GetFunctionName(), L"SetValue");
            EXPECT_EQ(e.GetMessage(), message);
        }
    };
    expectThrow([&] { bar->SetValue(dm->Lookup(0, L"RANGE")); }, L"Value is not a valid type");
    expectThrow([&] { bar->SetValue(static_cast<CDataObject*>(nullptr)); },
                L"Value is not a valid type");
    // The instrument-wide map has no reading.
    bar->m_channel = 2;
    expectThrow([&] { bar->SetValue(TRUE); }, L"Failed to find LMV in data map");
}

TEST_F(PeakBarTest, NeedleEasesOnePixelPerPaintAndJumpsFromFarAway)
{
    auto needle = Make<CLinearNeedle>(1, 50);
    // Inside the frame the needle spans 200 pixels from x = 1: a value v of 100 is at
    // 1 + int(2 v).
    needle->SetBarValue(2.0f); // target 5
    for (int paint = 1; paint <= 5; ++paint)
    {
        Repaint(*needle);
        EXPECT_EQ(needle->GetNeedlePosition(), paint);
    }
    Repaint(*needle);
    EXPECT_EQ(needle->GetNeedlePosition(), 5);
    // Two lines in the peak colour inside the frame, framed in the bar colour.
    for (int x : {5, 6})
        EXPECT_EQ(At(needle.get(), x, kRow), kPeak) << x;
    EXPECT_EQ(At(needle.get(), 7, kRow), kBk);
    EXPECT_EQ(At(needle.get(), 1, kRow), kBar);
    EXPECT_EQ(At(needle.get(), 100, 1), kBar);

    needle->SetBarValue(22.0f); // target 45: 40 pixels away
    Repaint(*needle);
    EXPECT_EQ(needle->GetNeedlePosition(), 45);
    needle->SetBarValue(17.0f); // 10 pixels back: steps
    Repaint(*needle);
    EXPECT_EQ(needle->GetNeedlePosition(), 44);

    // Spans it cannot divide and readings that are not numbers rest it at the left end;
    // a reading above the scale pins it at the right.
    struct Case
    {
        float min, max, value;
        int position;
    } cases[] = {{0, 0, 5, 1},         {0, kInf, 5, 1},     {0, 100, kNaN, 1},
                 {0, 100, 1e30f, 201}, {0, 100, kInf, 201}, {0, 100, -kInf, 1}};
    for (const Case& c : cases)
    {
        needle->SetMin(c.min);
        needle->SetMax(c.max);
        needle->SetBarValue(c.value);
        for (int i = 0; i < 12; ++i)
            Repaint(*needle);
        EXPECT_EQ(needle->GetNeedlePosition(), c.position) << c.value;
    }
}

TEST_F(PeakBarTest, EachNeedleKeepsItsOwnPositionAndEasesOnASteadyReading)
{
    auto a = Make<CLinearNeedle>(1, 50);
    auto b = Make<CLinearNeedle>(2, 100);
    a->SetBarValue(2.0f);  // target 5
    b->SetBarValue(50.0f); // target 101
    Repaint(*a);
    Repaint(*a);
    Repaint(*b);
    EXPECT_EQ(a->GetNeedlePosition(), 2);
    EXPECT_EQ(b->GetNeedlePosition(), 101);
    Repaint(*a);
    EXPECT_EQ(a->GetNeedlePosition(), 3);

    // The refresh keeps painting a needle that has not reached a reading that no longer
    // changes.
    auto c = Make<CLinearNeedle>(3, 150);
    c->m_channel = 0;
    SetReading(0, 2.0f);
    for (int refresh = 1; refresh <= 5; ++refresh)
    {
        c->SetValue(FALSE);
        Paint();
        EXPECT_EQ(c->GetNeedlePosition(), refresh);
    }
}

class ProgressBarTest : public GraphicsTest
{
};

TEST_F(ProgressBarTest, ShowsTheDownloadPercentInSchemeColours)
{
    StartWith(Graphic(50, "PROGRESSBAR", 10, 150, kWidth, 16) +
              Graphic(51, "PROGRESSBAR", 10, 180, kWidth, 16, "<options>16</options>"));
    auto* bar = Get<CProgressBar>(50);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(Get<CProgressBar>(51)->IsWindowVisible());
    EXPECT_EQ(bar->GetBarColor(), kMeasure);
    EXPECT_EQ(bar->GetFrameColor(), kMeasure);
    EXPECT_EQ(bar->GetBkColor(), kBarBack);
    EXPECT_EQ(bar->GetPeakColor(), kPeakFill);
    EXPECT_EQ(bar->GetMinColor(), kBuffer);
    EXPECT_EQ(bar->GetMin(), 0.0f);
    EXPECT_EQ(bar->GetMax(), 100.0f);

    CDataManager* dm = CDataManager::GetInstance();
    struct Case
    {
        float percent;
        int barPixels;
    } cases[] = {{0, 0}, {50, 99}, {100, 199}, {kNaN, 0}, {kInf, 199}};
    for (const Case& c : cases)
    {
        dm->SetDownloadPercent(c.percent);
        m_view->Refresh(FALSE);
        Paint();
        EXPECT_EQ(RowCount(bar, 8, 1, kWidth - 1, kMeasure), c.barPixels) << c.percent;
    }
    // A forced refresh shows the progress even when it has not changed since.
    dm->SetDownloadPercent(40);
    m_view->Refresh(FALSE);
    bar->SetBarValue(10);
    m_view->Refresh(FALSE);
    EXPECT_EQ(bar->GetBarValue(), 10.0f);
    m_view->Refresh(TRUE);
    EXPECT_EQ(bar->GetBarValue(), 40.0f);
    dm->SetDownloadPercent(0);
}
