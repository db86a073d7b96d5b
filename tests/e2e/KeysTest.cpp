// Front-panel keys pressed through DIR/dev/keys on a headless instrument, and the views
// they open seen over COM2.
#include "e2e/Instrument.h"

namespace e2e
{
namespace
{
// As `echo NAME > DIR/dev/keys` does.
bool Echo(const fs::path& fifo, const std::string& text)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Asks "DISP:SCR?" until it answers view or the time is up; the last answer.
std::string ViewBecomes(Host& com2, const std::string& view)
{
    const auto until = Clock::now() + kReadyTimeout;
    std::string shown = com2.Query("DISP:SCR?");
    while (shown != view && Clock::now() < until)
    {
        ::poll(nullptr, 0, 50);
        shown = com2.Query("DISP:SCR?");
    }
    return shown;
}

TEST(Keys, KeysByNameThroughTheFifoChangeTheViews)
{
    TempFolder folder;
    Session session(folder.Path());
    ASSERT_NO_FATAL_FAILURE(session.Connect());
    const fs::path fifo = folder.Path() / "dev" / "keys";
    ASSERT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_NE(session.app.Log().find("keys: " + fifo.string()), std::string::npos);
    Host& com2 = *session.com2;
    ASSERT_EQ(ViewBecomes(com2, "100"), "100") << session.app.Log();

    // F3 opens Setup, Escape goes home, I shows the information view.
    const struct
    {
        const char* keys;
        const char* view;
    } steps[] = {{"F3\n", "140"}, {"Escape\n", "100"}, {"i\n", "130"}, {"bogus\nescape\n", "100"}};
    for (const auto& s : steps)
    {
        ASSERT_TRUE(Echo(fifo, s.keys)) << s.keys;
        EXPECT_EQ(ViewBecomes(com2, s.view), s.view) << s.keys << session.app.Log();
    }
    EXPECT_NE(session.app.Log().find("keys: no front-panel key is called \"bogus\""),
              std::string::npos)
        << session.app.Log();
    EXPECT_EQ(com2.Query("ERR?"), "0");

    // Removed at exit, as the port links are.
    EXPECT_TRUE(session.app.Stop());
    EXPECT_FALSE(fs::exists(fs::symlink_status(fifo)));
}
} // namespace
} // namespace e2e
