// The program's I2C interface driving the simulated board's I2C unit and devices.
#include "instrument/I2CInterface.h"
#include "support/Eventually.h"
#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/I2CEepromPort.h"
#include "instrument/PWMInterface.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using testsupport::Eventually;

namespace
{
// The board that I2cTest drives. The environment makes it before any test runs, because each
// I2cTest object binds a reference to it while it is being built.
board::Board* g_board = nullptr;

class BoardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        // Nothing deletes this board. It lives until the process ends, so tests that attach a
        // board of their own can always attach this one again afterwards.
        g_board = new board::Board();
        g_board->Attach();
    }
    void TearDown() override
    {
        // The FPGA interface's beep thread parked on its event before the process ends.
        CFPGAInterface::GetInstance();
        // CreateEvent with a name already in use returns a handle to that same event, so the loop
        // below counts the threads parked on the interface's own object.
        HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
        // The loop has no time limit and ends at exactly one waiter, so this count has to change
        // together with the number of threads that wait on the event.
        while (platform::kernel::WaitingThreads(ev) != 1)
            std::this_thread::yield();
        CloseHandle(ev);
    }
};
// The initialiser registers the environment before main runs. GoogleTest takes ownership of the
// object and deletes it itself, so it must not be deleted here.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// Reduces a bus log to its device addresses in transfer order. One vector comparison then checks
// which devices were written, in what order and how often.
std::vector<std::uint8_t> Addresses(const std::vector<board::I2cBus::Message>& log)
{
    std::vector<std::uint8_t> a;
    for (const auto& m : log)
        a.push_back(m.address);
    return a;
}

// The board and the singletons outlive each test, so SetUp has to bring both channels back to a
// known state: expanders reset, current amplifier mode, no failure flag and an empty log.
class I2cTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_board->Attach();
        for (int ch = 0; ch < 2; ++ch)
        {
            // The fault has to go first, as the reset and the amplifier mode below need a working
            // bus.
            b.FailBus(ch, false);
            // Earlier tests may have programmed the blank EEPROM with its defaults.
            b.Analog(ch)->Eeprom().Erase();
            i2c->ResetExpanders(static_cast<BYTE>(ch));
            // Follows the reset, which leaves all expander outputs low. The current mode then puts
            // 0x78 into U23, a value that later tests count on.
            i2c->SetAmpMode(static_cast<BYTE>(ch), I2C_AMP_CURRENT);
            dm->SetI2CFailure(ch, 0);
            // Cleared last, because the reset and the amplifier mode write to the same bus. A test
            // then finds only its own transfers in the log.
            b.Bus(ch).ClearLog();
        }
    }
    // Exp and Pot dereference what the board returns, so the channel must have an analog board and
    // the address must belong to a device of that kind.
    board::PortExpander& Exp(int ch, std::uint8_t a) { return *b.Analog(ch)->Expander(a); }
    board::DualPot& Pot(int ch, std::uint8_t a) { return *b.Analog(ch)->Pot(a); }

    board::Board& b = *g_board;
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    CDataManager* dm = CDataManager::GetInstance();
};
} // namespace

