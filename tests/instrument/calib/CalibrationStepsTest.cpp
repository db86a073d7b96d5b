// The analog-board calibration steps on their own thread, against the simulated board.
#include "instrument/AnalogBoard.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/I2CInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "platform/kernel/Kernel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

board::Board* g_board = nullptr;
std::optional<testsupport::TempFolder> g_folder;
fs::path g_root;

class BoardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        g_folder.emplace("calib-test");
        g_root = g_folder->Path();
        fs::create_directories(g_root / "Flash");
        fs::create_directories(g_root / "Hard Disk");
        platform::fs::SetDataRoot(g_root);
        g_board = new board::Board();
        g_board->Attach();
        CI2CInterface::GetInstance()->ResetExpanders(0);
        CI2CInterface::GetInstance()->ResetExpanders(1);
        // Blank board EEPROMs: the records start with the default calibration.
        CAmplifierData::GetInstance(0, FALSE);
        CAmplifierData::GetInstance(1, FALSE);
    }
    void TearDown() override
    {
        for (BYTE ch = 0; ch < 2; ++ch)
            CAnalogBoard::GetInstance(ch)->WaitUntilIdle();
        // The FPGA interface's beep thread parked on its event before the process ends.
        CFPGAInterface::GetInstance();
        HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
        while (platform::kernel::WaitingThreads(ev) != 1)
            std::this_thread::yield();
        CloseHandle(ev);
        platform::fs::SetDataRoot({});
        g_folder.reset();
    }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// The EEPROM's text: up to the first NUL or erased cell.
std::string EepromText(int ch)
{
    std::string t;
    for (auto c : g_board->Analog(ch)->Eeprom().Contents())
    {
        if (c == 0 || c == 0xFF) break;
        t += static_cast<char>(c);
    }
    return t;
}

// Puts the text straight into the simulated chip without going through CAmplifierData, which lets
// a test choose the old contents that a save has to replace.
void SetEeprom(int ch, const std::string& text)
{
    g_board->Analog(ch)->Eeprom().SetContents(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Gives each test the same start: no step running, a working bus, current mode, default
// calibration and calibration off. The instrument objects are shared by all tests, so whatever one
// test changes has to be put back here.
class CalibrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (BYTE ch = 0; ch < 2; ++ch)
        {
            // Waits before anything else is touched, because a step left running would change the
            // settings again after they are reset.
            CAnalogBoard::GetInstance(ch)->WaitUntilIdle();
            // A bus still set to fail would defeat the expander reset and the default EEPROM write
            // that follow.
            g_board->FailBus(ch, false);
            i2c->ResetExpanders(ch);
            i2c->SetAmpMode(ch, I2C_AMP_CURRENT);
            // Brings back the default offsets. Several tests count on the value 127 for the
            // entries they do not set themselves.
            CAmplifierData::GetInstance(ch, FALSE)->WriteDefaultEEPROM(ch);
            // Cleared after the set-up traffic, so a test that expects an empty log sees only what
            // its own steps send.
            g_board->Bus(ch).ClearLog();
        }
        dm->SetCalibration(0);
    }
    void TearDown() override
    {
        // Every test ends its calibration.
        for (BYTE ch = 0; ch < 2; ++ch)
        {
            // Step -1 turns the calibration flag off without applying any settings, so it is a
            // valid end for a test that stopped at any step.
            CAnalogBoard::GetInstance(ch)->SetCalState(-1);
            CAnalogBoard::GetInstance(ch)->WaitUntilIdle();
        }
    }
    // SetCalState only hands the request to the step thread. Waiting until that thread is idle
    // makes the results ready to check when Step returns. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void Step(BYTE ch, int step)
    {
        CAnalogBoard* b = CAnalogBoard::GetInstance(ch);
        b->SetCalState(step);
        b->WaitUntilIdle();
        ASSERT_EQ(b->IsCalReady(), 1);
    }
    board::PortExpander& Exp(int ch, std::uint8_t a) { return *g_board->Analog(ch)->Expander(a); }
    board::DualPot& Pot(int ch, std::uint8_t a) { return *g_board->Analog(ch)->Pot(a); }

    CI2CInterface* i2c = CI2CInterface::GetInstance();
    CDataManager* dm = CDataManager::GetInstance();
};

