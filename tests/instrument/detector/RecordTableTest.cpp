// Five records per channel: recognition of a head plugged in again, slot reuse, and
// the remembered settings with their dirty rule.
#include "BoardHeads.h"
#include "HeadRecords.h"
#include "board/HeadImage.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
class RecordTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() /
               ("det-table-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Flash");
        platform::fs::SetDataRoot(root);
        ForgetHeadRecords();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // A head with a serial number of its own, so earlier tests' records never match.
    void Plug(BYTE ch, const std::string& serial, int family = 2)
    {
        board::HeadDescription h = board::DefaultHead(family);
        h.serial = serial;
        ee.Plug(ch, board::BuildHeadImage(h));
    }

    BoardHeads ee;
    std::filesystem::path root;
};

TEST_F(RecordTable, HeadPluggedInAgainGetsItsRecordAndSettings)
{
    Plug(0, "RA1");
    CDetectorData* a = CDetectorData::ReadHeader(0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsValid());
    a->SetRange(3, TRUE);
    a->SetInitWavelength(633, TRUE);
    const int reads = ee.ImageReads(0);

    Plug(0, "RB1");
    CDetectorData* b = CDetectorData::ReadHeader(0);
    EXPECT_NE(b, a);

    Plug(0, "RA1");
    EXPECT_EQ(CDetectorData::ReadHeader(0), a);
    EXPECT_EQ(ee.ImageReads(0), reads + 1); // only b's image was read
    EXPECT_EQ(a->GetRange(), 3);
    EXPECT_EQ(a->GetInitWavelength(), 633);
}

TEST_F(RecordTable, SixthHeadReusesTheSlotInPlace)
{
    Plug(1, "SA1");
    CDetectorData* a = CDetectorData::ReadHeader(1);
    const BYTE slotA = a->GetSlot();
    // The data map or a saver may still hold this pointer.
    CDetectorData* held = a;
    for (int i = 0; i < 5; ++i)
    {
        Plug(1, "SB" + std::to_string(i));
        CDetectorData* r = CDetectorData::ReadHeader(1);
        EXPECT_EQ(r->GetSlot(), (slotA + 1 + i) % 5);
    }
    // The fifth new head took a's slot: the same object, now the new head's record.
    EXPECT_EQ(CDetectorData::GetRecord(1, slotA), held);
    EXPECT_EQ(held->GetSerNumber(), CString(L"SB4"));
    EXPECT_TRUE(held->IsValid());
    EXPECT_NEAR(held->GetResponsivity(400, FALSE), 0.0025f, 0.0025f / 4096);

    // a is forgotten: plugging it again reads its image into the next slot.
    const int reads = ee.ImageReads(1);
    Plug(1, "SA1");
    CDetectorData* again = CDetectorData::ReadHeader(1);
    EXPECT_EQ(ee.ImageReads(1), reads + 1);
    EXPECT_EQ(again->GetSlot(), (slotA + 1) % 5);
    EXPECT_EQ(again->GetSerNumber(), CString(L"SA1"));
}

TEST_F(RecordTable, HeadWithBadImageIsReadAgainEachTime)
{
    board::HeadDescription h = board::DefaultHead(2);
    h.serial = "BAD1";
    std::vector<std::uint8_t> image = board::BuildHeadImage(h);
    image[1500] ^= 0xFF;
    ee.Plug(0, image);
    CDetectorData* r = CDetectorData::ReadHeader(0);
    EXPECT_FALSE(r->IsValid());
    EXPECT_EQ(r->GetModel(), CString(L"Invalid Cal."));
    const int reads = ee.ImageReads(0);
    EXPECT_EQ(reads % 5, 0);
    CDetectorData::ReadHeader(0);
    EXPECT_EQ(ee.ImageReads(0), reads + 5);
    // No file for a record that never passed.
    EXPECT_FALSE(std::filesystem::exists(root / "Flash" /
                                         ("DetData0-" + std::to_string(r->GetSlot()) + ".txt")));
}

TEST_F(RecordTable, NewHeadWritesItsFile)
{
    Plug(1, "FW1");
    CDetectorData* r = CDetectorData::ReadHeader(1);
    const auto path = root / "Flash" / ("DetData1-" + std::to_string(r->GetSlot()) + ".txt");
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto text = platform::fs::ReadFile(r->GetFilePath());
    ASSERT_TRUE(text.has_value());
    // The file holds exactly what the record composes from its present state, so nothing may
    // change the record between the write and this comparison.
    EXPECT_EQ(*text, r->ComposeFileText());
}

