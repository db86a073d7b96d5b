// Every seed and every kept finding of fuzz/ through the fuzz targets' own entry
// functions, so that a reader that breaks again fails here under the sanitizers.
#include "fuzz/FuzzTarget.h"

#include "datamap/QuorException.h"
#include "ui/shell/XMLReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace stdfs = std::filesystem;

// Replays the stored fuzz inputs as ordinary tests and checks that the fuzz folder is consistent
// with the registered targets. A target's name ties everything together: it is the stem of its
// .cpp file, the name of its folder under corpus and regressions, and the parameter of the replay
// test. FilesIn and Bytes supply the inputs, TargetNames the names. Screen description seeds also
// get a stricter check, since they must load and not merely be survived.
const stdfs::path kFuzzDir = stdfs::path(ZE_SOURCE_DIR) / "fuzz";

std::vector<stdfs::path> FilesIn(const stdfs::path& dir)
{
    std::vector<stdfs::path> files;
    // A missing folder gives an empty list, so a target without kept findings needs no regressions
    // folder. The sort below gives a fixed order, which directory iteration does not promise.
    if (stdfs::is_directory(dir))
        for (const auto& entry : stdfs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes(const stdfs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> TargetNames()
{
    std::set<std::string> names;
    for (const fuzz::Target& t : fuzz::Targets())
        names.insert(t.name);
    return names;
}

TEST(FuzzRegression, EveryTargetFileRegistersOneTargetWithASeedCorpus)
{
    std::set<std::string> files;
    for (const auto& entry : stdfs::directory_iterator(kFuzzDir))
        if (entry.path().extension() == ".cpp" && entry.path().stem() != "FuzzSupport")
            files.insert(entry.path().stem().string());
    EXPECT_EQ(files, TargetNames());
    // The set drops duplicates, so two targets registered under one name would pass the comparison
    // above; the plain count exposes them.
    EXPECT_EQ(files.size(), fuzz::Targets().size());
    for (const std::string& name : files)
        EXPECT_FALSE(FilesIn(kFuzzDir / "corpus" / name).empty()) << name;
}

TEST(FuzzRegression, KeptInputsBelongToATarget)
{
    const std::set<std::string> names = TargetNames();
    for (const char* kind : {"corpus", "regressions"})
    {
        if (!stdfs::is_directory(kFuzzDir / kind)) continue;
        for (const auto& entry : stdfs::directory_iterator(kFuzzDir / kind))
        {
            EXPECT_TRUE(names.count(entry.path().filename().string()))
                << entry.path() << " has no fuzz target";
        }
    }
}

// The seeds are small documents that together hold every record and type: each must
// load, or the fuzzer would start from the loader's first refusal instead of its end.
TEST(FuzzRegression, ScreenDescriptionSeedsLoad)
{
    const auto seeds = FilesIn(kFuzzDir / "corpus" / "screen_description");
    ASSERT_FALSE(seeds.empty());
    for (const stdfs::path& file : seeds)
    {
        SCOPED_TRACE(file.string());
        std::size_t views = 0;
        // Each seed is loaded for one channel and for two, and the views are added up: a seed
        // whose views all need two channels still passes.
        for (int channels = 1; channels <= 2; ++channels)
        {
            CXMLReader reader;
            try
            {
                reader.LoadText(Bytes(file), channels);
            }
            catch (const CQuorException& e)
            {
                ADD_FAILURE() << e.GetErrorMessage().str();
            }
            views += reader.GetViews().size();
        }
        EXPECT_GT(views, 0u);
    }
}

class FuzzInputs : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FuzzInputs, SeedsAndFindingsRunClean)
{
    const auto& targets = fuzz::Targets();
    const auto target = std::find_if(targets.begin(), targets.end(),
                                     [&](const fuzz::Target& t) { return t.name == GetParam(); });
    ASSERT_NE(target, targets.end());
    std::size_t count = 0;
    for (const char* kind : {"corpus", "regressions"})
        for (const stdfs::path& file : FilesIn(kFuzzDir / kind / GetParam()))
        {
            SCOPED_TRACE(file.string());
            const std::string bytes = Bytes(file);
            EXPECT_EQ(0, target->entry(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size()));
            ++count;
        }
    // Counted over both folders, so a target whose inputs have gone missing fails instead of
    // passing with nothing run.
    EXPECT_GT(count, 0u);
}

std::vector<std::string> AllNames()
{
    const std::set<std::string> names = TargetNames();
    return {names.begin(), names.end()};
}

// The target's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, so target names must keep to those.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(AllNames()),
                         [](const auto& info) { return info.param; });
} // namespace
