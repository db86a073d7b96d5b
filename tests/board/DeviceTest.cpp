// Device models of the simulated board, reached through their bus or registers.
#include "board/Board.h"

#include "platform/kernel/Clock.h"
#include "platform/mmio/Mmio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
using board::AnalogBoard;
using board::I2cBus;

// One message on a bus, driven the way a bus master does it.
void WriteMsg(I2cBus& bus, std::uint8_t addr, std::vector<std::uint8_t> bytes, bool stop = true)
{
    // The acknowledge that Start returns is ignored, so a message to an address where nothing
    // answers still runs through to its end. Tests that care about the acknowledge call Start
    // themselves.
    bus.Start(addr, false);
    for (auto b : bytes)
        bus.WriteByte(b);
    // With stop false the message stays open and the Start in a following ReadMsg comes as a
    // repeated start. That is how the tests set a memory address and then read from it.
    if (stop) bus.Stop();
}

// Gives exactly n bytes whether or not a device answers, since an absent one reads as 0xFF. A
// caller that takes element 0 must ask for at least one byte.
std::vector<std::uint8_t> ReadMsg(I2cBus& bus, std::uint8_t addr, std::size_t n)
{
    bus.Start(addr, true);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(bus.ReadByte());
    bus.Stop();
    return out;
}

// The bus is declared before the board because the board is built on a reference to it. Members
// are destroyed in reverse order, so the bus also outlives the board.
class AnalogBoardTest : public ::testing::Test
{
protected:
    I2cBus bus;
    AnalogBoard analog{bus, ""};
};
} // namespace

TEST_F(AnalogBoardTest, PortExpanderRegistersAndPins)
{
    WriteMsg(bus, 0x21, {3, 0x80}); // bit 7 input, others outputs
    WriteMsg(bus, 0x21, {1, 0x09});
    // The model is reached directly here, so its registers can be checked without more bus traffic
    // that would move its register pointer.
    board::PortExpander& u22 = *analog.Expander(0x21);
    EXPECT_EQ(u22.Config(), 0x80);
    EXPECT_EQ(u22.Output(), 0x09);
    EXPECT_TRUE(u22.DrivenHigh(0));
    // Bit 1 is an output as well, but 0x09 sets only bits 0 and 3, so this pin is driven low.
    EXPECT_FALSE(u22.DrivenHigh(1));
    EXPECT_FALSE(u22.DrivenHigh(7)); // an input is not driven

    analog.SetAttenuator(true); // pulls bit 7 low
    // A message of one byte only sets the register pointer, here to the input port, and the read
    // that follows returns that register.
    WriteMsg(bus, 0x21, {0});
    EXPECT_EQ(ReadMsg(bus, 0x21, 1)[0], 0x09);
    analog.SetAttenuator(false);
    WriteMsg(bus, 0x21, {0});
    // The input port shows the driven outputs together with the level on the input pin: 0x09 from
    // the output latch plus 0x80 from bit 7, now high, gives 0x89.
    EXPECT_EQ(ReadMsg(bus, 0x21, 1)[0], 0x89);

    WriteMsg(bus, 0x21, {0, 0x00}); // the input port cannot be written
    EXPECT_EQ(u22.Output(), 0x09);
    WriteMsg(bus, 0x21, {3});
    EXPECT_EQ(ReadMsg(bus, 0x21, 1)[0], 0x80);
}

TEST_F(AnalogBoardTest, PotentiometerInstructionSelectsTheWiper)
{
    board::DualPot& pot = *analog.Pot(0x2E);
    EXPECT_EQ(pot.Wiper(0), 0x80);
    // The first byte is the instruction and the second the position. Its top bit picks the wiper:
    // 0x00 sets wiper 0 to 17, and 0x80 in the next message sets wiper 1 to 200.
    WriteMsg(bus, 0x2E, {0x00, 17});
    WriteMsg(bus, 0x2E, {0x80, 200});
    EXPECT_EQ(pot.Wiper(0), 17);
    EXPECT_EQ(pot.Wiper(1), 200);
    // A read carries no instruction, so it returns the wiper that the last write addressed, wiper
    // 1 with 200, and not wiper 0 with 17.
    EXPECT_EQ(ReadMsg(bus, 0x2E, 1)[0], 200);
    EXPECT_EQ(analog.Pot(0x2D)->Wiper(0), 0x80); // the others are untouched
}

