// The histogram and its two containers: bins, rows and their lengths, zoom and averaging
// keys, labels, and the readings and spans no scale can hold.
#include "GraphicsFixture.h"

#include "ui/controls/graphics/HistogramBuffers.h"
#include "ui/controls/graphics/VertHistogram.h"

#include <atomic>
#include <thread>

using namespace gfxtest;

TEST(HistogramBuffers, RingKeepsTheNewestAndTheBinDropsWhatIsOverItsCapacity)
{
    CCircBuff<float> ring;
    ring.Init(4);
    EXPECT_EQ(ring.GetHead(), -1);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        ring.Add(v);
    EXPECT_EQ(ring.GetHead(), 1);
    EXPECT_EQ(ring.GetAt(1), 6.0f);
    EXPECT_EQ(ring.GetAt(0), 5.0f);
    EXPECT_EQ(ring.GetAt(3), 4.0f);
    ring.Init(4);
    EXPECT_EQ(ring.GetHead(), -1);
    EXPECT_EQ(ring.GetAt(1), 0.0f);

    CFiloStack<float> bin(3);
    bin.Push(-2.0f);
    EXPECT_EQ(bin.GetMin(), -2.0f);
    EXPECT_EQ(bin.GetMax(), -2.0f);
    for (float v : {-5.0f, 4.0f, 100.0f})
        bin.Push(v);
    EXPECT_TRUE(bin.IsFull());
    EXPECT_EQ(bin.GetSum(), -3.0f);
    EXPECT_EQ(bin.GetMin(), -5.0f);
    EXPECT_EQ(bin.GetMax(), 4.0f); // 100 came after the bin was full
    bin.Reset();
    EXPECT_TRUE(bin.IsEmpty());
    EXPECT_EQ(bin.GetSum(), 0.0f);
}

TEST(HistogramLabels, PeakAndMinimumInShortScientificForm)
{
    struct Case
    {
        float value;
        const wchar_t* text;
    } cases[] = {{123.4f, L"1.234E+2"},   {5.0f, L"5.000E+0"},        {0.0f, L"0.000E+0"},
                 {0.00125f, L"1.250E-3"}, {-2.5e-12f, L"-2.500E-12"}, {1e30f, L"1.000E+30"}};
    for (const Case& c : cases)
        EXPECT_EQ(CVertHistogram::FormatScientific(c.value), c.text) << c.value;
}

class VertHistogramTest : public GraphicsTest
{
protected:
    static constexpr int kId = 76, kX = 10, kY = 20, kWidth = 201;
    static constexpr COLORREF kBorder = 106;

    void SetUp() override
    {
        GraphicsTest::SetUp();
        CDataManager::GetInstance()->SetPwrMgmtState(PWR_MGMT_ON);
        const std::string up = "<keypress keycode=\"38\" channels=\"3\"><command target=\"77\" "
                               "param=\"0\" state=\"FALSE\">SHOW</command></keypress>";
        ASSERT_NE(StartWith(Graphic(kId, "VERTICALHISTOGRAM", kX, kY, kWidth, 130,
                                    "<bordercolor>HIGHLIGHT</bordercolor><tabindex>0</tabindex>") +
                            Graphic(77, "PROGRESSBAR", 10, 200, 100, 10) + up),
                  nullptr);
        m_h = Get<CVertHistogram>(kId);
        ASSERT_NE(m_h, nullptr);
    }
    void Feed(std::initializer_list<float> readings)
    {
        for (float r : readings)
        {
            SetReading(0, r);
            m_h->SetValue(FALSE);
        }
        Paint();
    }
    void Key(UINT vk) { m_h->SendMessage(WM_KEYDOWN, vk, 1); }
    // Pixels of colour c on plot row y.
    int RowPixels(int y, COLORREF c) const
    {
        return probe::CountPixels(CRect(kX, kY + 10 + y, kX + kWidth - 1, kY + 11 + y), c);
    }
    CVertHistogram* m_h = nullptr;
};

