// The graphics on the shipped screens: every type is there, each view shows a reading,
// and a picture of each is saved for review (build/<config>/screens).
#include "GraphicsFixture.h"
#include "support/ShippedFiles.h"

#include "ui/controls/SoftKey.h"
#include "ui/controls/graphics/AmpliBar.h"
#include "ui/controls/graphics/Decorate.h"
#include "ui/controls/graphics/PeakBar.h"
#include "ui/controls/graphics/ProgressBar.h"
#include "ui/controls/graphics/VertHistogram.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace gfxtest;

// Runs the shipped screens with live readings and checks what each graphic draws. SetUp fills the
// shared data manager and starts the frame. Each view test then calls Show first, because Press
// and Refresh act on the view it leaves in m_view. Every step ends in a paint, so text and pixel
// probes see the current screen.
class ShippedGraphicsTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        // Start comes last: the control makers, power state, range and reading must be in place
        // when the views are built and first shown.
        GraphicsTest::SetUp();
        view_factory::OverrideControlMaker(0, m_makers.Original(0));
        view_factory::OverrideSoftKeyMaker(0, &::MakeSoftKey);
        CDataManager::GetInstance()->SetPwrMgmtState(PWR_MGMT_ON);
        SetRange(0.002f, UNITS_WATTS);
        SetReading(0, 0.0012f);
        m_frame = Start(testsupport::ShippedScreens());
        // A fatal failure here keeps the test body from running, so the tests use m_frame without
        // checking it again.
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        // The data manager outlives the test, so a percentage or fill level left here would show
        // up in the next one.
        CDataManager* dm = CDataManager::GetInstance();
        dm->SetDownloadPercent(0);
        dm->SetBufferLevel(0, 0);
        GraphicsTest::TearDown();
    }
    CPMView* Show(int number)
    {
        m_frame->SwitchView(number);
        Paint();
        m_view = m_frame->GetCurrentView();
        EXPECT_EQ(m_view->GetViewID(), number);
        return m_view;
    }
    void Press(UINT key)
    {
        m_view->OnKeyDown(key, 1, 0);
        Paint();
    }
    void Refresh(float reading)
    {
        SetReading(0, reading);
        m_view->Refresh(FALSE);
        Paint();
    }
    template <class T> int CountOf() const
    {
        // The cast also matches derived classes, so a count covers a type and everything built on
        // it.
        int n = 0;
        for (CPMView* v : m_frame->Views())
            for (PMControl* c : v->Controls())
                if (dynamic_cast<T*>(c)) ++n;
        return n;
    }
};

TEST_F(ShippedGraphicsTest, EveryGraphicTypeIsOnAScreen)
{
    EXPECT_GE(CountOf<CDecorate>(), 1);
    EXPECT_GE(CountOf<CBufferLevel>(), 1);
    EXPECT_GE(CountOf<CVertHistogram>(), 1);
    EXPECT_GE(CountOf<CProgressBar>(), 3);
    // Bars are told apart by the value bar inside them: a CLinearNeedle makes it a needle,
    // anything else a plain bar. Buffer levels pass the CAmpliBar cast too and are left out.
    int plain = 0, needles = 0;
    for (CPMView* v : m_frame->Views())
        for (PMControl* c : v->Controls())
            if (auto* bar = dynamic_cast<CAmpliBar*>(c); bar && !dynamic_cast<CBufferLevel*>(c))
                ++(dynamic_cast<CLinearNeedle*>(bar->GetValueBar()) ? needles : plain);
    EXPECT_GE(plain, 1);
    EXPECT_GE(needles, 1);
}

