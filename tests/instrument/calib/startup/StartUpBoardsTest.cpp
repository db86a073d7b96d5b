// Housekeeping's start-up gives each fitted channel its calibration-step object in the
// data map (one board fitted here: channel B has none).
#include "board/Board.h"
#include "board/BoardConfig.h"
#include "datamap/DataManager.h"
#include "instrument/AnalogBoard.h"
#include "instrument/FPGAInterface.h"
#include "instrument/Housekeeping.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
namespace fs = std::filesystem;

TEST(CalibrationStartUp, EachCountedChannelGetsItsStepObjectInTheDataMap)
{
    platform::clock::SetSimulated(true);
    const testsupport::TempFolder folder("calib-startup");
    const fs::path& root = folder.Path();
    fs::create_directories(root / "Flash");
    platform::fs::SetDataRoot(root);
    board::BoardConfig config;
    config.analogBoards = 1;
    static board::Board theBoard(config);
    theBoard.Attach();

    CHousekeeping* hk = CHousekeeping::GetInstance();
    hk->WaitForPasses(0);
    CDataManager* dm = CDataManager::GetInstance();
    ASSERT_EQ(dm->GetAnalogChan(), 1);
    ASSERT_NE(dm->GetAnalogBoard(0), nullptr);
    EXPECT_EQ(dm->GetAnalogBoard(0), CAnalogBoard::GetInstance(0));
    EXPECT_EQ(dm->GetAnalogBoard(1), nullptr);

    // The stored object drives channel A's board.
    CAnalogBoard* b = dm->GetAnalogBoard(0);
    b->SetCalState(16);
    b->WaitUntilIdle();
    EXPECT_EQ(dm->GetCalibration(), 1);
    EXPECT_EQ(dm->GetRange(0), 7);
    EXPECT_EQ(theBoard.Analog(0)->Expander(0x20)->Output(), 0x78);
    b->SetCalState(-1);
    b->WaitUntilIdle();
    EXPECT_EQ(dm->GetCalibration(), 0);

    // The FPGA interface's beep thread parked on its event before the process ends.
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
    while (platform::kernel::WaitingThreads(ev) != 1)
        std::this_thread::yield();
    CloseHandle(ev);
    platform::fs::SetDataRoot({});
}
} // namespace