// The settings each step leaves, from the step table.
struct After
{
    int amp, filter, imp, range, output;
};
// Indexed by step number. Steps 0-3 go through the four outputs at range 6, 4-6 take ranges 0-2,
// 7-9 take ranges 0-2 with amp 1 and imp 0, 10-15 take ranges 0-5 with amp 1 and imp 2, and 16-23
// go down from range 7 to 0. Rows can repeat: steps 0 and 17 leave the same settings, so the
// settings alone do not tell which step ran.
const After kAfter[CAnalogBoard::kSteps] = {
    {0, 4, 2, 6, 0}, {0, 4, 2, 6, 1}, {0, 4, 2, 6, 2}, {0, 4, 2, 6, 3}, {0, 4, 2, 0, 0},
    {0, 4, 2, 1, 0}, {0, 4, 2, 2, 0}, {1, 4, 0, 0, 0}, {1, 4, 0, 1, 0}, {1, 4, 0, 2, 0},
    {1, 4, 2, 0, 0}, {1, 4, 2, 1, 0}, {1, 4, 2, 2, 0}, {1, 4, 2, 3, 0}, {1, 4, 2, 4, 0},
    {1, 4, 2, 5, 0}, {0, 4, 2, 7, 0}, {0, 4, 2, 6, 0}, {0, 4, 2, 5, 0}, {0, 4, 2, 4, 0},
    {0, 4, 2, 3, 0}, {0, 4, 2, 2, 0}, {0, 4, 2, 1, 0}, {0, 4, 2, 0, 0},
};
// Expected output of expander 0x20 while amp is 0, indexed by range: range 6 gives 0x3C and range
// 7 gives 0x78. With amp 1 the walk expects 0x80 whatever the range.
const std::uint8_t kCurrentU23[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1C, 0x3C, 0x78};
} // namespace

TEST_F(CalibrationTest, WholeCalibrationWalksTheStepsAndStoresTheHostsTrims)
{
    for (BYTE ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch);
        CAmplifierData* amp = CAmplifierData::GetInstance(ch, FALSE);
        // Values other than 102, so the check after step 0 proves that the step itself moved both
        // wipers.
        i2c->SetPot2DWiper1(ch, 5);
        i2c->SetPot2DWiper2(ch, 6);
        for (int s = 0; s < CAnalogBoard::kSteps; ++s)
        {
            SCOPED_TRACE(s);
            Step(ch, s);
            EXPECT_EQ(dm->GetCalibration(), 1);
            EXPECT_EQ(CAnalogBoard::GetInstance(ch)->GetCalState(), s);
            const After& e = kAfter[s];
            EXPECT_EQ(dm->GetAmpMode(ch), e.amp);
            EXPECT_EQ(dm->GetAnalogFilter(ch), e.filter);
            EXPECT_EQ(dm->GetAnalogImp(ch), e.imp);
            EXPECT_EQ(dm->GetRange(ch), e.range);
            EXPECT_EQ(dm->GetAnalogOutput(ch), e.output);
            // ... and the board follows.
            EXPECT_EQ(i2c->GetAmpMode(ch), e.amp);
            EXPECT_EQ(Exp(ch, 0x20).Output(), e.amp == 0 ? kCurrentU23[e.range] : 0x80);
            // The output number sits in bits 3 and 4 of expander 0x21. Output 2, for example,
            // reads back as 0x10 within that field.
            EXPECT_EQ((Exp(ch, 0x21).Output() >> 3) & 3, e.output);
            EXPECT_EQ((Exp(ch, 0x22).Output() >> 5) & 7, 6); // 5 Hz filter
            // Bit 3 is set only for amp 1 together with imp 0, which in the table means steps 7, 8
            // and 9.
            EXPECT_EQ((Exp(ch, 0x23).Output() >> 3) & 1, e.amp == 1 && e.imp == 0 ? 1 : 0);
            // The host's adjustment during this step, for the next to store.
            i2c->SetTrimU54A(ch, static_cast<BYTE>(50 + s));
            i2c->SetTrimU54B(ch, static_cast<BYTE>(100 + s));
            if (s == 0)
            {
                EXPECT_EQ(Pot(ch, 0x2D).Wiper(0), 102);
                EXPECT_EQ(Pot(ch, 0x2D).Wiper(1), 102);
            }
        }
        // A trim set during one step is stored by the next. U54B was 100 during step 0 and step 1
        // stored it as output offset 0; step 4 stored the 103 of step 3 as output offset 3.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(amp->GetOutputOffset(k), 100 + k) << k;
        // Input offsets come from U54A in the same way: steps 4-6 left 54, 55 and 56 for row 0,
        // and steps 7-9 left 57, 58 and 59 for row 1.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(amp->GetInputOffset(0, k), 54 + k) << k;
            EXPECT_EQ(amp->GetInputOffset(1, k), 57 + k) << k;
        }
        // The trims set from step 10 on are not stored as input offsets, so these entries keep
        // their default.
        for (int k = 3; k < 8; ++k)
        {
            EXPECT_EQ(amp->GetInputOffset(0, k), 127) << k;
            EXPECT_EQ(amp->GetInputOffset(1, k), 127) << k;
        }
        Step(ch, -1);
        EXPECT_EQ(dm->GetCalibration(), 0);
    }
}