TEST_F(AnalogBoardTest, BoardEepromSixteenBitAddressPagesAndWrap)
{
    // The first two bytes are the memory address, high byte first, so the letters land at 0x0100
    // to 0x0102. The fourth byte read back below was not written and still has the erased value
    // 0xFF.
    WriteMsg(bus, 0x51, {0x01, 0x00, 'a', 'b', 'c'});
    WriteMsg(bus, 0x51, {0x01, 0x00}, false);
    EXPECT_EQ(ReadMsg(bus, 0x51, 4), (std::vector<std::uint8_t>{'a', 'b', 'c', 0xFF}));

    // A write past a 32-byte page wraps to the page's start.
    std::vector<std::uint8_t> msg{0x00, 0x1E, 1, 2, 3};
    // The address is 0x001E, two bytes before the end of the first page. 1 and 2 fill 0x1E and
    // 0x1F, then 3 goes to 0x00 and not to 0x20.
    WriteMsg(bus, 0x51, msg);
    auto mem = analog.Eeprom().Contents();
    EXPECT_EQ(mem[0x1E], 1);
    EXPECT_EQ(mem[0x1F], 2);
    EXPECT_EQ(mem[0x00], 3);
    EXPECT_EQ(mem[0x20], 0xFF);

    // A sequential read wraps at the end of the 8 KiB.
    WriteMsg(bus, 0x51, {0x1F, 0xFF}, false);
    // Reading starts at 0x1FFF, the last byte of 8192, and goes on at 0x0000. The 3 found there
    // was left by the page wrap above, so this step depends on the one before it.
    auto r = ReadMsg(bus, 0x51, 2);
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_EQ(r[1], 3);
}

// The back doors of a bad part: a write-protect that drops writes it acknowledges, reads
// disturbed one message at a time; every write message with data is counted.
TEST_F(AnalogBoardTest, BoardEepromWriteProtectAndDisturbedReads)
{
    board::BoardEeprom& ee = analog.Eeprom();
    WriteMsg(bus, 0x51, {0x00, 0x00, 'a'});
    ee.SetWriteProtect(true);
    WriteMsg(bus, 0x51, {0x00, 0x00, 'b'});
    WriteMsg(bus, 0x51, {0x00, 0x00}, false); // address only: no write message
    EXPECT_EQ(ee.Contents()[0], 'a');
    // The messages with 'a' and 'b' both count, though 'b' was dropped. A write cycle is counted
    // only for data that reached the memory, so 'a' alone gives one.
    EXPECT_EQ(ee.WriteMessages(), 2u);
    EXPECT_EQ(ee.WriteCycles(), 1u);
    ee.SetWriteProtect(false);

    // Each entry serves one whole read message, in order: both bytes of the first read are 0x00,
    // both of the second 0x11. The third read finds the list used up and sees the real memory,
    // where the blocked 'b' left no trace.
    ee.DisturbReads({0x00, 0x11});
    WriteMsg(bus, 0x51, {0x00, 0x00}, false);
    EXPECT_EQ(ReadMsg(bus, 0x51, 2), (std::vector<std::uint8_t>{0x00, 0x00}));
    WriteMsg(bus, 0x51, {0x00, 0x00}, false);
    EXPECT_EQ(ReadMsg(bus, 0x51, 2), (std::vector<std::uint8_t>{0x11, 0x11}));
    WriteMsg(bus, 0x51, {0x00, 0x00}, false);
    EXPECT_EQ(ReadMsg(bus, 0x51, 2), (std::vector<std::uint8_t>{'a', 0xFF}));
}