// The loop checks what the fixture's SetUp has left on both channels. SetAmpMode has by then
// written 0x20, 0x22 and 0x23, so of the outputs only 0x24 is expected to be 0 there. The second
// part resets channel 1 again to see the bare result of the reset.
TEST_F(I2cTest, ResetExpandersInitialisesTheBusAndEveryDevice)
{
    EXPECT_TRUE(b.GetI2cUnit().Enabled());
    EXPECT_TRUE(b.GetClockManager().ClockEnabled(14));
    EXPECT_TRUE(b.GetGpio().IsOutput(117));
    EXPECT_TRUE(b.GetGpio().IsOutput(118));
    EXPECT_EQ(b.GetGpio().AltFunction(117), 1);
    EXPECT_EQ(b.GetGpio().AltFunction(118), 1);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch);
        for (std::uint8_t a : {0x20, 0x22, 0x23, 0x24})
            EXPECT_EQ(Exp(ch, a).Config(), 0x00);
        EXPECT_EQ(Exp(ch, 0x21).Config(), 0x80);
        EXPECT_EQ(Exp(ch, 0x24).Output(), 0x00);
        EXPECT_EQ(Pot(ch, 0x2C).Wiper(0), 127);
        EXPECT_EQ(Pot(ch, 0x2C).Wiper(1), 127);
        EXPECT_EQ(Pot(ch, 0x2D).Wiper(0), 102);
        EXPECT_EQ(Pot(ch, 0x2D).Wiper(1), 102);
        EXPECT_EQ(i2c->GetTrimU54A(static_cast<BYTE>(ch)), 127);
        EXPECT_EQ(i2c->GetTrimU54B(static_cast<BYTE>(ch)), 127);
        EXPECT_EQ(Pot(ch, 0x2E).Wiper(1), 127);
    }
    // Right after the reset, before any mode: all outputs low.
    i2c->ResetExpanders(1);
    for (std::uint8_t a : {0x20, 0x21, 0x22, 0x23, 0x24})
        EXPECT_EQ(Exp(1, a).Output(), 0x00);
    // The OR is 0 only if each of the four shadows is 0. The reset must clear them along with the
    // devices, or a stale shadow would come back with the next write.
    EXPECT_EQ(i2c->GetU22(1) | i2c->GetU23(1) | i2c->GetU25(1) | i2c->GetU26(1), 0);
}

TEST_F(I2cTest, CurrentRangesAndTheInputOffsetTrim)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(0, FALSE);
    ASSERT_NE(amp, nullptr);
    // Ranges 0 to 2 get a different trim each, so a trim taken from the wrong range shows. Range 1
    // must give 71, while range 3 and above must give 127.
    amp->SetInputOffset(0, 0, 70);
    amp->SetInputOffset(0, 1, 71);
    amp->SetInputOffset(0, 2, 72);
    const BYTE u23[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1C, 0x3C, 0x78};
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE(r);
        b.Bus(0).ClearLog();
        i2c->SetRange(0, r);
        EXPECT_EQ(Exp(0, 0x20).Output(), u23[r]);
        EXPECT_EQ(Exp(0, 0x23).Output(), 0x06);
        // The mask 0x1E looks at bits 1 to 4 alone: 3 and 4 set, 1 and 2 clear. Bits 5 to 7 belong
        // to the filter selection and are left out.
        EXPECT_EQ(Exp(0, 0x22).Output() & 0x1E, 0x18);
        EXPECT_EQ(Pot(0, 0x2E).Wiper(0), r <= 2 ? 70 + r : 127);
        EXPECT_EQ(i2c->GetTrimU54A(0), r <= 2 ? 70 + r : 127);
        // Comparing the whole vector fixes both order and number: four expanders first, the trim
        // pot last. The log is cleared for each range, so every pass must show exactly these five
        // writes.
        EXPECT_EQ(Addresses(b.Bus(0).Log()),
                  (std::vector<std::uint8_t>{0x21, 0x20, 0x23, 0x22, 0x2E}));
    }
    // Above 7 the shadows stay and are written again.
    b.Bus(0).ClearLog();
    i2c->SetRange(0, 9);
    // 0x78 is the pattern of range 7, which the loop's last pass left in the shadow.
    EXPECT_EQ(Exp(0, 0x20).Output(), 0x78);
    EXPECT_EQ(b.Bus(0).Log().size(), 5u);
    EXPECT_EQ(i2c->GetTrimU54A(0), 127);
}

