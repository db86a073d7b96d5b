// Front-panel keys by name from the key FIFO, as a shell's echo writes them.
#include "GuiFixture.h"

#include "platform/gui/KeyFifo.h"
#include "platform/text/CString.h"
#include "support/TempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::gui::KeyFifo;

namespace
{
class KeyWnd : public CWnd
{
public:
    void OnKeyDown(UINT ch, UINT, UINT) override { log.push_back("down " + std::to_string(ch)); }
    void OnKeyUp(UINT ch, UINT, UINT flags) override
    {
        log.push_back("up " + std::to_string(ch) + "/" + std::to_string(flags));
    }
    std::vector<std::string> log;
};

class KeyFifoTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        path = (dir / "dev" / "keys").string();
        wnd.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 1);
        wnd.SetFocus();
    }
    void TearDown() override
    {
        fifo.Close();
        wnd.DestroyWindow();
        GuiTest::TearDown();
    }
    // As `echo ... > keys` does: open, write, close.
    void Echo(const std::string& text)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    // Pumps until the window has n entries (the reader runs on its own thread).
    void PumpUntil(std::size_t n)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wnd.log.size() < n && std::chrono::steady_clock::now() < until)
        {
            Pump();
            ::usleep(1000);
        }
    }

    testsupport::TempFolder folder{"ze-key-fifo"};
    const fs::path dir = folder.Path();
    std::string path;
    KeyWnd wnd;
    KeyFifo fifo;
};

TEST(KeyFifoNames, TheWindowsKeyNamesInAnyCaseWithoutBlanks)
{
    const struct
    {
        const char* name;
        UINT vk;
    } cases[] = {{"F3", VK_F3},         {"f12", VK_F12},         {"Escape", VK_ESCAPE},
                 {"ESCAPE", VK_ESCAPE}, {"Page Up", VK_PRIOR},   {"pagedown", VK_NEXT},
                 {"Keypad Enter", VK_RETURN}, {"return", VK_RETURN}, {"Left", VK_LEFT},
                 {"h", 'H'},            {"Z", 'Z'},              {"7", '7'},
                 {"F13", 0},            {"Esc", 0},              {"", 0},
                 {"!", 0},              {"F3 F4", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyFifo::KeyFor(c.name), c.vk) << c.name;
}

TEST_F(KeyFifoTest, EachLineNamesAKeyThatIsPressedAndReleasedAWrongNameIsRefused)
{
    std::string err;
    ASSERT_TRUE(fifo.Open(path, &err)) << err;
    struct stat st{};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    platform::debug::Capture cap;
    Echo("F3\nbogus\n  left \r\n\n");
    // A writer that has gone leaves the FIFO open for the next one.
    Echo("Esc");
    Echo("ape\n");
    PumpUntil(6);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"down 114", "up 114/49152", "down 37", "up 37/49152",
                                                 "down 27", "up 27/49152"}));
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_EQ(cap.Lines()[0], L"keys: no front-panel key is called \"bogus\"");

    // A line too long for any name is refused whole; the next line counts again.
    Echo(std::string(KeyFifo::kMaxLine + 10, 'F') + "3\nRight\n");
    PumpUntil(8);
    EXPECT_EQ(wnd.log.back(), "up 39/49152");
    EXPECT_EQ(wnd.log.size(), 8u);
    EXPECT_TRUE(cap.Contains(L"keys: a line of more than 64 characters names no key"));
}

TEST_F(KeyFifoTest, WhatAnEarlierRunLeftIsReplacedAndALinkIsNotFollowed)
{
    fs::create_directories(dir / "dev");
    const fs::path target = dir / "elsewhere.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, path);
    std::string err;
    ASSERT_TRUE(fifo.Open(path, &err)) << err;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");

    // A second open of the same FIFO (a restart) makes it afresh.
    fifo.Close();
    ASSERT_TRUE(fifo.Open(path, &err)) << err;
    Echo("F1\n");
    PumpUntil(2);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"down 112", "up 112/49152"}));
}

TEST_F(KeyFifoTest, AFolderInTheWayIsAClearError)
{
    fs::create_directories(fs::path(path) / "something");
    std::string err;
    EXPECT_FALSE(fifo.Open(path, &err));
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("cannot make the key FIFO"), std::string::npos) << err;
}
} // namespace