TEST(BoardEeprom, KeptInItsFile)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory. Removing the directory first clears what an earlier run with the same id may have
    // left.
    const auto dir =
        std::filesystem::temp_directory_path() / ("h-board-eeprom-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "board" / "analog0.eeprom").string();
    {
        // The inner scope destroys the board before the file is looked at, and the second scope
        // builds a new one from the same path. Nothing but the file can carry the 'Z' across.
        I2cBus bus;
        AnalogBoard a(bus, path);
        WriteMsg(bus, 0x51, {0x00, 0x10, 'Z'});
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    // The file holds the whole memory even though one byte was written. The directories above it
    // did not exist before, so the model has to create them too.
    EXPECT_EQ(std::filesystem::file_size(path), board::BoardEeprom::kSize);
    {
        I2cBus bus;
        AnalogBoard a(bus, path);
        EXPECT_EQ(a.Eeprom().Contents()[0x10], 'Z');
        EXPECT_EQ(a.Eeprom().Contents()[0x11], 0xFF);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(AnalogBoardTest, HeadEepromAnswersOnlyWhilePoweredAndConnected)
{
    std::vector<std::uint8_t> image(2048);
    // The i / 256 term makes the blocks differ. Since 256 * 7 is a multiple of 256, i * 7 alone
    // would repeat in each block: offset 0x10 holds 112 in block 0 and 115 in block 3, so a read
    // from the wrong block is noticed.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    analog.PlugHead(image);
    // The 2048 bytes are eight blocks of 256. The low bits of the bus address choose the block and
    // a single byte gives the offset within it, unlike the board EEPROM with its two address
    // bytes.
    auto readBlock = [&](int k, std::uint8_t off, std::size_t n)
    {
        WriteMsg(bus, static_cast<std::uint8_t>(0x50 + k), {off}, false);
        return ReadMsg(bus, static_cast<std::uint8_t>(0x50 + k), n);
    };
    // Bit 0 must be an output on both expanders before the cases below can drive it. Without this
    // configuration the values written to the output registers would not reach the pins.
    WriteMsg(bus, 0x21, {3, 0x80});
    WriteMsg(bus, 0x22, {3, 0x00});

    // The head answers only when bit 0 is high on both expanders. Either one alone leaves the read
    // at 0xFF, the value of a bus that nothing drives.
    const struct
    {
        std::uint8_t u22, u26;
        bool answers;
    } cases[] = {{0x00, 0x00, false}, {0x01, 0x00, false}, {0x00, 0x01, false}, {0x01, 0x01, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.u22) << "," << int(c.u26));
        WriteMsg(bus, 0x21, {1, c.u22});
        WriteMsg(bus, 0x22, {1, c.u26});
        auto got = readBlock(3, 0x10, 2);
        if (c.answers)
            EXPECT_EQ(got,
                      (std::vector<std::uint8_t>{image[3 * 256 + 0x10], image[3 * 256 + 0x11]}));
        else
            EXPECT_EQ(got, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    }
    // The block offset wraps within its 256 bytes.
    EXPECT_EQ(readBlock(7, 0xFF, 2), (std::vector<std::uint8_t>{image[2047], image[7 * 256]}));

    analog.UnplugHead();
    // The last case left both expander outputs high, so the 0xFF here comes from the missing head
    // and not from a line that was switched off.
    EXPECT_EQ(readBlock(0, 0, 1)[0], 0xFF);
}

// Reads are counted per block; a byte can be made to read back flipped a number of times.
TEST_F(AnalogBoardTest, HeadEepromCountsBlockReadsAndCorruptsOnRequest)
{
    analog.PlugHead(std::vector<std::uint8_t>(2048, 0x3C));
    WriteMsg(bus, 0x21, {3, 0x80});
    WriteMsg(bus, 0x22, {3, 0x00});
    WriteMsg(bus, 0x21, {1, 0x01});
    WriteMsg(bus, 0x22, {1, 0x01});
    board::HeadEeprom& head = analog.Head();
    // The position counts through the whole image, 4 * 256 + 2 = 1026, which is offset 2 of block
    // 4. One read is disturbed: 0x3C comes back with all bits flipped as 0xC3, and the next read
    // is right again.
    head.CorruptReads(4 * 256 + 2, 1);
    auto readBlock4 = [&]
    {
        WriteMsg(bus, 0x54, {0x00}, false);
        return ReadMsg(bus, 0x54, 4);
    };
    EXPECT_EQ(readBlock4(), (std::vector<std::uint8_t>{0x3C, 0x3C, 0xC3, 0x3C}));
    EXPECT_EQ(readBlock4(), (std::vector<std::uint8_t>{0x3C, 0x3C, 0x3C, 0x3C}));
    // A block read is counted once per message, not per byte: two messages of four bytes give 2,
    // and the corrupted one counts as well.
    EXPECT_EQ(head.BlockReads(4), 2u);
    EXPECT_EQ(head.BlockReads(0), 0u);
}

// The head's change count moves on a load and on a completed bus write, never on a read
// or on an address-only write, so a reader that copies only after a change misses none.
TEST_F(AnalogBoardTest, HeadEepromCountsTheChangesOfItsImage)
{
    board::HeadEeprom& head = analog.Head();
    // The count is compared with its value at the start, so the test does not depend on what
    // building the board adds to it.
    const std::uint64_t start = head.Changes();
    analog.PlugHead(std::vector<std::uint8_t>(2048, 0x11));
    EXPECT_EQ(head.Changes(), start + 1);
    WriteMsg(bus, 0x21, {3, 0x80});
    WriteMsg(bus, 0x22, {3, 0x00});
    WriteMsg(bus, 0x21, {1, 0x01});
    WriteMsg(bus, 0x22, {1, 0x01});

    WriteMsg(bus, 0x52, {0x20}, false); // offset only
    ReadMsg(bus, 0x52, 4);
    EXPECT_EQ(head.Changes(), start + 1) << "reads change nothing";
    // Both data bytes travel in one message and move the count by one, not by two.
    WriteMsg(bus, 0x52, {0x20, 0xAB, 0xCD}); // two bytes written at 2*256 + 0x20
    EXPECT_EQ(head.Changes(), start + 2);
    const std::vector<std::uint8_t> image = head.Image();
    EXPECT_EQ(image[2 * 256 + 0x20], 0xAB);
    EXPECT_EQ(image[2 * 256 + 0x21], 0xCD);
}

// The board's own EEPROM and block 1 of the head share address 0x51. Their fill values differ, and
// if both answered the bus would give 0x3C & 0x0F = 0x0C, which no case expects.
TEST_F(AnalogBoardTest, TheDataLineHandsAddress51ToTheHead)
{
    analog.PlugHead(std::vector<std::uint8_t>(2048, 0x0F));
    analog.Eeprom().SetContents({0x3C});
    WriteMsg(bus, 0x21, {3, 0x80});
    WriteMsg(bus, 0x22, {3, 0x00});
    auto read51 = [&]
    {
        WriteMsg(bus, 0x51, {0x00, 0x00}, false);
        return ReadMsg(bus, 0x51, 1)[0];
    };
    // Bit 0 of the second expander moves the data line from the board EEPROM to the head, and bit
    // 0 of the first powers the head. With the line moved but the power off, nothing answers and
    // the read gives 0xFF.
    const struct
    {
        std::uint8_t u22, u26, got;
    } cases[] = {{0, 0, 0x3C}, {1, 0, 0x3C}, {1, 1, 0x0F}, {0, 1, 0xFF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.u22) << "," << int(c.u26));
        WriteMsg(bus, 0x21, {1, c.u22});
        WriteMsg(bus, 0x22, {1, c.u26});
        EXPECT_EQ(read51(), c.got);
    }
}

// Open-drain lines: two parts answering one read give the AND of their bytes.
TEST(I2cBus, TwoAnswersGiveTheirAnd)
{
    board::DualPot a, b;
    I2cBus bus;
    bus.Attach(0x2C, &a);
    bus.Attach(0x2C, &b);
    WriteMsg(bus, 0x2C, {0x00, 0xF0});
    // The bus write above reached both parts, so they hold the same value. Writing to b directly,
    // past the bus, changes only b to 0x3C, and the shared read then gives 0xF0 & 0x3C = 0x30.
    b.Start(false);
    b.WriteByte(0x00);
    b.WriteByte(0x3C);
    EXPECT_EQ(ReadMsg(bus, 0x2C, 1)[0], 0xF0 & 0x3C);
}

TEST(I2cBus, AbsentDeviceReadsFFAndIsNotAcknowledged)
{
    I2cBus bus;
    EXPECT_FALSE(bus.Start(0x40, true));
    EXPECT_EQ(bus.ReadByte(), 0xFF);
    bus.Stop();
    // A message that nobody acknowledged is logged too, with its flag clear, so a test can see
    // that it was tried.
    ASSERT_EQ(bus.Log().size(), 1u);
    EXPECT_FALSE(bus.Log()[0].acked);
}

TEST(KeypadLightDriver, ControlByteAutoIncrements)
{
    board::KeypadLightDriver d;
    I2cBus bus;
    bus.Attach(0x67, &d);
    // The control byte 0x10 starts at register 0 and steps on after each byte. So 99 lands in
    // register 3 and 98 in register 5, the two duties, and the last four bytes fill registers 6 to
    // 9, lowest byte first in Selectors().
    WriteMsg(bus, 0x67, {0x10, 0, 0, 0, 99, 0, 98, 0xAA, 0xBB, 0xCC, 0xDD});
    EXPECT_EQ(d.Duty(0), 99);
    EXPECT_EQ(d.Duty(1), 98);
    EXPECT_EQ(d.Selectors(), 0xDDCCBBAAu);
    // Without auto-increment every byte goes to the one register.
    WriteMsg(bus, 0x67, {0x03, 5, 6});
    // Both bytes went to register 3 and the second replaced the first. Register 4 still has its 0,
    // which shows that the register number did not step on.
    EXPECT_EQ(d.Duty(0), 6);
    EXPECT_EQ(d.Register(4), 0);
}

// ---- Register-level devices through platform/mmio

namespace
{
constexpr std::uint32_t kUncachedPeriph = 0xA4500000; // virtual of physical 0x40000000
// Turns a physical address into the virtual one the register macros take, for three windows whose
// upper bounds are exclusive. For example 0x09000000 becomes 0xA7500000. An address outside them
// gives 0, so a new device range has to be added here first.
std::uint32_t Va(std::uint32_t phys)
{
    if (phys >= 0x40000000 && phys < 0x42000000) return kUncachedPeriph + (phys - 0x40000000);
    if (phys >= 0x08000000 && phys < 0x0A000000) return 0xA6500000 + (phys - 0x08000000);
    if (phys >= 0x04000000 && phys < 0x04100000) return 0xA8500000 + (phys - 0x04000000);
    return 0;
}

class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulated clock is set before the board is attached, so elapsed times in the tests
        // are exact and do not depend on the speed of the machine.
        platform::clock::SetSimulated(true);
        b.Attach();
    }
    void TearDown() override { b.Detach(); }
    board::Board b;
};

constexpr std::uint32_t kI2c = 0x40300000;
constexpr std::uint32_t kEnable = board::I2cUnit::kUnitEnable | board::I2cUnit::kSclEnable;

// A master message through the unit's registers; false when a byte never completes.
bool UnitWrite(std::uint8_t addr, std::vector<std::uint8_t> bytes)
{
    // The address goes in the upper seven bits of the data register, and the clear low bit makes
    // it a write. The 0x1 in the control word below belongs to this address byte alone.
    WRITE_REGISTER_ULONG(Va(kI2c + 0x08), addr << 1u);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable | 0x1 | 0x8);
    if (!(READ_REGISTER_ULONG(Va(kI2c + 0x18)) & board::I2cUnit::kTransmitEmpty)) return false;
    // Writing the flag back clears it. Without that, the check after the next byte would see the
    // flag of this one and report success even on a dead bus.
    WRITE_REGISTER_ULONG(Va(kI2c + 0x18), board::I2cUnit::kTransmitEmpty);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        WRITE_REGISTER_ULONG(Va(kI2c + 0x08), bytes[i]);
        // The last byte carries 0x2, which ends the message. With an empty list it would never be
        // sent and the message would stay open, so callers pass at least one byte.
        WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable | 0x8 | (i + 1 == bytes.size() ? 0x2 : 0));
        if (!(READ_REGISTER_ULONG(Va(kI2c + 0x18)) & board::I2cUnit::kTransmitEmpty)) return false;
        WRITE_REGISTER_ULONG(Va(kI2c + 0x18), board::I2cUnit::kTransmitEmpty);
    }
    return true;
}
} // namespace