// Creating a record by hand also moves the ring: after slot 2 the next new head gets slot 3.
TEST_F(RecordTable, CreateRecordSetsTheSlotCounter)
{
    CDetectorData* r = CDetectorData::CreateRecord(0, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(CDetectorData::GetRecord(0, 2), r);
    EXPECT_FALSE(r->IsValid());
    Plug(0, "CR1");
    EXPECT_EQ(CDetectorData::ReadHeader(0)->GetSlot(), 3);
    // Channels run from 0 to 1 and slots from 0 to 4; outside these ranges the answer is null,
    // also from ReadHeader.
    EXPECT_EQ(CDetectorData::CreateRecord(2, 0), nullptr);
    EXPECT_EQ(CDetectorData::CreateRecord(0, 5), nullptr);
    EXPECT_EQ(CDetectorData::ReadHeader(2), nullptr);
}

// ---- the dirty rule ----

TEST(DirtyRule, SameValueTwiceMarksOnce)
{
    CDetectorData r(0, 0, FALSE);
    r.SetMeasMode(3, TRUE);
    // Reading the flag this way also resets it, so the next check sees the second call alone.
    EXPECT_TRUE(r.TestAndClearDirty());
    r.SetMeasMode(3, TRUE);
    EXPECT_FALSE(r.TestAndClearDirty());
    EXPECT_EQ(r.GetMeasMode(), 3);
}

TEST(DirtyRule, ChangeWithoutPersistNeverMarks)
{
    CDetectorData r(0, 0, FALSE);
    r.SetAttStatus(1, FALSE);
    EXPECT_FALSE(r.IsDirty());
    EXPECT_EQ(r.GetAttStatus(), 1);
    // The copy took the value: persisting the same value now is no change.
    r.SetAttStatus(1, TRUE);
    EXPECT_FALSE(r.IsDirty());
    // Going back to 0 is a real change again, and with persist set it marks the record.
    r.SetAttStatus(0, TRUE);
    EXPECT_TRUE(r.IsDirty());
}

TEST(DirtyRule, EverySetterFollowsIt)
{
    CDetectorData r(0, 0, FALSE);
    struct Case
    {
        const char* name;
        std::function<void(CDetectorData&, BOOL)> set;
    };
    // Each value differs from the default of a new record. A value equal to the default would be
    // no change, and the first check would fail.
    const Case cases[] = {
        {"Units", [](CDetectorData& d, BOOL p) { d.SetUnits(CString(L"J"), p); }},
        {"AttUnits", [](CDetectorData& d, BOOL p) { d.SetAttUnits(CString(L"J"), p); }},
        {"InitWavelength", [](CDetectorData& d, BOOL p) { d.SetInitWavelength(500, p); }},
        {"RiseTime", [](CDetectorData& d, BOOL p) { d.SetRiseTime(2.0f, p); }},
        {"TimeConstant", [](CDetectorData& d, BOOL p) { d.SetTimeConstant(2.0f, p); }},
        {"SpotSize", [](CDetectorData& d, BOOL p) { d.SetSpotSize(2.0f, p); }},
        {"SatLevel", [](CDetectorData& d, BOOL p) { d.SetSatLevel(2.0f, p); }},
        {"FallTime", [](CDetectorData& d, BOOL p) { d.SetFallTime(2.0f, p); }},
        {"AttPresent", [](CDetectorData& d, BOOL p) { d.SetAttPresent(1, p); }},
        {"AnalogFilter", [](CDetectorData& d, BOOL p) { d.SetAnalogFilter(2, p); }},
        {"DigitalFilter", [](CDetectorData& d, BOOL p) { d.SetDigitalFilter(100, p); }},
        {"RangeMode", [](CDetectorData& d, BOOL p) { d.SetRangeMode(1, p); }},
        {"Range", [](CDetectorData& d, BOOL p) { d.SetRange(2, p); }},
        {"DisplayPrecision", [](CDetectorData& d, BOOL p) { d.SetDisplayPrecision(5, p); }},
        {"MeasTimeout", [](CDetectorData& d, BOOL p) { d.SetMeasTimeout(50, p); }},
        {"ThermPrediction", [](CDetectorData& d, BOOL p) { d.SetThermPrediction(0, p); }},
        {"ThermAutoscale", [](CDetectorData& d, BOOL p) { d.SetThermAutoscale(0, p); }},
    };
    for (const auto& c : cases)
    {
        // Two new records are needed: once a has taken the value, the same call with FALSE would
        // prove nothing.
        CDetectorData a(0, 0, FALSE), b(0, 0, FALSE);
        c.set(a, TRUE);
        EXPECT_TRUE(a.TestAndClearDirty()) << c.name;
        c.set(a, TRUE);
        EXPECT_FALSE(a.IsDirty()) << c.name;
        c.set(b, FALSE);
        EXPECT_FALSE(b.IsDirty()) << c.name;
    }
}
} // namespace
