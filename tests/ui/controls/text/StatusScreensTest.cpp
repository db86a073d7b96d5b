// The shipped screen description's status strip, information and detector views, drawn
// with heads on both channels; the pictures go to the build's screens folder.
#include "StatusFixture.h"
#include "support/ShippedFiles.h"

#include "datamap/Version.h"
#include "ui/controls/SoftKey.h"
#include "ui/controls/text/DetectorDisplays.h"
#include "ui/controls/text/InstrumentDisplays.h"
#include "ui/controls/text/StatusDisplays.h"

#include <fstream>
#include <set>
#include <sstream>

using namespace statustest;
namespace probe = platform::gui::probe;

namespace
{
class StatusScreensTest : public StatusViewTest
{
protected:
    CMainFrame* StartShipped()
    {
        view_factory::OverrideSoftKeyMaker(0, &::MakeSoftKey); // the fixture restores its own
        m_frame = Start(testsupport::ShippedScreens());
        return m_frame;
    }
    // The text drawn inside r of the screen.
    static CString At(int x, int y, int w, int h)
    {
        return probe::TextIn(CRect(x, y, x + w, y + h));
    }
    // Presses a key: it goes to the window with the focus (the view when none has it).
    void Key(UINT vk)
    {
        CWnd* to = CWnd::GetFocus();
        (to ? to : m_frame->GetCurrentView())->SendMessage(WM_KEYDOWN, vk, 1);
        platform::gui::PumpMessages();
    }
};

TEST_F(StatusScreensTest, InformationViewShowsInstrumentAndBothHeads)
{
    dm_()->SetInstrumentSerialNumber(L"ZS-0042");
    dm_()->SetPwrMgmtState(PWR_MGMT_ON);
    board::HeadDescription a = Head("PD-300");
    a.serial = "1234567";
    a.calDate = "12MAR2008";
    board::HeadDescription b = Head("THERMOPILE-30MM");
    b.serial = "B77";
    b.calDate = "05JUN2019";
    ASSERT_NE(PlugHead(0, a), nullptr);
    ASSERT_NE(PlugHead(1, b), nullptr);
    ASSERT_NE(StartShipped(), nullptr);

    // From home, I opens the information view; Escape goes back.
    ASSERT_EQ(m_frame->SwitchView(101), 100);
    Key('I');
    ASSERT_EQ(m_frame->GetCurrentView()->GetViewID(), 130);
    platform::gui::PaintNow();
    probe::SavePng((ScreensFolder() / "information.png").string());

    EXPECT_EQ(At(90, 24, 226, 16), CFwrVerDisplay::VersionText(CString(BuildDateText())));
    EXPECT_EQ(At(90, 40, 226, 16), CString(L"ZS-0042"));
    EXPECT_EQ(At(90, 76, 226, 16), CString(L"PD-300"));
    EXPECT_EQ(At(90, 92, 226, 16), CString(L"1234567"));
    EXPECT_EQ(At(90, 108, 226, 16), CString(L"Mar. 12, 2008"));
    EXPECT_EQ(At(90, 128, 226, 16), CString(L"THERMOPILE-30MM"));
    EXPECT_EQ(At(90, 144, 226, 16), CString(L"B77"));
    EXPECT_EQ(At(90, 160, 226, 16), CString(L"Jun. 05, 2019"));

    // Its soft key leads to the detector view of the current channel.
    Key(VK_F1);
    ASSERT_EQ(m_frame->GetCurrentView()->GetViewID(), 131);
    platform::gui::PaintNow();
    probe::SavePng((ScreensFolder() / "detector.png").string());
    EXPECT_EQ(At(106, 28, 210, 18), CString(L"PD-300"));
    EXPECT_EQ(At(0, 1, 22, 20), CString(L"A"));
    EXPECT_EQ(At(106, 68, 120, 18), CString(L"1.0000 cm\u00B2"));
    EXPECT_EQ(At(106, 108, 210, 18), CString(L"No Therm."));
    EXPECT_EQ(At(106, 128, 210, 18), CString(L"1234567"));
    // The beam-size editor has the focus; Back still leads home.
    EXPECT_NE(dynamic_cast<CBeamSizeDisplay*>(CWnd::GetFocus()), nullptr);
    Key(VK_F3);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 100);
    Key('D');
    ASSERT_EQ(m_frame->GetCurrentView()->GetViewID(), 131);
    Key(VK_ESCAPE);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 100);
    Key('D');
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 131);
    Key(VK_ESCAPE);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 100);
}