TEST_F(ShippedGraphicsTest, MinMaxBarShowsTheRangeTheReadingAndItsExtremes)
{
    Show(102);
    auto* bar = Get<CAmpliBar>(40);
    ASSERT_NE(bar, nullptr);
    for (const wchar_t* t : {L"0.0", L"1.00 mW", L"2.00 mW"})
        EXPECT_TRUE(probe::FindText(t)) << CString(t).ToUtf8();
    Press(VK_F2); // Min
    Press(VK_F3); // Max
    Press(VK_F1); // Zoom
    // The last reading lies between the other two, so the texts below can only come from held
    // extremes, not from the current value.
    for (float r : {0.0008f, 0.0015f, 0.0012f})
        Refresh(r);
    EXPECT_TRUE(probe::FindText(L"Min=800.00 \u00b5W"));
    EXPECT_TRUE(probe::FindText(L"Max=1.50 mW"));
    EXPECT_TRUE(bar->GetZoomBar()->IsWindowVisible());
    SaveScreen("view102-minmaxbar");
    // The soft keys toggle back.
    Press(VK_F1);
    EXPECT_FALSE(bar->GetZoomBar()->IsWindowVisible());
    Press(VK_F3);
    EXPECT_FALSE(bar->GetMaxLabel().IsWindowVisible());
}

TEST_F(ShippedGraphicsTest, NeedleViewShowsTheReadingOnTheRange)
{
    Show(103);
    auto* bar = Get<CAmpliBar>(41);
    ASSERT_NE(bar, nullptr);
    auto* needle = dynamic_cast<CLinearNeedle*>(bar->GetValueBar());
    ASSERT_NE(needle, nullptr);
    for (int i = 0; i < 12; ++i)
        Refresh(0.0012f);
    CRect r;
    needle->GetClientRect(&r);
    // 1.2 mW of 2 mW is 0.6 of the width inside a one-pixel border: a client width of 102 gives 1
    // + 60 = 61.
    EXPECT_EQ(needle->GetNeedlePosition(), 1 + static_cast<int>((r.Width() - 2) * 0.6));
    EXPECT_TRUE(probe::FindText(L"1.00 mW"));
    SaveScreen("view103-needle");
}

TEST_F(ShippedGraphicsTest, DownloadQuestionsShowTheProgress)
{
    // Set before Show, whose paint draws the bar.
    CDataManager::GetInstance()->SetDownloadPercent(60);
    for (int number : {110, 114, 118})
    {
        Show(number);
        auto* bar = Get<CProgressBar>(50);
        ASSERT_NE(bar, nullptr) << number;
        CRect r;
        bar->GetClientRect(&r);
        // Counts bar-coloured pixels along the middle row, borders excluded. At 60 percent a width
        // of 102 gives 60 - 1 = 59.
        EXPECT_EQ(RowCount(bar, r.Height() / 2, 1, r.Width() - 1, bar->GetBarColor()),
                  static_cast<int>((r.Width() - 2) * 0.6) - 1)
            << number;
        SaveScreen("view" + std::to_string(number) + "-download");
    }
}

TEST_F(ShippedGraphicsTest, DataStoreViewShowsTheFillLevelAndTheHistogram)
{
    CDataManager::GetInstance()->SetBufferLevel(0, 40);
    Show(112);
    auto* h = Get<CVertHistogram>(76);
    ASSERT_TRUE(h && Get<CBufferLevel>(60));
    EXPECT_GT(h->GetRowCount(), 30);
    // The sine swings between 0.5 and 1.5 mW and i % 3 adds up to 0.2 mW, so neighbouring readings
    // differ and all stay below the 2 mW full scale.
    for (int i = 0; i < 3 * 60; ++i)
        Refresh(0.001f + 0.0005f * static_cast<float>(std::sin(i / 9.0)) +
                0.0001f * static_cast<float>(i % 3));
    // Both start at 0, so a positive max shows that GetRow filled in a real reading.
    float min = 0, max = 0;
    ASSERT_TRUE(h->GetRow(0, min, max));
    EXPECT_GT(max, 0.0f);
    EXPECT_TRUE(probe::FindText(L"1x -- 3 Avg"));
    SaveScreen("view112-datastore");
}
