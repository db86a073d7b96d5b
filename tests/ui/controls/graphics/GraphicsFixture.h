#pragma once
// A frame whose first view holds the graphics under test, the readings they follow, and
// pictures of the screen saved under the build folder.
#include "ui/frame/ShellFixture.h"

#include "datamap/ElementObject.h"

#include <cfloat>
#include <cmath>
#include <limits>

// Texts in failure messages.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

namespace gfxtest
{
using namespace shelltest;
namespace probe = platform::gui::probe;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Scheme colour i of the test document is 100 + i.
constexpr COLORREF kMeasure = 100, kPeakFill = 102, kBackground = 105, kBuffer = 107,
                   kBarBack = 111;

inline std::string Geometry(int x, int y, int w, int h)
{
    return "<xpos>" + std::to_string(x) + "</xpos><ypos>" + std::to_string(y) + "</ypos><width>" +
           std::to_string(w) + "</width><height>" + std::to_string(h) + "</height>";
}

// A control record on channel A with the bar colours of the test scheme.
inline std::string Graphic(int id, const std::string& type, int x, int y, int w, int h,
                           const std::string& extra = "")
{
    return "<control id=\"" + std::to_string(id) + "\" channels=\"3\"><type>" + type + "</type>" +
           Geometry(x, y, w, h) +
           "<channel>SCRCH_A</channel><forecolor>MEASURE_COLOR</forecolor>"
           "<backcolor>BAR_BACK</backcolor><peakcolor>PEAK_FILL</peakcolor>"
           "<mincolor>BUFFER</mincolor>" +
           extra + "</control>";
}

class GraphicsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CDataManager* dm = CDataManager::GetInstance();
        dm->SetCurrentChannel(0);
        dm->SetRun(1);
        SetReading(0, 0.0f);
    }
    // The first view holds inside; a second view stands by.
    CPMView* StartWith(const std::string& inside)
    {
        m_frame =
            Start(Doc(View(100, 75, "<backcolor>BACKGROUND</backcolor>" + inside) + View(7, 80)));
        m_view = m_frame ? m_frame->GetCurrentView() : nullptr;
        return m_view;
    }
    template <class T> T* Get(int id) const
    {
        return m_view ? dynamic_cast<T*>(m_view->GetDlgItem(id)) : nullptr;
    }
    static void Paint()
    {
        platform::gui::PumpMessages();
        platform::gui::PaintNow();
    }
    static void SetReading(int ch, float v)
    {
        CDataManager::GetInstance()->LookupAs<float>(ch, L"LMV")->SetValue(v);
    }
    // Channel A on a range of the given full scale, in the given unit.
    static void SetRange(float fullScale, enumUnitType unit)
    {
        CDataManager* dm = CDataManager::GetInstance();
        dm->LookupAs<unsigned short>(0, L"RANGE")->SetValue(3);
        dm->SetRangeFullScale(0, 3, fullScale);
        dm->SetUnits(0, unit);
    }
    // Pixels of colour c along one row of a window, in its client coordinates.
    static int RowCount(CWnd* w, int y, int left, int right, COLORREF c)
    {
        CRect r(left, y, right, y + 1);
        w->ClientToScreen(&r);
        return probe::CountPixels(r, c);
    }
    static COLORREF At(CWnd* w, int x, int y)
    {
        POINT p{x, y};
        w->ClientToScreen(&p);
        return probe::Pixel(p.x, p.y);
    }
    // build/<config>/screens/<name>.png
    static void SaveScreen(const std::string& name)
    {
        auto dir = std::filesystem::path(ZE_APP_BINARY).parent_path().parent_path() / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(probe::SavePng((dir / (name + ".png")).string()));
    }

    CMainFrame* m_frame = nullptr;
    CPMView* m_view = nullptr;
};
} // namespace gfxtest