TEST_F(CalibrationTest, StepOneStoresTheOutputTrimSetDuringStepZero)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(1, FALSE);
    // Differs from the default 127 and from the 77 set later, so the value loaded by step 1 can
    // only have come from this entry.
    amp->SetOutputOffset(1, 88);
    // Start values away from mid-scale, so the 127 read after step 0 shows that both trims were
    // really written.
    i2c->SetTrimU54A(1, 3);
    i2c->SetTrimU54B(1, 4);
    Step(1, 0);
    // Step 0 puts both trims to mid-scale, then output 0 reloads its offset (127).
    EXPECT_EQ(Pot(1, 0x2E).Wiper(0), 127);
    EXPECT_EQ(Pot(1, 0x2E).Wiper(1), 127);
    i2c->SetTrimU54B(1, 77);
    Step(1, 1);
    EXPECT_EQ(amp->GetOutputOffset(0), 77);
    // Output 1 then loads its own trim.
    EXPECT_EQ(i2c->GetTrimU54B(1), 88);
    // The line before checks the value the interface reports; this one checks that it also reached
    // the simulated potentiometer.
    EXPECT_EQ(Pot(1, 0x2E).Wiper(1), 88);
    // Channel A's record and board are not touched.
    EXPECT_EQ(CAmplifierData::GetInstance(0, FALSE)->GetOutputOffset(0), 127);
    EXPECT_TRUE(g_board->Bus(0).Log().empty());
}

TEST_F(CalibrationTest, StepOutsideTheTableAppliesNothing)
{
    struct Case
    {
        int step;
        int calibration;
    };
    // 24 is the first number after the table's last step, 23. -5 and 1000 lie far outside it and
    // still turn calibration on, while -1 is the one number that turns it off.
    for (const Case c : {Case{24, 1}, Case{-5, 1}, Case{1000, 1}, Case{-1, 0}})
    {
        SCOPED_TRACE(c.step);
        // No table row combines range 3 with output 2, so applying any row by mistake would change
        // at least one of them.
        dm->SetRange(0, 3);
        dm->SetAnalogOutput(0, I2C_ANALOG_OUTPUT_2);
        // Starts the flag at the opposite of the expected value, so the check after the step
        // proves that the request changed it.
        dm->SetCalibration(1 - c.calibration);
        // Cleared after the settings above, so that only traffic caused by the step itself could
        // appear in the log.
        g_board->Bus(0).ClearLog();
        const std::string before = CAmplifierData::GetInstance(0, FALSE)->GetEEPROMText().ToUtf8();
        Step(0, c.step);
        EXPECT_EQ(dm->GetCalibration(), c.calibration);
        EXPECT_EQ(CAnalogBoard::GetInstance(0)->GetCalState(), c.step);
        EXPECT_EQ(dm->GetRange(0), 3);
        EXPECT_EQ(dm->GetAnalogOutput(0), 2);
        EXPECT_TRUE(g_board->Bus(0).Log().empty());
        EXPECT_EQ(CAmplifierData::GetInstance(0, FALSE)->GetEEPROMText().ToUtf8(), before);
    }
}