TEST_F(I2cTest, VoltageRangesKeepTheirMaskedBits)
{
    CAmplifierData::GetInstance(1, FALSE)->SetInputOffset(1, 1, 55);
    i2c->SetAmpMode(1, I2C_AMP_VOLTAGE);
    // In each entry the first mask names the bits a range keeps and the second value the bits it
    // sets; the rest are cleared. Starting from 0xFF, row 0 gives 0x1C | 0xA1 = 0xBD for U25, and
    // row 1 gives 0x1C | 0x21 = 0x3D, which loses bits 1, 6 and 7.
    const struct
    {
        BYTE u25, u26;
    } rows[6] = {
        {(0xFF & 0x1C) | 0xA1, (0xFF & 0xE1) | 0x1C}, {(0xFF & 0x1C) | 0x21, (0xFF & 0xE1) | 0x0C},
        {(0xFF & 0x1C) | 0x21, (0xFF & 0xE1) | 0x14}, {(0xFF & 0x1C) | 0x21, (0xFF & 0xE1) | 0x18},
        {(0xFF & 0x14) | 0x41, (0xFF & 0xE1) | 0x18}, {(0xFF & 0x14) | 0x01, (0xFF & 0xE1) | 0x18}};
    for (int r = 0; r < 6; ++r)
    {
        SCOPED_TRACE(r);
        // Both shadows are filled with ones before every range. Otherwise a range would start from
        // the pattern of the one before it, and bits it should keep might already be gone.
        i2c->SetU25Bits(1, 0xFF, 1);
        i2c->SetU26Bits(1, 0xFF, 1);
        i2c->SetRange(1, r);
        EXPECT_EQ(Exp(1, 0x20).Output(), 0x80);
        EXPECT_EQ(Exp(1, 0x23).Output(), rows[r].u25);
        EXPECT_EQ(Exp(1, 0x22).Output(), rows[r].u26);
        // Only range 1 was given an input offset above. The trims of the other ranges depend on
        // what the amplifier data already holds, so they are not compared.
        if (r == 1)
        {
            EXPECT_EQ(i2c->GetTrimU54A(1), 55);
        }
    }
    // Range 6 rewrites the four expanders unchanged and trims to 127.
    const BYTE u25 = i2c->GetU25(1), u26 = i2c->GetU26(1);
    b.Bus(1).ClearLog();
    i2c->SetRange(1, 6);
    EXPECT_EQ(i2c->GetU25(1), u25);
    EXPECT_EQ(i2c->GetU26(1), u26);
    EXPECT_EQ(Addresses(b.Bus(1).Log()), (std::vector<std::uint8_t>{0x21, 0x20, 0x23, 0x22, 0x2E}));
    EXPECT_EQ(i2c->GetTrimU54A(1), 127);
    EXPECT_EQ(b.Bus(0).Log().size(), 0u); // channel A's segment saw nothing
}

TEST_F(I2cTest, AmpModePatterns)
{
    // With all bits set beforehand, the ones that voltage mode clears become visible: U25 falls
    // from 0xFF to 0x11, while U26 becomes 0xF9 and loses only bits 1 and 2.
    i2c->SetU25Bits(0, 0xFF, 1);
    i2c->SetU26Bits(0, 0xFF, 1);
    i2c->SetAmpMode(0, I2C_AMP_VOLTAGE);
    EXPECT_EQ(Exp(0, 0x20).Output(), 0x80);
    EXPECT_EQ(Exp(0, 0x23).Output(), 0x11);
    EXPECT_EQ(Exp(0, 0x22).Output(), 0xF9);
    EXPECT_EQ(i2c->GetAmpMode(0), I2C_AMP_VOLTAGE);
    i2c->SetAmpMode(0, I2C_AMP_CURRENT);
    EXPECT_EQ(Exp(0, 0x20).Output(), 0x78);
    EXPECT_EQ(Exp(0, 0x23).Output(), 0x06);
    // Another mode writes the shadows unchanged and leaves only the trim to SetRange.
    b.Bus(0).ClearLog();
    i2c->SetAmpMode(0, static_cast<T_I2C_AMP_MODE>(2));
    EXPECT_EQ(Exp(0, 0x20).Output(), 0x78);
    EXPECT_EQ(Addresses(b.Bus(0).Log()), (std::vector<std::uint8_t>{0x20, 0x23, 0x22}));
    b.Bus(0).ClearLog();
    // In current mode range 1 would write five devices and apply a stored input offset. After mode
    // 2 only pot 0x2E is written, and with 127.
    i2c->SetRange(0, 1);
    EXPECT_EQ(Addresses(b.Bus(0).Log()), (std::vector<std::uint8_t>{0x2E}));
    EXPECT_EQ(i2c->GetTrimU54A(0), 127);
}