TEST_F(VertHistogramTest, EachBinBecomesARowFromItsMinimumToItsMaximum)
{
    EXPECT_EQ(m_h->GetRowCount(), 100);
    EXPECT_EQ(m_h->GetSamplesPerBin(), 3);
    // Three readings make one bin; the span runs from 0 to the peak over 200 pixels.
    Feed({0.2f, 0.8f, 0.5f});
    EXPECT_EQ(m_h->GetPeak(), 0.8f);
    float min = 0, max = 0;
    ASSERT_TRUE(m_h->GetRow(0, min, max));
    EXPECT_EQ(min, 0.2f);
    EXPECT_EQ(max, 0.8f);
    EXPECT_EQ(RowPixels(0, kMeasure), 50);   // [0, x(min)) in the foreground colour
    EXPECT_EQ(RowPixels(0, kPeakFill), 150); // [x(min), x(max)) in the peak colour
    EXPECT_EQ(probe::Pixel(kX + kWidth - 1, kY + 10), kBorder);
    EXPECT_EQ(RowPixels(1, kMeasure), 0);

    // One reading per bin: rows of a single length, the newest on top.
    Key(VK_F3);
    Key(VK_LEFT);
    EXPECT_EQ(m_h->GetSamplesPerBin(), 1);
    Feed({1.0f, 0.5f, 0.25f});
    struct Row
    {
        int y;
        float value;
        int length;
    } rows[] = {{0, 0.25f, 50}, {1, 0.5f, 100}, {2, 1.0f, 200}, {3, 0.0f, 0}};
    for (const Row& r : rows)
    {
        ASSERT_TRUE(m_h->GetRow(r.y, min, max));
        EXPECT_EQ(min, r.value) << r.y;
        EXPECT_EQ(max, r.value) << r.y;
        EXPECT_EQ(RowPixels(r.y, kMeasure), r.length) << r.y;
        EXPECT_EQ(RowPixels(r.y, kPeakFill), 0) << r.y;
    }
    // The bar above follows the reading on the same span.
    EXPECT_EQ(m_h->GetBar().GetBarValue(), 0.25f);
    EXPECT_EQ(m_h->GetBar().GetMax(), 1.0f);
    EXPECT_EQ(m_h->GetPeakLabel().GetText(), L"Peak=1.000E+0");
    EXPECT_EQ(m_h->GetMinLabel().GetText(), L"Min.=0.000E+0");
}

TEST_F(VertHistogramTest, ReadingsThatAreNoReadingAddNothingAndNegativesStayNegative)
{
    Key(VK_F3);
    Key(VK_LEFT);
    // dBm readings: negative bins; no peak above 0, so no span and empty rows.
    float min = 0, max = 0;
    Feed({-10.0f, -20.0f});
    m_h->GetRow(0, min, max);
    EXPECT_EQ(min, -20.0f);
    EXPECT_EQ(max, -20.0f);
    EXPECT_EQ(m_h->GetPeak(), 0.0f);
    EXPECT_EQ(RowPixels(0, kMeasure), 0);
    EXPECT_EQ(RowPixels(0, kPeakFill), 0);

    m_h->Reset();
    Feed({0.5f});
    CDataManager* dm = CDataManager::GetInstance();
    for (float r : {FLT_MAX, -FLT_MAX, kNaN, kInf, -kInf})
        Feed({r});
    dm->SetRun(0);
    Feed({0.7f});
    dm->SetRun(1);
    m_h->GetRow(0, min, max);
    EXPECT_EQ(max, 0.5f);
    m_h->GetRow(1, min, max);
    EXPECT_EQ(max, 0.0f);
    EXPECT_EQ(m_h->GetPeak(), 0.5f);
    EXPECT_EQ(RowPixels(0, kMeasure), 200);
}