TEST_F(CalibrationTest, NotReadyFromTheRequestOnAndOnlyTheLastOfQueuedStepsIsApplied)
{
    CAnalogBoard* b = CAnalogBoard::GetInstance(0);
    // Holding the bus stops the step thread inside step 0.
    HANDLE bus = CreateMutex(nullptr, FALSE, L"VA6174I2CMutex");
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(WaitForSingleObject(bus, INFINITE), WAIT_OBJECT_0);
    b->SetCalState(0);
    EXPECT_EQ(b->IsCalReady(), 0);
    // One waiter means that the step thread has taken request 0 and is blocked inside it. Without
    // this wait, the two later requests could replace step 0 before it started.
    while (platform::kernel::WaitingThreads(bus) != 1)
        std::this_thread::yield();
    EXPECT_EQ(b->IsCalReady(), 0);
    EXPECT_EQ(dm->GetCalibration(), 1);
    // Two more requests while step 0 runs: the semaphore holds one, the step is the last.
    b->SetCalState(12);
    b->SetCalState(13);
    EXPECT_EQ(b->GetCalState(), 13);
    // Has to come before WaitUntilIdle: step 0 cannot finish while this thread owns the bus, so
    // the wait would never end.
    ReleaseMutex(bus);
    b->WaitUntilIdle();
    EXPECT_EQ(b->IsCalReady(), 1);
    EXPECT_EQ(dm->GetRange(0), 3);
    // Both counters look for range codes in the log: 0x03 for range 2, which step 12 would send,
    // and 0x07 for range 3, which step 13 sends.
    int range2 = 0, range3 = 0;
    // Counts only two-byte writes to expander 0x20 whose first byte selects register 1; the second
    // byte is the value. Reads and writes to other registers are passed over.
    for (const auto& m : g_board->Bus(0).Log())
        if (m.address == 0x20 && !m.read && m.bytes.size() == 2 && m.bytes[0] == 1)
        {
            range2 += m.bytes[1] == kCurrentU23[2];
            range3 += m.bytes[1] == kCurrentU23[3];
        }
    EXPECT_EQ(range2, 0); // step 12 never ran
    EXPECT_EQ(range3, 1); // step 13 ran once
    CloseHandle(bus);
}

TEST_F(CalibrationTest, TheSameStepAskedAgainIsAppliedAgain)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(0, FALSE);
    Step(0, 4);
    i2c->SetTrimU54A(0, 40);
    Step(0, 5);
    EXPECT_EQ(amp->GetInputOffset(0, 0), 40);
    // Step 5 stores the current trim as input offset (0, 0). Asking for it a second time must
    // store 41 over the 40, so a request equal to the current step is not skipped.
    i2c->SetTrimU54A(0, 41);
    Step(0, 5);
    EXPECT_EQ(amp->GetInputOffset(0, 0), 41);
}

TEST_F(CalibrationTest, InstancesPerChannel)
{
    EXPECT_EQ(CAnalogBoard::GetInstance(0), CAnalogBoard::GetInstance(0));
    EXPECT_NE(CAnalogBoard::GetInstance(0), CAnalogBoard::GetInstance(1));
    EXPECT_EQ(CAnalogBoard::GetInstance(1)->GetChannel(), 1);
    // Only channels 0 and 1 have an object. Any code that passes another channel number has to be
    // ready for null.
    EXPECT_EQ(CAnalogBoard::GetInstance(2), nullptr);
}