TEST_F(I2cTest, FilterSelectAndServiceBits)
{
    // Sets the five low bits so the loop can show that SetFilter replaces bits 5 to 7 and nothing
    // else. Value -1 gives (2 << 5) | 0x1F = 0x5F, value 4 gives 0xDF.
    i2c->SetU26Bits(0, 0x1F, 1);
    const struct
    {
        int value;
        // Code expected in bits 5 to 7 of U26. It does not simply follow the value: 0 maps to 1
        // and -1 to 2.
        BYTE bits;
    } cases[] = {{-1, 2}, {0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        i2c->SetFilter(0, c.value);
        EXPECT_EQ(Exp(0, 0x22).Output(), (c.bits << 5) | 0x1F);
    }
    i2c->SetFilter(0, 5); // unknown: bits stay, U26 is written anyway
    EXPECT_EQ(Exp(0, 0x22).Output(), (6 << 5) | 0x1F);

    i2c->SetU22Bits(0, 0x10, 1);
    EXPECT_EQ(Exp(0, 0x21).Output(), 0x10);
    i2c->SetU22Bits(0, 0x10, 2); // only flag 1 sets
    EXPECT_EQ(Exp(0, 0x21).Output(), 0x00);
    // The current amplifier mode from SetUp has already put 0x78 into U23. The call must add to
    // it, not replace it: 0x81 | 0x78 = 0xF9.
    i2c->SetU23Bits(0, 0x81, 1);
    EXPECT_EQ(i2c->GetU23(0), 0x81 | 0x78);
    EXPECT_EQ(Exp(0, 0x20).Output(), 0xF9);
}

TEST_F(I2cTest, AnalogOutputImpedanceAndPots)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(0, FALSE);
    for (int v = 0; v < 4; ++v)
        amp->SetOutputOffset(v, static_cast<BYTE>(10 + v));
    for (int v = 0; v < 4; ++v)
    {
        i2c->SetAnalogOutput(0, v);
        // The setting sits in bits 3 and 4, so v = 2 must read 0x10. The same call moves the
        // second wiper of pot 0x2E to the offset stored for that setting, here 12.
        EXPECT_EQ(Exp(0, 0x21).Output() & 0x18, v << 3);
        EXPECT_EQ(Pot(0, 0x2E).Wiper(1), 10 + v);
    }
    i2c->SetAnalogOutput(0, 4); // refused: no such setting
    // Setting 3 from the loop's last pass still stands: 3 << 3 = 0x18.
    EXPECT_EQ(Exp(0, 0x21).Output() & 0x18, 0x18);

    i2c->SetAnalogImpedance(0, 0);
    EXPECT_EQ(Exp(0, 0x23).Output() & 0x08, 0x08);
    i2c->SetAnalogImpedance(0, 2);
    EXPECT_EQ(Exp(0, 0x23).Output() & 0x08, 0x00);
    i2c->SetAnalogImpedance(0, 1); // U22 changes in the shadow only
    // Shadow and device differ after this call: 0x08 in the shadow, 0x18 still in the expander.
    // GetU22 alone therefore does not tell what the device drives.
    EXPECT_EQ(i2c->GetU22(0) & 0x18, 0x08);
    EXPECT_EQ(Exp(0, 0x21).Output() & 0x18, 0x18);

    // The write counts run on from test to test, so the sum is taken first. It may grow by one
    // only: the call for wiper 2 must not reach either wiper.
    const unsigned writes = Pot(1, 0x2C).Writes(0) + Pot(1, 0x2C).Writes(1);
    i2c->SetPot2C(1, 1, 33);
    i2c->SetPot2C(1, 2, 44); // no such wiper
    EXPECT_EQ(Pot(1, 0x2C).Wiper(1), 33);
    EXPECT_EQ(Pot(1, 0x2C).Writes(0) + Pot(1, 0x2C).Writes(1), writes + 1);
    // These two setters count from 1, the simulated pot from 0: Wiper1 is index 0 and Wiper2 is
    // index 1.
    i2c->SetPot2DWiper1(1, 90);
    i2c->SetPot2DWiper2(1, 91);
    EXPECT_EQ(Pot(1, 0x2D).Wiper(0), 90);
    EXPECT_EQ(Pot(1, 0x2D).Wiper(1), 91);
    EXPECT_EQ(i2c->GetPot2DWiper2(1), 91);
}