TEST_F(VertHistogramTest, ZoomKeysNarrowTheSpanInStepsAndOtherKeysGoToTheView)
{
    Key(VK_F3);
    Key(VK_LEFT);
    Feed({1.0f});
    // Up without the zoom keys goes to the view, whose Up command hides control 77.
    ASSERT_TRUE(Get<CWnd>(77)->IsWindowVisible());
    Key(VK_UP);
    EXPECT_FALSE(Get<CWnd>(77)->IsWindowVisible());
    EXPECT_EQ(m_h->GetZoomIndex(), 0);

    Key(VK_F4);
    const float fractions[] = {0.7f, 0.9f, 0.97f, 0.99f, 0.997f, 0.999f, 0.9997f, 0.9999f};
    for (int step = 1; step <= 8; ++step)
    {
        Key(VK_UP);
        EXPECT_EQ(m_h->GetZoomIndex(), step);
        EXPECT_FLOAT_EQ(m_h->GetPlotMinimum(), fractions[step - 1]);
        EXPECT_EQ(m_h->GetSettingsLabel().GetText(), CString::Formatted(L"%dx -- 1 Avg", step + 1));
    }
    Key(VK_UP); // at the last step: no change, the labels still refresh
    EXPECT_EQ(m_h->GetZoomIndex(), 8);
    EXPECT_EQ(m_h->GetSettingsLabel().GetText(), L"9x -- 1 Avg");
    for (int step = 7; step >= 1; --step)
        Key(VK_DOWN);
    EXPECT_EQ(m_h->GetZoomIndex(), 1);
    EXPECT_EQ(m_h->GetMinLabel().GetText(), L"Min.=7.000E-1");

    // At 0.7 the 200 pixels span 0.7 .. 1.0: 0.85 is half way.
    Feed({0.85f});
    EXPECT_NEAR(RowPixels(0, kMeasure), 100, 1);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(m_h->GetZoomIndex(), 0);
}

TEST_F(VertHistogramTest, AveragingStepsResetTheBinsAndAZeroPeakNeverDivides)
{
    Key(VK_F3);
    const int samples[] = {1, 3, 10, 30, 100, 300, 1000, 3000};
    Key(VK_LEFT);
    for (int i = 0; i < 8; ++i)
    {
        if (i > 0) Key(VK_RIGHT);
        EXPECT_EQ(m_h->GetSamplesPerBin(), samples[i]);
        EXPECT_EQ(m_h->GetSettingsLabel().GetText(),
                  CString::Formatted(L"1x -- %d Avg", samples[i]));
    }
    Key(VK_RIGHT);
    EXPECT_EQ(m_h->GetAveragingIndex(), 7);
    // Arrows without the averaging keys go to the view.
    Key(VK_F3);
    Key(VK_LEFT);
    EXPECT_EQ(m_h->GetAveragingIndex(), 7);

    Key(VK_F3);
    for (int i = 0; i < 7; ++i)
        Key(VK_LEFT);
    Feed({0.4f, 0.6f});
    Key(VK_RIGHT); // a new averaging starts again from nothing
    float min = 1, max = 1;
    m_h->GetRow(0, min, max);
    EXPECT_EQ(max, 0.0f);
    EXPECT_EQ(m_h->GetPeak(), 0.0f);

    // Zoom with no peak: the span is empty and the rows stay so.
    Key(VK_F4);
    Key(VK_UP);
    Feed({-1.0f, -1.0f, -1.0f});
    EXPECT_EQ(m_h->GetPlotMinimum(), 0.0f);
    EXPECT_EQ(RowPixels(0, kMeasure), 0);
    // The next reading above 0 gives the span again.
    Feed({2.0f});
    EXPECT_FLOAT_EQ(m_h->GetPlotMinimum(), 1.4f);
}

TEST_F(VertHistogramTest, BinsAddedOnAnotherThreadWhileThisOnePaintsAndSwitchesAveraging)
{
    Key(VK_F3);
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread display(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                SetReading(0, 0.1f + 0.001f * (i % 500));
                m_h->SetValue(FALSE);
                ++added;
                std::this_thread::yield();
            }
        });
    // One paint pass per round: pumping would go on while the other thread invalidates.
    for (int round = 0; round < 100 || added < 1000; ++round)
    {
        Key(round % 2 ? VK_RIGHT : VK_LEFT);
        m_h->Invalidate(FALSE);
        platform::gui::PaintNow();
    }
    stop = true;
    display.join();
    float min = 0, max = 0;
    EXPECT_TRUE(m_h->GetRow(0, min, max));
    EXPECT_LE(min, max);
}