// ---- EEPROM ---------------------------------------------------------------------

TEST_F(CalibrationTest, SaveCalWritesTheRecordsTextOverALongerOldOne)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(0, FALSE);
    // Much longer than the text to be saved. If the save did not end its own text, reading on
    // would run into the old nines and the old PULSE entry.
    SetEeprom(0, ":GENERAL;P" + std::string(300, '9') + ";RZ:COMMON;A1:PULSE;A1.5e+0099999");
    ASSERT_TRUE(amp->SetPartNumber(CString(L"P77")));
    amp->SetOutputOffset(2, 33);
    amp->SetInputOffset(1, 1, 44);
    // The head's EEPROM lines on: saving takes them off the bus first.
    i2c->SetU22Bits(0, 0x01, 1);
    i2c->SetU26Bits(0, 0x01, 1);

    // Capturing starts before the save, because the save also sends the text to the debug output
    // and that is checked below.
    platform::debug::Capture debug;
    CAnalogBoard* b = CAnalogBoard::GetInstance(0);
    const std::string text = b->GetCalText().ToUtf8();
    EXPECT_EQ(text, amp->GetEEPROMText().ToUtf8());
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind(":GENERAL;PP77;R", 0), 0u);
    b->SaveCalToEeprom();

    EXPECT_EQ(EepromText(0), text);
    EXPECT_EQ(Exp(0, 0x21).Output() & 1, 0);
    EXPECT_EQ(Exp(0, 0x22).Output() & 1, 0);
    EXPECT_TRUE(debug.Contains(std::wstring(text.begin(), text.end())));
    // Read back, the EEPROM gives the same record.
    CAmplifierData back(0, TRUE);
    EXPECT_EQ(back.GetEEPROMText().ToUtf8(), text);
    EXPECT_EQ(back.GetOutputOffset(2), 33);
    EXPECT_EQ(back.GetInputOffset(1, 1), 44);
    // Channel B's EEPROM is left alone.
    EXPECT_EQ(EepromText(1).rfind(":GENERAL;P90015912;", 0), 0u);
}

