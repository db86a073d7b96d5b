/*
 * Gives measurement-file tests a private drive folder, a data map to record into and helpers to
 * inspect what a save left behind. SetUp makes the temporary folder the data root before creating
 * the drive in it. A test fills a store through Record or RecordCount, runs a save, then reads the
 * files back through the host's own file system. Members are destroyed in reverse order, so the
 * data map goes before the folder it writes to.
 */
#pragma once
// A detached data map with a head on channel 0, a USB drive in a fresh temporary data
// folder, the simulated clock and a status text of "Ready".
#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

class MeasFileFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        platform::fs::SetDataRoot(root);
        std::filesystem::create_directory(Drive());
        dm->SetThumbDrive(1);
        dm->SetDetectorData(0, &head);
        dm->SetHintText(L"Ready");
    }
    void TearDown() override
    {
        // The write failure is set through a free function and not held by the fixture, so it
        // would otherwise carry over into the next test.
        platform::fs::fault::ClearWriteFailure();
    }

    std::filesystem::path Drive() const { return root / "Hard Disk"; }
    static std::string Name(int n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "VA6174%03d.dat", n);
        return name;
    }
    std::string ReadHost(const std::filesystem::path& p) const
    {
        // A file that cannot be opened reads as empty text, so a test can poll for one that does
        // not exist yet.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Read(int n) const { return ReadHost(Drive() / Name(n)); }
    void Put(const std::string& name, const std::string& text) const
    {
        std::ofstream(Drive() / name, std::ios::binary) << text;
    }
    int FilesOnDrive() const
    {
        // With the error code, a missing drive counts as 0 files instead of throwing.
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(Drive(), ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }

    CDataStore& Store(int ch = 0) { return *dm->GetDataStore(ch); }
    // Starts recording on a cleared store and offers the samples.
    void Record(std::initializer_list<float> samples, int ch = 0)
    {
        // Ten spare places keep the samples from filling the store.
        Store(ch).SetSize(static_cast<unsigned int>(samples.size()) + 10);
        Store(ch).Clear();
        Store(ch).SetRecording(1);
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_EQ(Store(ch).IsRecording(), 1);
        for (float x : samples)
            Store(ch).AddSample(x);
    }
    // Fills the store exactly to its size. A lambda passed as value must not capture, since it has
    // to convert to a function pointer.
    void RecordCount(unsigned int n, float (*value)(unsigned int), int ch = 0)
    {
        Store(ch).SetSize(n);
        Store(ch).Clear();
        Store(ch).SetRecording(1);
        ASSERT_EQ(Store(ch).IsRecording(), 1);
        for (unsigned int i = 0; i < n; ++i)
            Store(ch).AddSample(value(i));
        ASSERT_EQ(Store(ch).GetCount(), n);
    }

    testsupport::TempFolder folder{"measfile"};
    // Initialised from folder, so it must stay declared after it.
    const std::filesystem::path root = folder.Path();
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
    CDetectorData head{0, 0, FALSE};
};
