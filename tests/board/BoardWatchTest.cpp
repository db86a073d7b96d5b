// The board follows its board.json: each change of the file is applied at the next look,
// the program's looks at the head-sense bits are made by the test.
#include "board/BoardWatch.h"

#include "board/HeadConfig.h"
#include "platform/kernel/Debug.h"
#include "platform/text/CString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace board;

namespace
{
// The starting bench, used as the file, as the acquisition's configuration and as the text a watch
// is told about. Messages call the first channel A and the second B. Tests that change one key
// repeat the others, because a key left out returns to its default.
const char* kStart = R"({"channels": [
  {"head": {"family": 1}, "light": {"power": 0.001, "wavelength": 633}},
  {"head": {"family": 2}, "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})";

// Builds a board with both heads plugged, its acquisition and a watch on a file in a temporary
// folder. A test rewrites the file, calls Poll() itself and then checks the board and the captured
// debug lines, so no result depends on when a look happens.
class BoardWatchTest : public ::testing::Test
{
protected:
    BoardWatchTest()
    {
        path = (dir / "board.json").string();
        // The file has to exist before LoadBoardConfig reads it, and the heads are plugged before
        // the watch is made, so the watch starts from a bench that already agrees with the file.
        Write(kStart);
        board = std::make_unique<Board>(LoadBoardConfig(path));
        // The head is dereferenced unchecked, so kStart must describe one for both channels.
        for (int ch = 0; ch < 2; ++ch)
            board->PlugHead(ch, BuildHeadImage(HeadFromJson(*board->Config().channels[ch].head)));
        acq = std::make_unique<Acquisition>(*board);
        acq->Configure(kStart);
        watch = std::make_unique<BoardWatch>(*board, *acq, path);
    }
    ~BoardWatchTest() override
    {
        // Taken down in reverse order of making: the watch was given the board and the
        // acquisition, and the acquisition the board. The folder, a member declared earlier, goes
        // after them.
        watch.reset();
        acq.reset();
        board.reset();
    }

    // A new file put in place, as an editor saves: a new stamp whatever the clock's grain.
    void Write(const std::string& text)
    {
        const fs::path tmp = dir / "board.json.new";
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // written before the rename. The rename then swaps the file in one step, and a look cannot
        // find half of it.
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << text;
        fs::rename(tmp, path);
    }
    // The program's look at the head-sense bits (housekeeping, once per channel and pass).
    void Looks(unsigned n)
    {
        // One read of the status register is one look, so a pass over both channels takes two.
        for (unsigned i = 0; i < n; ++i)
            board->GetFpga().Read(Fpga::kStatus, 4);
    }
    // The sense bits are active low: bit 0 for channel 0 and bit 7 for channel 1. A status with
    // 0x80 set means no head on channel 1.
    bool SenseShowsHead(int ch) { return !(board->GetFpga().Status() & (ch ? 1u << 7 : 1u)); }
    std::vector<std::uint8_t> HeadImage(int ch) { return board->Analog(ch)->Head().Image(); }

    // Members are initialised in the order declared, so the folder must stand before dir, which
    // takes its path, and dir is ready before the constructor builds the file's path from it.
    testsupport::TempFolder folder{"ze-board-watch"};
    const fs::path dir = folder.Path();
    std::string path;
    std::unique_ptr<Board> board;
    std::unique_ptr<Acquisition> acq;
    std::unique_ptr<BoardWatch> watch;
};

TEST_F(BoardWatchTest, AnUnchangedFileIsNotReadAgain)
{
    platform::debug::Capture cap;
    // Even the first look finds nothing, as the watch takes the file it starts with as already
    // applied. The result tells whether the file had changed, not whether it was accepted: a text
    // that does not parse also gives true.
    EXPECT_FALSE(watch->Poll());
    EXPECT_FALSE(watch->Poll());
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(BoardWatchTest, LightNoiseAndTemperatureFollowTheFile)
{
    platform::debug::Capture cap;
    Write(R"({"channels": [
      {"head": {"family": 1}, "light": {"power": 0.002, "wavelength": 800, "noise": 1e-6},
       "temperature": 31},
      {"head": {"family": 2}, "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})");
    EXPECT_TRUE(watch->Poll());
    EXPECT_EQ(board->GetLight(0), (Light{0.002, 800, 0}));
    EXPECT_EQ(board->GetLight(1), (Light{0.5, 1064, 1000}));
    board->GetFpga().Write(Fpga::kControl, 1u << 4, 4); // channel A's acquisition on
    // Noise and temperature are read from the setup of the last Fill and not from the board's
    // light, so each change needs a new Fill before it can be checked.
    acq->Fill(*board);
    EXPECT_EQ(acq->LastSetup(0).light.noise, 1e-6);
    EXPECT_EQ(acq->LastSetup(0).light.temperature, 31.0);
    // Only what differs is listed. Channel B's light is in the file too, with its old values, and
    // so is not named.
    EXPECT_TRUE(cap.Contains(L"applied: channel A light, channel A noise, channel A temperature"))
        << (cap.Lines().empty() ? std::string() : WideToUtf8(cap.Lines().back()));
    // Keys left out take their defaults again: no noise, 25 degrees, no light.
    Write(R"({"channels": [{"head": {"family": 1}}, {"head": {"family": 2}}]})");
    EXPECT_TRUE(watch->Poll());
    acq->Fill(*board);
    EXPECT_EQ(acq->LastSetup(0).light.noise, 0.0);
    EXPECT_EQ(acq->LastSetup(0).light.temperature, 25.0);
    EXPECT_EQ(board->GetLight(1), Light{});
    EXPECT_TRUE(board->HeadPlugged(0) && board->HeadPlugged(1));
}

TEST_F(BoardWatchTest, AttenuatorSwitchFollowsTheFile)
{
    // Active low: the switch is in when bit 7 of the input port is clear.
    const auto switchIn = [&] { return !(board->Analog(1)->Expander(AnalogBoard::kU22)->InputPort() & 0x80); };
    EXPECT_FALSE(switchIn());
    Write(R"({"channels": [
      {"head": {"family": 1}, "light": {"power": 0.001, "wavelength": 633}},
      {"head": {"family": 2}, "attenuator": true,
       "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})");
    watch->Poll();
    EXPECT_TRUE(switchIn());
    // kStart has no attenuator key, so going back to it shows that leaving the key out releases
    // the switch.
    Write(kStart);
    watch->Poll();
    EXPECT_FALSE(switchIn());
}

TEST_F(BoardWatchTest, PulledHeadLeavesAtOnceAndANewOneWaitsUntilTheProgramSawItGone)
{
    platform::debug::Capture cap;
    Write(R"({"channels": [{"head": {"family": 1}}, {"head": null}]})");
    watch->Poll();
    EXPECT_FALSE(board->HeadPlugged(1));
    EXPECT_FALSE(SenseShowsHead(1));
    EXPECT_TRUE(board->HeadPlugged(0));
    EXPECT_TRUE(cap.Contains(L"channel B head pulled"));

    // Plugged again before the program looked: it waits for two passes over both channels.
    const std::string other = R"({"channels": [{"head": {"family": 1}},
                                                {"head": {"family": 1, "serial": "B-7"}}]})";
    Write(other);
    watch->Poll();
    EXPECT_FALSE(board->HeadPlugged(1));
    // Two channels times two passes. Three looks are therefore one too few, and the fourth lets
    // the head in.
    ASSERT_EQ(watch->LooksBeforePlug(), 4u);
    Looks(3);
    watch->Poll();
    EXPECT_FALSE(board->HeadPlugged(1));
    Looks(1);
    // The file has not changed since the last look, so Poll() must also act on a head still
    // waiting. The looks alone do not plug it.
    watch->Poll();
    EXPECT_TRUE(board->HeadPlugged(1));
    EXPECT_TRUE(SenseShowsHead(1));
    // The file gives only family and serial, so the expected image is the default head of that
    // family with the serial replaced.
    HeadDescription b7 = DefaultHead(1);
    b7.serial = "B-7";
    EXPECT_EQ(HeadImage(1), BuildHeadImage(b7));
    EXPECT_TRUE(cap.Contains(L"applied: channel B head plugged"));

    // Replaced in one step: out now, the new one in once the program has looked.
    Write(R"({"channels": [{"head": {"family": 4}}, {"head": {"family": 1, "serial": "B-7"}}]})");
    watch->Poll();
    EXPECT_FALSE(board->HeadPlugged(0));
    Looks(4);
    watch->Poll();
    EXPECT_TRUE(board->HeadPlugged(0));
    EXPECT_EQ(HeadImage(0), BuildHeadImage(DefaultHead(4)));
}

TEST_F(BoardWatchTest, AHeadTheFileKeepsKeepsWhatTheProgramWroteIntoIt)
{
    std::vector<std::uint8_t> written = HeadImage(0);
    // Inverting the byte makes it differ whatever it held. The new file changes only the light; a
    // watch that plugged the head again on each change would rebuild its image from the file and
    // lose this byte.
    written[100] ^= 0xFF;
    board->Analog(0)->Head().LoadImage(written);
    Write(R"({"channels": [
      {"head": {"family": 1}, "light": {"power": 0.003, "wavelength": 633}},
      {"head": {"family": 2}, "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})");
    watch->Poll();
    EXPECT_EQ(board->GetLight(0).power, 0.003);
    EXPECT_EQ(HeadImage(0), written);
}

TEST_F(BoardWatchTest, FixedKeysAreRefusedByNameAndTheRestApplies)
{
    platform::debug::Capture cap;
    const unsigned version = board->GetFpga().Version();
    // Both fixed keys ask for something other than what is running, 1 board against 2 and version
    // 3 against 26, while the light change in the same file is allowed and must still arrive.
    Write(R"({"analogBoards": 1, "fpgaVersion": 3, "channels": [
      {"head": {"family": 1}, "light": {"power": 0.004, "wavelength": 633}},
      {"head": {"family": 2}, "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})");
    watch->Poll();
    EXPECT_TRUE(cap.Contains(L"\"analogBoards\" cannot change while the board runs; it stays 2"));
    EXPECT_TRUE(cap.Contains(L"\"fpgaVersion\" cannot change while the board runs; it stays 26"));
    EXPECT_EQ(board->GetFpga().Version(), version);
    // One analog board would have meant losing the second, so it is looked for before its head is.
    ASSERT_NE(board->Analog(1), nullptr);
    EXPECT_TRUE(board->HeadPlugged(1));
    EXPECT_EQ(board->GetLight(0).power, 0.004);
}

TEST_F(BoardWatchTest, AFileThatDoesNotParseChangesNothingAndSaysWhy)
{
    // Each text also pulls channel A's head, and some change its light, ahead of or beside the
    // error. Anything applied before the whole text was accepted would therefore show. Broken JSON
    // is reported by line, a bad value by the path of its key.
    const struct
    {
        const char* text;
        const wchar_t* why;
    } cases[] = {
        {R"({"channels": [{"head": null, "light": {"power": 0.002})", L"line 1"},
        {R"({"channels": [{"head": null, "light": {"power": -1}}]})", L"channels[0].light.power"},
        {R"({"channels": [{"head": null, "light": {"power": 0.002, "noise": "x"}}]})",
         L"channels[0].light.noise"},
        {R"({"channels": [{"head": null}, {"head": {"family": 9}}]})", L"channels[1].head.family"},
        {R"({"channels": [{"head": null}, {"temperature": 900}]})", L"channels[1].temperature"},
    };
    for (const auto& c : cases)
    {
        platform::debug::Capture cap;
        Write(c.text);
        EXPECT_TRUE(watch->Poll());
        EXPECT_TRUE(board->HeadPlugged(0) && board->HeadPlugged(1)) << c.text;
        EXPECT_EQ(board->GetLight(0).power, 0.001) << c.text;
        // The capture is new for each case, so this counts the lines of one refusal only.
        ASSERT_EQ(cap.Lines().size(), 1u) << c.text;
        EXPECT_NE(cap.Lines()[0].find(L"not applied, the bench stays as it was"), std::wstring::npos);
        EXPECT_NE(cap.Lines()[0].find(c.why), std::wstring::npos) << WideToUtf8(cap.Lines()[0]);
    }
    // The good file again: applied against what was applied last, nothing to change.
    platform::debug::Capture cap;
    Write(kStart);
    EXPECT_TRUE(watch->Poll());
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(BoardWatchTest, AMissingFileOrAFifoInItsPlaceIsSaidOnceAndNeverBlocks)
{
    platform::debug::Capture cap;
    // A file that disappears counts as a change once. The second look finds it still missing,
    // returns false and adds no line.
    fs::remove(path);
    EXPECT_TRUE(watch->Poll());
    EXPECT_FALSE(watch->Poll());
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_NE(cap.Lines()[0].find(L"not applied, the bench stays as it was: board configuration: cannot read"),
              std::wstring::npos)
        << WideToUtf8(cap.Lines()[0]);
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The watch has
    // to refuse it without such an open, or the test would hang.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(watch->Poll());
    ASSERT_EQ(cap.Lines().size(), 2u);
    EXPECT_NE(cap.Lines()[1].find(L"not applied, the bench stays as it was: board configuration: refused, not a regular file"),
              std::wstring::npos)
        << WideToUtf8(cap.Lines()[1]);
    EXPECT_TRUE(board->HeadPlugged(0) && board->HeadPlugged(1));
}
} // namespace

// A watch told the text the board was built from: a file edited before the watch took
// over applies at the first look, with only what changed; an unedited one is not read.
TEST_F(BoardWatchTest, AnEditBeforeTheWatchStartsAppliesAtTheFirstLook)
{
    // The fixture's own watch goes first, so that only the watch under test acts on the board.
    watch.reset();
    BoardWatch same(*board, *acq, path, std::string(kStart));
    EXPECT_FALSE(same.Poll());

    const std::vector<std::uint8_t> headA = HeadImage(0);
    Write(R"({"channels": [
      {"head": {"family": 1}, "light": {"power": 0.003, "wavelength": 633}},
      {"head": {"family": 2}, "light": {"power": 0.5, "wavelength": 1064, "frequency": 1000}}]})");
    platform::debug::Capture cap;
    // Made after the write, so this watch never sees the file change. Only comparing its text with
    // kStart can reveal the edit.
    BoardWatch edited(*board, *acq, path, std::string(kStart));
    EXPECT_TRUE(edited.Poll());
    EXPECT_EQ(board->GetLight(0), (Light{0.003, 633, 0}));
    EXPECT_TRUE(cap.Contains(L"applied: channel A light"));
    EXPECT_FALSE(cap.Contains(L"head pulled")); // the heads are the ones the board has
    EXPECT_EQ(HeadImage(0), headA);
}