TEST_F(I2cTest, AttenuatorSwitch)
{
    b.SetAttenuator(1, true);
    EXPECT_EQ(i2c->GetAttenuatorSwitch(1), 1);
    b.SetAttenuator(1, false);
    EXPECT_EQ(i2c->GetAttenuatorSwitch(1), 0);
}

TEST_F(I2cTest, BoardEepromWritesInPagesOfEightAndReadsBack)
{
    // Twenty different bytes and no zero among them. A misplaced byte shows, and the clearing of
    // text after a nul does not come into play.
    BYTE text[20];
    for (int i = 0; i < 20; ++i)
        text[i] = static_cast<BYTE>('A' + i);
    i2c->WriteEEPROM(0, 0x51, 0, text, 20);
    // A copy, taken before the read below adds messages of its own to the bus log.
    const auto log = b.Bus(0).Log();
    ASSERT_EQ(log.size(), 3u);
    const struct
    {
        int offset;
        std::size_t bytes;
    } pages[3] = {{0, 8}, {8, 8}, {16, 4}};
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ(log[p].address, 0x51);
        // A message is a two-byte offset, high byte first, followed by the data. The 20 bytes
        // therefore travel as messages of 10, 10 and 6 bytes.
        ASSERT_EQ(log[p].bytes.size(), 2 + pages[p].bytes);
        EXPECT_EQ(log[p].bytes[0] << 8 | log[p].bytes[1], pages[p].offset);
        EXPECT_EQ(log[p].bytes[2], text[pages[p].offset]);
    }
    BYTE back[20] = {};
    i2c->ReadEEPROM(0, 0x51, 0, back, 20);
    EXPECT_EQ(std::memcmp(back, text, 20), 0);
    EXPECT_EQ(b.Analog(1)->Eeprom().Contents()[0], 0xFF); // the other board is untouched
}

TEST_F(I2cTest, EepromTextAfterANulIsZeroWithinThePage)
{
    const BYTE text[12] = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'};
    i2c->WriteEEPROM(1, 0x51, 0x100, text, 12);
    const auto mem = b.Analog(1)->Eeprom().Contents();
    // The nul at index 2 clears the rest of its page, so 'c' to 'g' at 3 to 7 are lost. The next
    // page starts at index 8 and is written as given. The final 0xFF shows that nothing was
    // written beyond the 12 bytes.
    const BYTE expect[13] = {'a', 'b', 0, 0, 0, 0, 0, 0, 'h', 'i', 'j', 'k', 0xFF};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(mem[0x100 + i], expect[i]) << i;
}

TEST_F(I2cTest, EepromOffsetAdvancesModulo65536)
{
    const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The data is cut every 8 bytes from the start offset, not at aligned addresses. The second
    // message therefore starts at 0xFFFC + 8 = 0x10004, which wraps to 0x0004.
    i2c->WriteEEPROM(0, 0x51, 0xFFFC, data, 10);
    const auto log = b.Bus(0).Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes[0] << 8 | log[0].bytes[1], 0xFFFC);
    EXPECT_EQ(log[1].bytes[0] << 8 | log[1].bytes[1], 0x0004);
}

TEST_F(I2cTest, HeadEepromNeedsPowerAndDataLine)
{
    std::vector<std::uint8_t> image(2048);
    // The XOR with the block number makes equal offsets differ between blocks: 0x040 holds 0x40,
    // but 0x240 holds 0x42. A read from the wrong block cannot pass.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    b.PlugHead(0, image);
    BYTE buf[16];
    // Zeroed so that the 0xFF expected below has to come from the read itself.
    std::memset(buf, 0, sizeof buf);
    i2c->ReadDetEEPROM(0, 0x52, 0x40, buf, 16);
    for (BYTE v : buf)
        EXPECT_EQ(v, 0xFF); // not powered: nobody answers

    const auto t0 = platform::clock::NowMs();
    i2c->SetEEPowerEnable(0, 1);
    EXPECT_GE(platform::clock::NowMs() - t0, 100u);
    i2c->SetEEDataEnable(0, 1);
    // Counted from t0, so the 350 ms include at least 100 ms already spent on switching the power.
    EXPECT_GE(platform::clock::NowMs() - t0, 350u);
    // The device address picks the 256-byte block: 0x52 is block 2, so offset 0x40 is byte 0x240
    // of the image.
    i2c->ReadDetEEPROM(0, 0x52, 0x40, buf, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buf[i], image[2 * 256 + 0x40 + i]);
    i2c->SetEEDataEnable(0, 0);
    i2c->SetEEPowerEnable(0, 0);
    // The flag is still 0 although nobody answered the first read. A silent device is not reported
    // as a bus failure.
    EXPECT_EQ(dm->GetI2CFailure(0), 0);
    b.UnplugHead(0);
}