TEST_F(BoardTest, FpgaStatusFollowsHeadsAndVersion)
{
    board::BoardConfig cfg;
    cfg.fpgaVersion = 0x2B; // revision 5
    cfg.channels[1].head = board::json::Value::MakeObject({});
    board::Board withHead(cfg);
    // This board takes the place of the fixture's board, which SetUp attached, so the register
    // reads below see the configuration made here.
    withHead.Attach();
    const DWORD s = READ_REGISTER_ULONG(0xA6D00000);
    EXPECT_EQ(s & 1u, 1u);        // no head on A
    EXPECT_EQ((s >> 7) & 1u, 0u); // head on B
    // The version fills six bits from bit 17, and its upper three are the revision: 0x2B >> 3 = 5,
    // which is why the same word shifted by 20 gives 5. Bits 0 and 7 are set when a head is
    // missing, not when it is there.
    EXPECT_EQ((s >> 17) & 0x3Fu, 0x2Bu);
    EXPECT_EQ((s >> 20) & 0x7u, 5u);
    withHead.UnplugHead(1);
    EXPECT_EQ((READ_REGISTER_ULONG(0xA6D00000) >> 7) & 1u, 1u);
    withHead.PlugHead(0, {});
    EXPECT_EQ(READ_REGISTER_ULONG(0xA6D00000) & 1u, 0u);
    withHead.Detach();
}