// Adds the files on the simulated disk. They are removed before and after each test, so no test
// can pick up a file left by another.
class EepromFileTest : public CalibrationTest
{
protected:
    void SetUp() override
    {
        CalibrationTest::SetUp();
        RemoveFiles();
    }
    void TearDown() override
    {
        RemoveFiles();
        CalibrationTest::TearDown();
    }
    static void RemoveFiles()
    {
        std::error_code ec;
        fs::remove(g_root / "Hard Disk" / "EE1.TXT", ec);
        fs::remove(g_root / "Hard Disk" / "EE2.TXT", ec);
    }
    static void WriteFile(const char* name, const std::string& bytes)
    {
        // Binary mode and an explicit length keep NULs and line ends in the file exactly as the
        // test gives them.
        std::ofstream f(g_root / "Hard Disk" / name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(EepromFileTest, CopiesEachChannelsFileIntoItsBoard)
{
    const std::string a = ":GENERAL;PAAA;R1;S1;D1:COMMON;A10:PULSE;A3.0";
    const std::string b = ":GENERAL;PBBB;R2;S2;D2:COMMON;A20:PULSE;A4.0";
    WriteFile("EE1.TXT", a);
    WriteFile("EE2.TXT", b);
    // Raises bit 0 on channel B beforehand, so the later check shows that copying a file also
    // takes that line down.
    i2c->SetU26Bits(1, 0x01, 1);
    platform::debug::Capture debug;
    EXPECT_EQ(CAnalogBoard::GetInstance(0)->SaveAM_EEpromData(), 1);
    EXPECT_EQ(CAnalogBoard::GetInstance(1)->SaveAM_EEpromData(), 1);
    EXPECT_EQ(EepromText(0), a);
    EXPECT_EQ(EepromText(1), b);
    EXPECT_EQ(Exp(1, 0x22).Output() & 1, 0);
    EXPECT_TRUE(debug.Contains(L"SaveAM_EEpromData:open the ee1.txt file"));
    EXPECT_TRUE(debug.Contains(L"SaveAM_EEpromData:open the ee2.txt file"));
    EXPECT_TRUE(debug.Contains(L"SaveAM_EEpromData: Saving on AM EEprom"));
}

TEST_F(EepromFileTest, MissingFileReturnsZeroAndWritesNothing)
{
    // Channel A's file exists and channel B's does not, so B returning 0 also shows that it does
    // not fall back to the other channel's file.
    WriteFile("EE1.TXT", ":GENERAL;PAAA");
    const auto before = g_board->Analog(1)->Eeprom().Contents();
    // The cycle count catches a write that stores the same bytes again, which comparing the
    // contents would miss.
    const unsigned cycles = g_board->Analog(1)->Eeprom().WriteCycles();
    platform::debug::Capture debug;
    EXPECT_EQ(CAnalogBoard::GetInstance(1)->SaveAM_EEpromData(), 0);
    EXPECT_EQ(g_board->Analog(1)->Eeprom().Contents(), before);
    EXPECT_EQ(g_board->Analog(1)->Eeprom().WriteCycles(), cycles);
    EXPECT_TRUE(debug.Contains(L"SaveAM_EEpromData: Can't open the ee2.txt file "));
    EXPECT_FALSE(debug.Contains(L"Saving on AM EEprom"));
}

TEST_F(EepromFileTest, TextIsCutAtItsFirstNulAndEndsTheOldText)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::string expected;
    };
    // Built by count, because a NUL written inside a literal would end the text when the literal
    // is converted to a string.
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"shorter than the old text", ":GENERAL;PX:PULSE;A2.5", ":GENERAL;PX:PULSE;A2.5"},
        {"NUL inside", ":GENERAL;PY:PULSE;A1.0" + nul + "junk", ":GENERAL;PY:PULSE;A1.0"},
        {"line end kept", ":GENERAL;PZ\r\n", ":GENERAL;PZ\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written again for each case, since the case before has replaced it. With over 200
        // characters it is longer than any of the new texts, so a missing end mark would let the
        // old digits show.
        SetEeprom(0, ":GENERAL;P" + std::string(200, '7') + ":PULSE;A1.0e+0012345");
        WriteFile("EE1.TXT", c.file);
        EXPECT_EQ(CAnalogBoard::GetInstance(0)->SaveAM_EEpromData(), 1);
        EXPECT_EQ(EepromText(0), c.expected);
    }
}

TEST_F(EepromFileTest, EmptyFileLeavesTheCalibration)
{
    const std::string before = EepromText(0);
    WriteFile("EE1.TXT", "");
    // The result is 1 although nothing is written: it tells that the file could be opened, not
    // that the EEPROM changed.
    EXPECT_EQ(CAnalogBoard::GetInstance(0)->SaveAM_EEpromData(), 1);
    EXPECT_EQ(EepromText(0), before);
}

TEST_F(EepromFileTest, AtMost8192BytesAreCopied)
{
    std::string big;
    // The pattern repeats every 26 bytes, which does not divide 8192. Byte 8192 is 'C' and cell 0
    // must hold 'A', so a copy that ran on and wrapped round to the start would be noticed.
    for (int i = 0; big.size() < 9000; ++i)
        big += static_cast<char>('A' + i % 26);
    WriteFile("EE1.TXT", big);
    EXPECT_EQ(CAnalogBoard::GetInstance(0)->SaveAM_EEpromData(), 1);
    // The text fills every cell and leaves no room for an end mark, so the whole memory is
    // compared.
    const auto mem = g_board->Analog(0)->Eeprom().Contents();
    ASSERT_EQ(mem.size(), 8192u);
    EXPECT_EQ(std::string(mem.begin(), mem.end()), big.substr(0, 8192));
}
