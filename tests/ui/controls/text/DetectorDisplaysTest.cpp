// The head's model, size, temperature and unscaled-power unit, with heads plugged in and
// pulled out on the simulated board.
#include "StatusFixture.h"

#include "ui/controls/text/DetectorDisplays.h"
#include "ui/controls/text/StatusFormat.h"

#include <cfloat>
#include <cmath>

using namespace statustest;

namespace
{
class DetectorDisplaysTest : public StatusViewTest
{
protected:
    CPMView* ShowHeadViews()
    {
        return Show(Rec(1, "DETMDLDISPLAY", 0, 30, 200, 22, "PRIMARY") +
                    Rec(2, "DETDIADISPLAY", 0, 60, 200, 22, "PRIMARY") +
                    Rec(3, "DETTEMPDISPLAY", 0, 90, 200, 22, "PRIMARY"));
    }
    CString Model() { return Get<CDetMdlDisplay>(1)->GetText(); }
    CString Size() { return Get<CDetDiaDisplay>(2)->GetText(); }
    CString Temp() { return Get<CDetTempDisplay>(3)->GetText(); }
};

TEST_F(DetectorDisplaysTest, ModelAndSizeOfTheHeadOrNoDetector)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    EXPECT_EQ(Model(), CString(L"No Det."));
    EXPECT_EQ(Size(), CString(L"No Det."));
    EXPECT_EQ(Temp(), CString(L"No Det."));

    struct Case
    {
        const char* model;
        float area;
        const wchar_t* modelText;
        const wchar_t* sizeText;
    };
    const Case cases[] = {
        {"PD-300", 0.5f, L"PD-300", L"0.5000 cm\u00B2"},
        {"X", 12.34567f, L"X", L"12.3457 cm\u00B2"},
        // A model longer than the read-out's line is shown whole: the font shrinks to it.
        {"THERMAL-PILE-20MM-XX", 3.14159f, L"THERMAL-PILE-20MM-XX", L"3.1416 cm\u00B2"},
        {"ZERO", 0.0f, L"ZERO", L"0.0000 cm\u00B2"},
        // Sizes a corrupt image can hold are not printed.
        {"HUGE", 1e30f, L"HUGE", L"----"},
        {"NAN", std::nanf(""), L"NAN", L"----"},
        {"INF", INFINITY, L"INF", L"----"},
        {"NEG", -INFINITY, L"NEG", L"----"},
    };
    for (const Case& c : cases)
    {
        board::HeadDescription h = Head(c.model);
        h.area = c.area;
        ASSERT_NE(PlugHead(0, h), nullptr);
        Refresh();
        EXPECT_EQ(Model(), CString(c.modelText)) << c.model;
        EXPECT_EQ(Size(), CString(c.sizeText)) << c.model;
        UnplugHead(0);
        Refresh();
        EXPECT_EQ(Model(), CString(L"No Det.")) << c.model;
        EXPECT_EQ(Size(), CString(L"No Det.")) << c.model;
    }
}

TEST_F(DetectorDisplaysTest, TemperatureOfTheReadBackThermistor)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    // A head without read-back thermistor.
    ASSERT_NE(PlugHead(0, Head("PD-300")), nullptr);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"No Therm."));

    // One with it (the model tells).
    UnplugHead(0);
    ASSERT_NE(PlugHead(0, Head("TP-661")), nullptr);
    EXPECT_EQ(dm_()->GetRdbkThermAvail(0), 1);
    struct Case
    {
        float t;
        const wchar_t* text;
    };
    const Case cases[] = {{24.5f, L"24.5 degC"}, {-12.3f, L"-12.3 degC"},  {0.0f, L"0.0 degC"},
                          {FLT_MAX, L"----"},    {INFINITY, L"----"},      {std::nanf(""), L"----"},
                          {-1e30f, L"----"},     {999.94f, L"999.9 degC"}, {31.0f, L"31.0 degC"}};
    for (const Case& c : cases)
    {
        dm_()->SetDetectorTemp(0, c.t);
        Refresh();
        EXPECT_EQ(Temp(), CString(c.text)) << c.t;
    }
    // Pulled out and back at the same temperature: the temperature comes back at once.
    UnplugHead(0);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"No Det."));
    ASSERT_NE(PlugHead(0, Head("TP-661")), nullptr);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"31.0 degC"));
}

TEST_F(DetectorDisplaysTest, HeadOfTheCurrentChannelAfterASwap)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    board::HeadDescription b = Head("ON-B");
    b.area = 2.0f;
    ASSERT_NE(PlugHead(1, b), nullptr);
    Refresh();
    EXPECT_EQ(Model(), CString(L"No Det."));
    dm_()->SetCurrentChannel(1);
    Refresh(TRUE);
    EXPECT_EQ(Model(), CString(L"ON-B"));
    EXPECT_EQ(Size(), CString(L"2.0000 cm\u00B2"));
    EXPECT_EQ(Temp(), CString(L"No Therm."));
}

TEST_F(DetectorDisplaysTest, UnscaledPowerUnitFollowsPrefixAndUnitWhileScaling)
{
    ASSERT_NE(Show(Rec(1, "DETECTORPWRUNITSDISPLAY", 0, 30, 60, 22, "SCRCH_A")), nullptr);
    auto* u = Get<CDetectorPwrUnits>(1);
    ASSERT_NE(u, nullptr);
    dm_()->SetScalingActive(0, TRUE);
    struct Case
    {
        int prefix;
        int units;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{4, 2, L"mW"}, Case{5, 0, L" A"}, Case{3, 4, L"\u00B5J"}, Case{5, 6, L" dBm"}})
    {
        dm_()->SetLDMVUnitPrefixIndex(0, c.prefix);
        dm_()->SetUnits(0, static_cast<enumUnitType>(c.units));
        Refresh();
        EXPECT_EQ(u->GetText(), CString(c.text)) << c.prefix << " " << c.units;
    }
    // Without scaling the label stays as it was.
    dm_()->SetScalingActive(0, FALSE);
    dm_()->SetUnits(0, static_cast<enumUnitType>(2));
    Refresh(TRUE);
    EXPECT_EQ(u->GetText(), CString(L" dBm"));
    dm_()->SetLDMVUnitPrefixIndex(0, 5);
}
} // namespace