// Without head A its three rows say so in full, each on its own row.
TEST_F(StatusScreensTest, InformationViewShowsAMissingHeadInFull)
{
    dm_()->SetPwrMgmtState(PWR_MGMT_ON);
    ASSERT_NE(PlugHead(1, Head("THERMOPILE-30MM")), nullptr);
    ASSERT_NE(StartShipped(), nullptr);
    ASSERT_EQ(m_frame->SwitchView(130), 130);
    platform::gui::PaintNow();
    probe::SavePng((ScreensFolder() / "information-no-head-a.png").string());
    for (int y : {76, 92, 108})
        EXPECT_EQ(At(90, y, 226, 16), CString(L"No Detector Present")) << y;
    int shown = 0;
    for (const probe::ScreenText& t : probe::Texts())
        if (t.text == L"No Detector Present")
        {
            ++shown;
            EXPECT_LE(t.rect.right, 316) << "cut at the screen's margin";
        }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(At(4, 108, 84, 16), CString(L"Cal. Date")) << "the label beside, not under, the text";
    EXPECT_EQ(At(90, 128, 226, 16), CString(L"THERMOPILE-30MM"));
}

TEST_F(StatusScreensTest, HomeViewStatusStrip)
{
    dm_()->SetPwrMgmtState(PWR_MGMT_ON);
    board::HeadDescription a = Head("PD-300");
    a.attSerial = "AT9";
    CDetectorData* det = PlugHead(0, a);
    ASSERT_NE(det, nullptr);
    det->SetAttStatus(1, FALSE);
    dm_()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(1));
    dm_()->SetDigitalFilter(0, 10);
    dm_()->SetLMFreq(0, 2500.0f);
    dm_()->SetRun(0);
    dm_()->SetBlinkPhase(1);
    dm_()->SetTrigStart(0, static_cast<enumTriggerStart>(1));
    dm_()->SetTrigState(0, static_cast<enumTriggerState>(1));
    ASSERT_NE(StartShipped(), nullptr);
    ASSERT_EQ(m_frame->SwitchView(101), 100);
    m_frame->GetCurrentView()->Refresh(FALSE);
    platform::gui::PaintNow();
    probe::SavePng((ScreensFolder() / "status-strip.png").string(), CRect(0, 0, 320, 22));
    probe::SavePng((ScreensFolder() / "home.png").string());

    EXPECT_EQ(At(0, 1, 20, 20), CString(L"A"));
    EXPECT_EQ(At(22, 1, 38, 20), CString(L"Hold"));
    EXPECT_EQ(At(62, 1, 64, 20), CString(L"An. + Dig."));
    EXPECT_EQ(At(128, 1, 60, 20), CString(L"Triggered"));
    EXPECT_EQ(At(190, 1, 54, 20), CString(L"Attn. ON"));
    EXPECT_EQ(At(246, 1, 48, 20), CString(L"2.5000"));
    EXPECT_EQ(At(294, 1, 26, 20), CString(L"kHz"));
    // The letter sits on the channel's own colour.
    auto* id = dynamic_cast<CChanID*>(m_frame->GetCurrentView()->GetDlgItem(30));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(probe::Pixel(3, 10), m_frame->GetSchemeColor(9));

    // Hold blinks off; run, no filter and no attenuator clear the row.
    dm_()->SetBlinkPhase(0);
    m_frame->GetCurrentView()->Refresh(FALSE);
    platform::gui::PaintNow();
    EXPECT_EQ(At(22, 1, 38, 20), CString(L""));
    dm_()->SetRun(1);
    dm_()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(0));
    dm_()->SetDigitalFilter(0, 0);
    det->SetAttStatus(0, FALSE);
    dm_()->SetTrigStart(0, static_cast<enumTriggerStart>(0));
    m_frame->GetCurrentView()->Refresh(FALSE);
    platform::gui::PaintNow();
    EXPECT_EQ(At(22, 1, 222, 20), CString(L""));
    dm_()->SetLMFreq(0, 0.0f);
}
// Every status, instrument and detector read-out stands somewhere in the shipped file.
TEST_F(StatusScreensTest, ShippedFileUsesEveryStatusReadout)
{
    ASSERT_NE(StartShipped(), nullptr);
    std::set<int> used;
    for (CPMView* v : m_frame->Views())
        for (PMControl* c : v->Controls())
            used.insert(c->m_type);
    for (int type : {4,  5,  6,  15, 16, 23,  24,  39,  74,  75,  78,
                     81, 94, 97, 98, 99, 100, 101, 102, 103, 104, 105})
        EXPECT_TRUE(used.count(type)) << type;
}
} // namespace