TEST_F(BoardTest, ControlRegisterIsAWriteOnlyLatch)
{
    WRITE_REGISTER_ULONG(Va(0x09000000), 0x80000031u);
    EXPECT_EQ(b.GetFpga().Control(), 0x80000031u);
    EXPECT_EQ(b.GetFpga().I2cBusSelect(), 1u);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(0x09000000)), 0u);
    // The registers of channel B lie 0x01000000 above those of channel A, so two different values
    // show that the channels do not share a latch.
    WRITE_REGISTER_ULONG(Va(0x08A00000), 17);
    WRITE_REGISTER_ULONG(Va(0x09A00000), 3);
    EXPECT_EQ(b.GetFpga().Holdoff(0), 17u);
    EXPECT_EQ(b.GetFpga().Holdoff(1), 3u);
    b.GetFpga().SetPeriodCount(1, 20000);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(0x09800000)), 20000u);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(0x09200000)), 0u);
}

TEST_F(BoardTest, BeeperLedAndBacklightBits)
{
    WRITE_REGISTER_ULONG(Va(0x04000000), 2);
    EXPECT_TRUE(b.GetFpga().LedOn());
    EXPECT_FALSE(b.GetFpga().BeeperOn());
    WRITE_REGISTER_ULONG(Va(0x04000000), 3);
    // The beep lasts from the write that sets bit 0 to the write that clears it. The clock moves
    // 40 ms between them, and bit 1, the LED, stays on throughout.
    platform::clock::Advance(40);
    WRITE_REGISTER_ULONG(Va(0x04000000), 2);
    EXPECT_EQ(b.GetFpga().BeepsStarted(), 1u);
    EXPECT_EQ(b.GetFpga().LastBeepMs(), 40u);
    // 5 and 1 differ only in bit 2, so that bit alone carries the backlight power.
    WRITE_REGISTER_ULONG(Va(0x04000008), 5);
    EXPECT_TRUE(b.GetFpga().BacklightPowered());
    WRITE_REGISTER_ULONG(Va(0x04000008), 1);
    EXPECT_FALSE(b.GetFpga().BacklightPowered());
}

