#pragma once
// A view of read-outs on the simulated board: heads are plugged and unplugged through the
// board's back door and taken up the way housekeeping takes them up (the FPGA's sense bit,
// then the head's EEPROM over I2C).
#include "ReadoutFixture.h"

#include "board/HeadImage.h"
#include "instrument/DetectorData.h"
#include "instrument/I2CInterface.h"
#include "platform/mmio/Mmio.h"

#include <filesystem>
#include <string>

namespace statustest
{
using readouttest::Rec;

class StatusViewTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        view_factory::OverrideControlMaker(0, m_makers.Original(0));
        CDataManager* dm = dm_();
        dm->SetAnalogChan(2);
        dm->SetRun(1);
        dm->SetBlinkPhase(0);
        dm->SetCurrentChannel(0);
        for (int ch = 0; ch < 2; ++ch)
        {
            CI2CInterface::GetInstance()->ResetExpanders(static_cast<BYTE>(ch));
            UnplugHead(ch);
            dm->SetScalingActive(ch, FALSE);
        }
        dm->SetCurrentScalingFlag(0);
    }
    void TearDown() override
    {
        for (int ch = 0; ch < 2; ++ch)
            UnplugHead(ch);
        ShellTest::TearDown();
    }

    static CDataManager* dm_() { return CDataManager::GetInstance(); }
    static board::Board& Board() { return *static_cast<board::Board*>(platform::mmio::Attached()); }

    // The head goes in; the instrument finds it by its sense bit and reads its record.
    CDetectorData* PlugHead(int ch, const board::HeadDescription& head)
    {
        Board().PlugHead(ch, board::BuildHeadImage(head));
        if (CFPGAInterface::GetInstance()->GetDetectorSense(static_cast<BYTE>(ch)) != 0)
            return nullptr;
        CDetectorData* det = CDetectorData::ReadHeader(static_cast<BYTE>(ch));
        dm_()->SetDetectorData(ch, det);
        dm_()->SetRdbkThermAvail(ch, det && det->HasRdbkTherm() ? 1 : 0);
        dm_()->SetDetPresent(ch, 1);
        return det;
    }
    // A head of family 1 with its own serial number (records are kept by identity).
    board::HeadDescription Head(const std::string& model = "PD-300")
    {
        board::HeadDescription h = board::DefaultHead(1);
        h.model = model;
        h.serial = "S" + std::to_string(s_serial++);
        return h;
    }
    void UnplugHead(int ch)
    {
        Board().UnplugHead(ch);
        if (CFPGAInterface::GetInstance()->GetDetectorSense(static_cast<BYTE>(ch)) == 0) return;
        dm_()->SetDetPresent(ch, 0);
        dm_()->SetDetectorData(ch, nullptr);
        dm_()->SetRdbkThermAvail(ch, 0);
    }

    // Starts on the view (100 unless told) holding the records.
    CPMView* Show(const std::string& records, int viewId = 100)
    {
        m_frame =
            Start(shelltest::Doc(shelltest::View(viewId, 75, records) + shelltest::View(7, 80)));
        return m_frame ? m_frame->GetCurrentView() : nullptr;
    }
    template <class T> T* Get(int id)
    {
        return dynamic_cast<T*>(m_frame->GetCurrentView()->GetDlgItem(id));
    }
    void Refresh(BOOL force = FALSE) { m_frame->GetCurrentView()->Refresh(force); }
    static bool Shown(CWnd* w) { return (w->GetStyle() & WS_VISIBLE) != 0; }

    // Where the build keeps what a run drew.
    static std::filesystem::path ScreensFolder()
    {
        auto dir = std::filesystem::path(ZE_APP_BINARY).parent_path().parent_path() / "screens";
        std::filesystem::create_directories(dir);
        return dir;
    }

    CMainFrame* m_frame = nullptr;
    static inline int s_serial = 100;
};
} // namespace statustest