TEST_F(I2cTest, KeypadLightsGoToBusZero)
{
    // Leaves the bus select on channel 1, so SetKeypadLEDs has to switch to bus 0 itself. The
    // empty log of bus 1 at the end confirms it.
    CFPGAInterface::GetInstance()->SelectI2CChannel(1);
    i2c->SetKeypadLEDs(0xAAAAAAAA, 200);
    const auto log = b.Bus(0).Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x67);
    EXPECT_EQ(log[0].bytes,
              (std::vector<std::uint8_t>{0x10, 0, 0, 0, 200, 0, 200, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(b.KeypadLights().Duty(0), 200);
    EXPECT_EQ(b.KeypadLights().Duty(1), 200);
    EXPECT_EQ(b.KeypadLights().Selectors(), 0xAAAAAAAAu);
    EXPECT_TRUE(b.Bus(1).Log().empty());
}

TEST_F(I2cTest, ABusFaultSetsI2CFailureOfThatChannelOnly)
{
    b.FailBus(1, true);
    const struct
    {
        const char* what;
        std::function<void()> op;
        // Whether the call raises the channel's failure flag on a faulty bus. SetFilter and the
        // two EEPROM calls do not, so a flag of 0 does not prove that they worked.
        bool reports;
    } ops[] = {
        {"WriteDevice", [&] { i2c->WriteDevice(1, 0x2D, 0x00, 5); }, true},
        {"ReadDevice",
         [&]
         {
             BYTE x = 0;
             i2c->ReadDevice(1, 0x20, &x, 1);
         },
         true},
        {"SetEEPowerEnable", [&] { i2c->SetEEPowerEnable(1, 1); }, true},
        {"SetEEDataEnable", [&] { i2c->SetEEDataEnable(1, 1); }, true},
        {"SetTrimU54A", [&] { i2c->SetTrimU54A(1, 9); }, true},
        {"SetFilter", [&] { i2c->SetFilter(1, 2); }, false},
        {"SetRange", [&] { i2c->SetRange(1, 7); }, true}, // through its trim write
        {"WriteEEPROM",
         [&]
         {
             const BYTE d[3] = {1, 2, 3};
             i2c->WriteEEPROM(1, 0x51, 0, d, 3);
         },
         false},
        {"ReadEEPROM",
         [&]
         {
             BYTE d[3];
             i2c->ReadEEPROM(1, 0x51, 0, d, 3);
         },
         false},
    };
    for (const auto& o : ops)
    {
        SCOPED_TRACE(o.what);
        // Without this, an operation that reports nothing would still show the 1 left by the one
        // before it.
        dm->SetI2CFailure(1, 0);
        o.op();
        EXPECT_EQ(dm->GetI2CFailure(1), o.reports ? 1 : 0);
        EXPECT_EQ(dm->GetI2CFailure(0), 0);
    }
    // A failed read gives 0, the same value as a switch that is off, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(i2c->GetAttenuatorSwitch(1), 0);
    // Channel A's segment still works, and so does B once mended and reset.
    EXPECT_TRUE(i2c->WriteDevice(0, 0x2D, 0x00, 6));
    EXPECT_EQ(Pot(0, 0x2D).Wiper(0), 6);
    b.FailBus(1, false);
    i2c->ResetExpanders(1);
    EXPECT_TRUE(i2c->WriteDevice(1, 0x2D, 0x00, 7));
    EXPECT_EQ(Pot(1, 0x2D).Wiper(0), 7);
}

TEST_F(I2cTest, AnAbsentBoardReadsFFWithoutAFailure)
{
    board::BoardConfig cfg;
    // With a single analog board, channel 1 has a working bus but no devices on it.
    cfg.analogBoards = 1;
    board::Board one(cfg);
    CFPGAInterface::GetInstance()->SelectI2CChannel(0); // so the new board's latch is written
    one.Attach();
    i2c->ResetExpanders(1);
    BYTE buf[4] = {0, 0, 0, 0};
    // An unanswered address still counts as a successful transfer. What gives the missing board
    // away is the FF data, not the result.
    EXPECT_TRUE(i2c->ReadDevice(1, 0x20, buf, 4));
    for (BYTE v : buf)
        EXPECT_EQ(v, 0xFF);
    i2c->ReadEEPROM(1, 0x51, 0, buf, 4);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(dm->GetI2CFailure(1), 0);
    // The local board is destroyed when the test ends, so the shared one has to take its place
    // before that.
    g_board->Attach();
}

// The bus mutex is held for the whole transaction, the FPGA's only inside it.
TEST_F(I2cTest, LockOrderIsBusThenFpga)
{
    // Channel 0 is selected first so that the transfer on channel 1 must change the bus select,
    // for which it needs the FPGA mutex.
    CFPGAInterface::GetInstance()->SelectI2CChannel(0);
    // Opening the mutexes by name gives handles to the very objects the interfaces lock. The names
    // must match theirs, or the test would hold a lock that nobody else uses.
    HANDLE fpgaLock = CreateMutex(nullptr, FALSE, L"ZE6173FPGAMutex");
    HANDLE busLock = CreateMutex(nullptr, FALSE, L"VA6174I2CMutex");
    ASSERT_NE(fpgaLock, nullptr);
    ASSERT_NE(busLock, nullptr);
    ASSERT_EQ(WaitForSingleObject(fpgaLock, INFINITE), WAIT_OBJECT_0);
    std::thread t([&] { i2c->WriteDevice(1, 0x2D, 0x80, 66); });
    // The transfer holds the bus while it waits for the bus select.
    ASSERT_TRUE(Eventually([&] { return platform::kernel::WaitingThreads(fpgaLock) == 1; }));
    // A wait of 0 ms merely asks. WAIT_TIMEOUT means another thread owns the bus mutex, here t,
    // which is still stuck on the FPGA one.
    std::thread probe(
        [&] { EXPECT_EQ(WaitForSingleObject(busLock, 0), static_cast<DWORD>(WAIT_TIMEOUT)); });
    probe.join();
    // 102 is the value from the reset, so nothing has reached the pot yet.
    EXPECT_EQ(Pot(1, 0x2D).Wiper(1), 102);
    // Must come before the join, because t cannot finish while this thread holds the mutex.
    ReleaseMutex(fpgaLock);
    t.join();
    EXPECT_EQ(Pot(1, 0x2D).Wiper(1), 66);
    CloseHandle(fpgaLock);
    CloseHandle(busLock);
}

namespace
{
// A board of its own: the PWM units keep what an earlier test programmed.
class Pwm : public ::testing::Test
{
protected:
    void SetUp() override { board.Attach(); }
    // GoogleTest destroys the fixture, and the board in it, after TearDown. The shared board is
    // attached here while the other one still exists.
    void TearDown() override { g_board->Attach(); }
    board::Board board;
};
} // namespace

TEST_F(Pwm, BrightnessDutyTable)
{
    board::Pwm& pwm = board.GetPwm(1);
    CPWMInterface* p = CPWMInterface::GetInstance();
    // The steps are uneven, so they are listed one by one. Level 7 gives the highest duty, 613 of
    // 1023, while level 8 gives 0.
    const DWORD duty[9] = {31, 61, 92, 153, 245, 368, 490, 613, 0};
    for (int level = 0; level <= 8; ++level)
    {
        SCOPED_TRACE(level);
        p->SetBrightness(level);
        EXPECT_EQ(pwm.Duty(), duty[level]);
        EXPECT_EQ(pwm.Period(), 1023u);
        EXPECT_EQ(pwm.Prescale(), 0u);
    }
    p->SetBrightness(3);
    // 9 and -1 lie just outside the levels 0 to 8 and must change nothing, so the 153 of level 3
    // stays.
    p->SetBrightness(9);
    p->SetBrightness(-1);
    EXPECT_EQ(pwm.Duty(), 153u);
    EXPECT_EQ(board.GetPwm(0).Duty(), 0u); // unit 0 is not used

    // Writing all ones shows how wide each field is: 11 bits for the duty, 7 for the prescaler and
    // 10 for the period.
    p->SetDuty(0, 0xFFFF);
    p->SetPrescale(0, 0xFFFF);
    p->SetPeriod(0, 0xFFFF);
    EXPECT_EQ(board.GetPwm(0).Duty(), 0x7FFu);
    EXPECT_EQ(board.GetPwm(0).Prescale(), 0x7Fu);
    EXPECT_EQ(board.GetPwm(0).Period(), 0x3FFu);
}

TEST_F(Pwm, TheDataMapsBrightnessSetterDrivesTheBacklight)
{
    CI2CInterface::GetInstance(); // connects the display brightness
    CDataManager::GetInstance()->SetCurrBrightness(5);
    EXPECT_EQ(board.GetPwm(1).Duty(), 368u);
    CDataManager::GetInstance()->SetCurrBrightness(8);
    EXPECT_EQ(board.GetPwm(1).Duty(), 0u);
}

TEST_F(I2cTest, EepromPortReadsTheHeadImageAcrossBlocksAndTheBoardEeprom)
{
    std::vector<std::uint8_t> image(2048);
    // As 13 is odd, i * 13 takes every byte value once within a block, and the XOR makes the
    // blocks differ. Byte 0 is 0, while byte 256 is the low byte of 3328, 0x00, XOR 1 = 0x01.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 8));
    b.PlugHead(1, image);
    b.Analog(1)->Eeprom().SetContents({':', 'x', 'y'});
    CI2CEepromPort& port = CI2CEepromPort::Instance();

    std::vector<BYTE> got(2048, 0);
    port.ReadHeadImage(1, 0, got.data(), 2048);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), image);
    BYTE part[10] = {};
    // Bytes 250 to 255 are the last six of block 0, and the other four open block 1.
    port.ReadHeadImage(1, 250, part, 10); // crosses from block 0 into block 1
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(part[i], image[250 + i]);
    // Powered off again afterwards, so the board EEPROM reads alone at 0x51.
    EXPECT_FALSE(b.Analog(1)->HeadReachable());
    BYTE text[3] = {};
    // A powered head also answers at 0x51, with block 1 of its image, so the head has to be off
    // for this read and the write below.
    port.ReadBoard(1, 0, text, 3);
    EXPECT_EQ(text[0], ':');
    EXPECT_EQ(text[2], 'y');
    const BYTE more[2] = {'p', 'q'};
    port.WriteBoard(1, 3, more, 2);
    EXPECT_EQ(b.Analog(1)->Eeprom().Contents()[4], 'q');
    EXPECT_EQ(b.Analog(1)->Head().Image(), image); // the head's part kept out of it
    EXPECT_EQ(dm->GetI2CFailure(1), 0);
    b.UnplugHead(1);
}

// A host reads a trim code (PM:CAL:U54A?) while housekeeping or a calibration sets it
// under the bus lock: each read is a code that was set, and the last one stands.
TEST_F(I2cTest, TrimShadowReadWhileAnotherThreadSetsIt)
{
    std::atomic<bool> done{false};
    std::thread setter(
        [&]
        {
            // Even passes set 100, odd ones 200. The last pass is 199, which is why 200 must stand
            // at the end.
            for (int i = 0; i < 200; ++i)
                i2c->SetTrimU54A(0, i % 2 ? 200 : 100);
            done = true;
        });
    int reads = 0, strays = 0;
    while (!done)
    {
        const BYTE v = i2c->GetTrimU54A(0);
        // 127 is the trim left by the reset in SetUp and may be read until the first write. Any
        // other value would be one that nobody set.
        strays += v != 100 && v != 200 && v != 127;
        ++reads;
    }
    setter.join();
    // Guards against a run in which the loop never read and the stray count is 0 for that reason
    // alone.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(i2c->GetTrimU54A(0), 200);
    EXPECT_EQ(Pot(0, 0x2E).Wiper(0), 200);
}