TEST_F(BoardTest, OsTimerRunsAt3250CountsPerMillisecond)
{
    const std::uint32_t c0 = b.GetOsTimer().Count();
    platform::clock::Advance(2);
    EXPECT_EQ(b.GetOsTimer().Count() - c0, 6500u);
    // A read through the bus costs time under the simulated clock, so busy waits end.
    const std::uint32_t r0 = READ_REGISTER_ULONG(Va(0x40A00010));
    std::uint32_t r = r0;
    int reads = 0;
    // The unsigned difference stays right if the counter wraps. The limit on the number of reads
    // turns a clock that stands still into a failed check and not into an endless loop.
    while (r - r0 < 3250 && reads < 100000)
    {
        r = READ_REGISTER_ULONG(Va(0x40A00010));
        ++reads;
    }
    EXPECT_GE(r - r0, 3250u);
    // Writing the count sets it.
    WRITE_REGISTER_ULONG(Va(0x40A00010), 0xFFFFFF00u);
    // The count may have run on a little since the write, so it is not compared for equality.
    // There are 256 counts left before it would wrap to zero and fail this check.
    EXPECT_GE(b.GetOsTimer().Count(), 0xFFFFFF00u);
}

TEST_F(BoardTest, PwmRegistersAreMasked)
{
    WRITE_REGISTER_ULONG(0xA5100000, 0xFFFF);
    WRITE_REGISTER_ULONG(0xA5100004, 0xFFFF);
    WRITE_REGISTER_ULONG(0xA5100008, 0xFFFF);
    EXPECT_EQ(b.GetPwm(1).Prescale(), 0x7Fu);
    EXPECT_EQ(b.GetPwm(1).Duty(), 0x7FFu);
    EXPECT_EQ(b.GetPwm(1).Period(), 0x3FFu);
    EXPECT_EQ(b.GetPwm(0).Duty(), 0u);
    WRITE_REGISTER_ULONG(0xA5100004, 512);
    WRITE_REGISTER_ULONG(0xA5100008, 1023);
    // The period register holds one less than the length of the period, so the duty cycle is 512 /
    // (1023 + 1) = 0.5.
    EXPECT_DOUBLE_EQ(b.GetPwm(1).DutyCycle(), 0.5);
}

TEST_F(BoardTest, GpioClockAndInterruptMaskKeepTheirRegisters)
{
    // This register covers the pins from 96, so bits 21 and 22 are pins 117 and 118. The next one
    // has two bits per pin from 112: pin 117 is at bit 10 and pin 118 at bit 12, each given
    // function 1.
    WRITE_REGISTER_ULONG(Va(0x40E0010C), (1u << 21) | (1u << 22));
    WRITE_REGISTER_ULONG(Va(0x40E00070), (1u << 10) | (1u << 12));
    EXPECT_TRUE(b.GetGpio().IsOutput(117));
    EXPECT_TRUE(b.GetGpio().IsOutput(118));
    EXPECT_FALSE(b.GetGpio().IsOutput(116));
    EXPECT_EQ(b.GetGpio().AltFunction(117), 1);
    EXPECT_EQ(b.GetGpio().AltFunction(118), 1);
    WRITE_REGISTER_ULONG(Va(0x41300004), 1u << 14);
    EXPECT_TRUE(b.GetClockManager().ClockEnabled(14));
    WRITE_REGISTER_ULONG(Va(0x40D00004), 0x1234);
    EXPECT_EQ(b.GetInterruptController().Mask(), 0x1234u);
    // A byte written at offset 1 of the register replaces bits 8 to 15 only: 0x1234 becomes 0xAB34
    // and the low byte 0x34 stays.
    WRITE_REGISTER_UCHAR(Va(0x40D00005), 0xAB); // byte lanes
    EXPECT_EQ(b.GetInterruptController().Mask(), 0xAB34u);
    EXPECT_EQ(READ_REGISTER_USHORT(Va(0x40D00004)), 0xAB34u);
}

