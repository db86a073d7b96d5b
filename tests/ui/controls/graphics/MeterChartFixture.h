#pragma once
// Shared by the needle meter, strip chart and picture tests: a view started from a screen
// description with the program's own makers, one channel with a valid detector head, and
// the screen saved as PNG under the build folder for review.
#include "ui/keys/KeysFixture.h"

#include "support/Probe.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace meterchart
{
using namespace keystest;
namespace probe = platform::gui::probe;

inline void SaveScreen(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::canonical("/proc/self/exe").parent_path().parent_path() / "screens";
    fs::create_directories(dir);
    probe::SavePng((dir / (name + ".png")).string());
}

// The colours of the shipped night scheme, so that pictures look as on the instrument and
// the probed colours (needles, cursor, dot) differ from every blend of text and ground.
struct SchemeColour
{
    const char* tag;
    COLORREF value;
};
constexpr SchemeColour kNight[] = {
    {"MEASURE_COLOR", RGB(255, 255, 0)},   {"BAR_FILL", RGB(0, 200, 0)},
    {"PEAK_FILL", RGB(255, 0, 0)},         {"FUNCTION", RGB(0, 255, 255)},
    {"PARAMETER", RGB(255, 255, 255)},     {"BACKGROUND", RGB(0, 0, 64)},
    {"HIGHLIGHT", RGB(0, 0, 255)},         {"BUFFER", RGB(255, 128, 0)},
    {"SECONDARY", RGB(160, 160, 160)},     {"PRIMARY_COLOR", RGB(255, 255, 255)},
    {"MATH_CHANNEL", RGB(255, 0, 255)},    {"BAR_BACK", RGB(32, 32, 32)},
    {"MENU_BACK", RGB(0, 0, 96)},          {"MENU_HIGHLIGHT", RGB(0, 128, 255)},
    {"MENU_TITLE", RGB(255, 255, 0)},      {"MENU_TEXT", RGB(255, 255, 255)},
    {"MENU_DISABLED", RGB(128, 128, 128)},
};
inline COLORREF Night(int index)
{
    return kNight[index].value;
}
// A second scheme that differs from the first only in its background: blue-grey.
constexpr COLORREF kDayBackground = RGB(96, 112, 128);
inline std::string NightDoc(const std::string& screens)
{
    std::string c = "<colors><colorscheme name=\"Night\">";
    for (const SchemeColour& k : kNight)
        c += std::string("<") + k.tag + ">" + std::to_string(k.value) + "</" + k.tag + ">";
    c += "</colorscheme><colorscheme name=\"Day\"><BACKGROUND>" + std::to_string(kDayBackground) +
         "</BACKGROUND></colorscheme>";
    return "<root>" + c + "</colors><screens>" + screens + "</screens></root>";
}

class GraphicsTest : public KeysTest
{
protected:
    // A one-view document in the night colours; the view's child with that ID.
    template <class T> T* StartOne(const std::string& inside, int id)
    {
        m_frame = Start(
            NightDoc(View(100, 75, "<backcolor>BACKGROUND</backcolor>" + inside) + View(7, 80)));
        CPMView* v = m_frame ? m_frame->GetCurrentView() : nullptr;
        if (!v) return nullptr;
        v->SetFocus();
        platform::gui::PumpMessages();
        return dynamic_cast<T*>(v->GetDlgItem(id));
    }
    void SetUp() override
    {
        KeysTest::SetUp();
        view_factory::OverrideControlMaker(0, m_makers.Original(0));
        CDataManager* dm = DM();
        m_oldHead = dm->GetDetectorData(0);
        m_head.SetValid(TRUE);
        dm->SetDetectorData(0, &m_head);
        dm->SetDetPresent(0, 1);
        dm->SetMode(0, static_cast<enumModes>(1));
        dm->SetUnits(0, UNITS_WATTS);
        dm->SetRawMode(0, FALSE);
        dm->SetRangeFullScale(0, 1, 0.002f);
        dm->SetRange(0, 1);
        dm->SetDisplayPrecision(0, 4);
        SetReading(0.0f);
    }
    void TearDown() override
    {
        KeysTest::TearDown();
        CDataManager* dm = DM();
        dm->SetDetectorData(0, m_oldHead);
        dm->SetDetPresent(0, 0);
        dm->SetRawMode(0, FALSE);
        dm->SetRangeFullScale(0, 1, 0.0f);
        dm->SetRange(0, 0);
        SetReading(0.0f);
        dm->SetPwrMgmtState(PWR_MGMT_ON);
    }
    static void SetReading(float lmv) { DM()->LookupAs<float>(0, L"LMV")->SetValue(lmv); }
    // One display refresh of the shown view, then the paint.
    void RefreshAndPaint(BOOL force = FALSE)
    {
        m_frame->GetCurrentView()->Refresh(force);
        platform::gui::PaintNow();
    }

    CDetectorData m_head{0, 0, FALSE};
    CDetectorData* m_oldHead = nullptr;
};

// The point of an ellipse of radii rx, ry around c at angle a (degrees from the left,
// clockwise over the top, as the dial counts).
inline CPoint OnEllipse(CPoint c, double degrees, double rx, double ry)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return CPoint(static_cast<int>(std::lround(c.x - rx * std::cos(a))),
                  static_cast<int>(std::lround(c.y - ry * std::sin(a))));
}
// Pixels of colour col within one pixel of p.
inline bool NearColour(CPoint p, COLORREF col)
{
    return probe::CountPixels(CRect(p.x - 1, p.y - 1, p.x + 2, p.y + 2), col) > 0;
}
} // namespace meterchart
