/*
 * Checks that replacing a file swaps in the whole new content or leaves the old one untouched. New
 * content goes to an AtomicFile and takes effect only with Commit; ReplaceFileAtomically does both
 * in one call. Injected write faults and threads provoke the bad cases, and the folder listing
 * shows that no temporary file stays behind.
 */
#include "DataFolderFixture.h"

#include "platform/kernel/Kernel.h"

#include <thread>

using namespace platform::fs;

namespace
{
const std::string kOld = "[SYSTEM]\r\nold\r\nEnd of File\r\n";
const std::string kNew = "[SYSTEM]\r\nnew settings, longer than the old ones\r\nEnd of File\r\n";
} // namespace

TEST_F(DataFolder, ReplaceSwapsTheWholeFile)
{
    HostWrite("Flash/UsrCfg1.txt", kOld);
    // The path differs in case from the name on disk. The file is still found, and it keeps its
    // name instead of gaining a second one.
    ASSERT_TRUE(ReplaceFileAtomically(L"\\FLASH\\usrcfg1.TXT", kNew));
    EXPECT_EQ(kNew, HostRead("Flash/UsrCfg1.txt"));
    EXPECT_EQ(std::vector<std::string>{"UsrCfg1.txt"}, HostNames("Flash"));
    // A new target is created.
    ASSERT_TRUE(ReplaceFileAtomically(L"\\Flash\\UsrCfg2.txt", kNew));
    EXPECT_EQ(kNew, HostRead("Flash/UsrCfg2.txt"));
}

TEST_F(DataFolder, AWriteFailingHalfWayLeavesTheOldFile)
{
    HostWrite("Flash/UsrCfg1.txt", kOld);
    // The limit counts across both writes: 20 lets the first piece of 10 bytes through and stops
    // in the second, and the last value leaves out a single byte.
    for (std::uint64_t after : {0ull, 1ull, 20ull, kNew.size() - 1ull})
    {
        fault::FailWritesAfter(after);
        {
            // The inner block ends the object's life before the folder is listed, so its temporary
            // file has to be gone by then.
            AtomicFile f(L"\\Flash\\UsrCfg1.txt");
            ASSERT_TRUE(f.IsOpen());
            // Written in two pieces, as a settings save does.
            f.Write(std::string_view(kNew).substr(0, 10));
            f.Write(std::string_view(kNew).substr(10));
            EXPECT_FALSE(f.Commit()) << after;
            EXPECT_EQ(ERROR_WRITE_FAULT, GetLastError());
        }
        EXPECT_EQ(kOld, HostRead("Flash/UsrCfg1.txt")) << after;
        EXPECT_EQ(std::vector<std::string>{"UsrCfg1.txt"}, HostNames("Flash")) << after;
    }
    fault::ClearWriteFailure();
    EXPECT_TRUE(ReplaceFileAtomically(L"\\Flash\\UsrCfg1.txt", kNew));
    EXPECT_EQ(kNew, HostRead("Flash/UsrCfg1.txt"));
}

TEST_F(DataFolder, AnAbandonedReplaceLeavesNothing)
{
    HostWrite("Flash/UsrCfg1.txt", kOld);
    {
        AtomicFile f(L"\\Flash\\UsrCfg1.txt");
        f.Write(kNew);
    }
    EXPECT_EQ(kOld, HostRead("Flash/UsrCfg1.txt"));
    EXPECT_EQ(std::vector<std::string>{"UsrCfg1.txt"}, HostNames("Flash"));
}

TEST_F(DataFolder, LeftoversOfAnInterruptedRunAreCleared)
{
    HostWrite("Flash/UsrCfg1.txt", kOld);
    HostWrite("Flash/.UsrCfg1.txt.~1-0", "half"); // another process stopped mid-write
    ASSERT_TRUE(ReplaceFileAtomically(L"\\Flash\\UsrCfg1.txt", kNew));
    EXPECT_EQ(std::vector<std::string>{"UsrCfg1.txt"}, HostNames("Flash"));
}

TEST_F(DataFolder, InjectedFailureHitsOnlyTheNamedFilesAndCutsTheWrite)
{
    // Of the 4 bytes allowed, "ab" uses 2, so "cdef" fails but still leaves "cd" in the file. The
    // name is matched as a part and without regard to case.
    fault::FailWritesAfter(4, L"usrcfg");
    File other(L"\\Flash\\DetData0-0.txt", Access::Write);
    EXPECT_TRUE(other.Write(kNew));
    EXPECT_FALSE(other.HadWriteError());

    File f(L"\\Flash\\UsrCfg3.txt", Access::Write);
    EXPECT_TRUE(f.Write("ab", 2));
    EXPECT_FALSE(f.Write("cdef", 4));
    EXPECT_TRUE(f.HadWriteError());
    EXPECT_FALSE(f.Write("g", 1)); // stays failed
    f.Close();
    EXPECT_EQ("abcd", HostRead("Flash/UsrCfg3.txt"));
}

TEST_F(DataFolder, ConcurrentReplacesEachLandWhole)
{
    // Different letters and lengths make a mixture of the two texts visible; either writer may
    // come last.
    const std::string a(5000, 'a'), b(7000, 'b');
    auto writer = [](const std::string* text)
    {
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(ReplaceFileAtomically(L"\\Flash\\DetData0-0.txt", *text));
    };
    std::thread ta(writer, &a), tb(writer, &b);
    ta.join();
    tb.join();
    const std::string text = HostRead("Flash/DetData0-0.txt");
    EXPECT_TRUE(text == a || text == b);
    EXPECT_EQ(std::vector<std::string>{"DetData0-0.txt"}, HostNames("Flash"));
}