TEST_F(BoardTest, I2cUnitMovesBytesOnlyWhenEnabledAndTheBusIsWhole)
{
    // Unit not enabled: nothing completes.
    WRITE_REGISTER_ULONG(Va(kI2c + 0x08), 0x2E << 1);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), 0x1 | 0x8);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(kI2c + 0x18)) & board::I2cUnit::kTransmitEmpty, 0u);
    EXPECT_TRUE(b.Bus(0).Log().empty());
    ASSERT_TRUE(UnitWrite(0x2E, {0x00, 42}));
    // Both analog boards carry a part at 0x2E. Only the one on the selected segment moves, and the
    // other keeps its starting value 0x80.
    EXPECT_EQ(b.Analog(0)->Pot(0x2E)->Wiper(0), 42);
    EXPECT_EQ(b.Analog(1)->Pot(0x2E)->Wiper(0), 0x80);

    // Bus select in the FPGA's control latch picks channel B's segment.
    WRITE_REGISTER_ULONG(Va(0x09000000), 1);
    ASSERT_TRUE(UnitWrite(0x2E, {0x80, 7}));
    EXPECT_EQ(b.Analog(1)->Pot(0x2E)->Wiper(1), 7);

    b.FailBus(1, true);
    // The address byte already fails to complete, so UnitWrite gives up before any data is sent
    // and the wiper keeps the 7.
    EXPECT_FALSE(UnitWrite(0x2E, {0x80, 9}));
    EXPECT_EQ(b.Analog(1)->Pot(0x2E)->Wiper(1), 7);
    // The unit is reset after a hang; the mended bus works again.
    b.FailBus(1, false);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), board::I2cUnit::kUnitReset);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), 0);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable);
    ASSERT_TRUE(UnitWrite(0x2E, {0x80, 9}));
    EXPECT_EQ(b.Analog(1)->Pot(0x2E)->Wiper(1), 9);
    // The other segment was never affected.
    WRITE_REGISTER_ULONG(Va(0x09000000), 0);
    b.FailBus(1, true);
    EXPECT_TRUE(UnitWrite(0x2E, {0x80, 1}));
}

TEST_F(BoardTest, I2cUnitReadSetsReceiveFull)
{
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable);
    // Besides storing 0x5A, this write leaves the part pointing at wiper 1, which is the one the
    // read below returns.
    ASSERT_TRUE(UnitWrite(0x2C, {0x80, 0x5A}));
    WRITE_REGISTER_ULONG(Va(kI2c + 0x08), (0x2C << 1) | 1);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable | 0x1 | 0x8);
    const DWORD afterStart = READ_REGISTER_ULONG(Va(kI2c + 0x18));
    EXPECT_TRUE(afterStart & board::I2cUnit::kTransmitEmpty);
    EXPECT_TRUE(afterStart & board::I2cUnit::kUnitBusy);
    // Clears all flags of the address byte, so that what is read after the next transfer can only
    // come from the data byte. The unit was still busy there because the message had not been
    // ended.
    WRITE_REGISTER_ULONG(Va(kI2c + 0x18), 0xFFFFFFFF);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x10), kEnable | 0x8 | 0x4 | 0x2);
    const DWORD st = READ_REGISTER_ULONG(Va(kI2c + 0x18));
    EXPECT_TRUE(st & board::I2cUnit::kReceiveFull);
    EXPECT_FALSE(st & board::I2cUnit::kUnitBusy);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(kI2c + 0x08)), 0x5Au);
    WRITE_REGISTER_ULONG(Va(kI2c + 0x18), board::I2cUnit::kReceiveFull);
    EXPECT_EQ(READ_REGISTER_ULONG(Va(kI2c + 0x18)) & board::I2cUnit::kReceiveFull, 0u);
}

TEST_F(BoardTest, AcquisitionPagesMapIntoTheProgram)
{
    auto* p = static_cast<volatile std::uint32_t*>(MmMapIoSpace(0xA1FFD000, 4096, FALSE));
    ASSERT_NE(p, nullptr);
    // The pages are 4096 bytes each from 0xA1FFC000, so page 1 starts at 0xA1FFD000. Element 250
    // is 1000 bytes in, and the mapped pointer and the register read must both see the same
    // memory.
    b.GetAcquisitionPages().Page(1)[250] = 77;
    EXPECT_EQ(p[250], 77u);
    EXPECT_EQ(READ_REGISTER_ULONG(0xA1FFD000 + 250 * 4), 77u); // uncached SDRAM alias
    // A mapping must fit in the four pages as a whole. 4097 bytes from the last page run one byte
    // past the end and are refused, while 16384 bytes from the first page fit exactly.
    EXPECT_EQ(MmMapIoSpace(0xA1FFF000, 4097, FALSE), nullptr);
    EXPECT_EQ(MmMapIoSpace(0xA0000000, 16, FALSE), nullptr);
    EXPECT_NE(MmMapIoSpace(0xA1FFC000, 16384, FALSE), nullptr);
}

TEST_F(BoardTest, OnlyFittedBoardsAnswer)
{
    board::BoardConfig cfg;
    cfg.analogBoards = 1;
    board::Board one(cfg);
    EXPECT_NE(one.Analog(0), nullptr);
    EXPECT_EQ(one.Analog(1), nullptr);
    EXPECT_FALSE(one.Bus(1).Start(0x20, false));
    one.Bus(1).Stop();
    EXPECT_TRUE(one.Bus(0).Start(0x67, false)); // key light driver on bus 0 only
    one.Bus(0).Stop();
    EXPECT_FALSE(b.Bus(1).Start(0x67, false));
    b.Bus(1).Stop();
}

TEST_F(BoardTest, UnmappedAddressesAreHarmless)
{
    EXPECT_EQ(READ_REGISTER_ULONG(0x12345678), 0u);
    WRITE_REGISTER_ULONG(0x12345678, 1);
    EXPECT_EQ(READ_REGISTER_ULONG(0xA8600000), 0xFFFFFFFFu); // erased flash, no model yet
}

TEST(BoardAttach, WithoutABoardReadsAreZero)
{
    platform::mmio::Attach(nullptr);
    EXPECT_EQ(READ_REGISTER_ULONG(0xA6D00000), 0u);
    EXPECT_EQ(MmMapIoSpace(0xA1FFC000, 16, FALSE), nullptr);
    {
        board::Board b;
        b.Attach();
        EXPECT_EQ(platform::mmio::Attached(), &b);
    }
    EXPECT_EQ(platform::mmio::Attached(), nullptr); // a destroyed board unplugs itself
}

// A register whose read holds until the test lets it go.
class HeldRegister : public platform::mmio::Hardware
{
public:
    DWORD Read(DWORD, unsigned) override
    {
        // Raised before the wait, so the test knows that the read is inside the hardware and not
        // just about to start. The 7 returned later differs from the 0 read with nothing attached.
        entered = true;
        while (!letGo)
            std::this_thread::yield();
        return 7;
    }
    void Write(DWORD, DWORD, unsigned) override {}
    void* Map(DWORD, DWORD, bool) override { return nullptr; }
    std::atomic<bool> entered{false}, letGo{false};
};

TEST(BoardAttach, UnpluggingWaitsForTheAccessInProgress)
{
    HeldRegister regs;
    platform::mmio::Attach(&regs);
    DWORD read = 0;
    std::thread reader([&] { read = READ_REGISTER_ULONG(0x1000); });
    // Without this wait the unplugging could come first, and the read would return 0 without ever
    // being in progress.
    while (!regs.entered)
        std::this_thread::yield();
    std::atomic<bool> returned{false};
    std::thread unplug(
        [&]
        {
            platform::mmio::Attach(nullptr);
            returned = true;
        });
    // Unplugged for new accesses at once, while the one in progress still runs; a thread
    // that makes its first access now is not held up either.
    while (platform::mmio::Attached() != nullptr)
        std::this_thread::yield();
    // Starts at 1 so that the 0 expected below must come from the read itself.
    DWORD fresh = 1;
    std::thread([&] { fresh = READ_REGISTER_ULONG(0x1000); }).join();
    EXPECT_EQ(fresh, 0u);
    // Attach must not return while the read runs: give a wrong one the time to.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_FALSE(returned);
    // The order matters: the held read has to be let go before either join, or the reader would
    // spin for ever and the unplugging thread would wait for it.
    regs.letGo = true;
    reader.join();
    unplug.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(read, 7u);
}

TEST(BoardAttach, AccessesOfEndedThreadsDoNotHoldUpAttach)
{
    HeldRegister regs;
    // Let go in advance, so the reads return at once. Twelve threads in three rounds each make an
    // access and end. If one of them still counted as busy, the Attach at the end would hang.
    regs.letGo = true;
    platform::mmio::Attach(&regs);
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k)
            threads.emplace_back([] { EXPECT_EQ(READ_REGISTER_ULONG(0x1000), 7u); });
        for (auto& t : threads)
            t.join();
    }
    platform::mmio::Attach(nullptr);
    EXPECT_EQ(READ_REGISTER_ULONG(0x1000), 0u);
}

// Reads a register when its thread ends, after the thread's other per-thread state.
struct ReadAtThreadEnd
{
    std::atomic<DWORD>* into = nullptr;
    // A null pointer means that the thread never asked for a late read, and then the destructor
    // does nothing. The target has to outlive the thread, which the join in the test ensures.
    ~ReadAtThreadEnd()
    {
        if (into) *into = READ_REGISTER_ULONG(0x1000);
    }
};

TEST(BoardAttach, AnAccessAtThreadEndIsServedAndWaitedFor)
{
    HeldRegister regs;
    regs.letGo = true;
    platform::mmio::Attach(&regs);
    std::atomic<DWORD> late{0};
    std::thread(
        [&]
        {
            // Made before the thread's first access, so it ends after what that made.
            thread_local ReadAtThreadEnd atEnd;
            atEnd.into = &late;
            EXPECT_EQ(READ_REGISTER_ULONG(0x1000), 7u);
        })
        .join();
    // A 7 shows that the read made during the thread's end still reached the hardware. A refused
    // one would have left 0.
    EXPECT_EQ(late.load(), 7u);
    // The slots of ended threads hold nothing up.
    platform::mmio::Attach(nullptr);
    EXPECT_EQ(READ_REGISTER_ULONG(0x1000), 0u);
}
