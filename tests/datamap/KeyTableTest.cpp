// Every row of the key table reaches its maps with its type and initial value, and the
// maps hold nothing else; a few values stated for the instrument are checked as written.
#include "datamap/DataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
// The element's value as a double when it is of the row's type, else NaN.
template <class T> double ValueAs(CDataObject* e)
{
    // The cast gives null for an element of another value type, and the NaN returned then tells
    // the caller that the type is wrong.
    auto* typed = dynamic_cast<CElementObject<T>*>(e);
    if (!typed) return std::nan("");
    // Text has no number to compare, so the expected single space stands as 0.0 and any other text
    // as NaN.
    if constexpr (std::is_same_v<T, CString>)
        return typed->GetValue() == L" " ? 0.0 : std::nan("");
    else
        return static_cast<double>(typed->GetValue());
}

// Turns the type tag known at run time into the template argument ValueAs needs. The cases are
// generated from the list of element types, so a type added there is covered here too.
double Value(CDataObject* e, EElementType type)
{
    switch (type)
    {
// Inside the macro, type is its second argument, the C++ type, and not the function's parameter of
// that name.
#define ZE_VALUE_CASE(tag, type)                                                                   \
    case EElementType::tag:                                                                        \
        return ValueAs<type>(e);
        ZE_ELEMENT_TYPES(ZE_VALUE_CASE)
#undef ZE_VALUE_CASE
    }
    // Reached only for a tag outside the list; it reads as a wrong type.
    return std::nan("");
}

// Bit m of the mask stands for map m: a mask of 3 gives maps 0 and 1, a mask of 4 gives map 2.
std::vector<int> MapsOf(const SDataKey& row)
{
    std::vector<int> maps;
    for (int m = 0; m < 3; ++m)
        if (row.maps & (1u << m)) maps.push_back(m);
    return maps;
}

class KeyTableTest : public ::testing::Test
{
protected:
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
};

TEST_F(KeyTableTest, EveryRowIsInItsMapsWithItsTypeAndInitialValue)
{
    for (const SDataKey& row : DataKeyTable())
    {
        // A row belongs either to both channel maps or to map 2 alone; no other combination is
        // allowed.
        ASSERT_TRUE(row.maps == kMapAB || row.maps == kMapC) << CString(row.key).ToUtf8();
        for (int m : MapsOf(row))
        {
            SCOPED_TRACE(CString(row.key).ToUtf8() + " in map " + std::to_string(m));
            CDataObject* e = dm->Lookup(m, CString(row.key));
            ASSERT_NE(e, nullptr);
            const double got = Value(e, row.type);
            // Must come before the comparison, so that a wrong type is reported as such and not as
            // a wrong number.
            ASSERT_FALSE(std::isnan(got)) << "wrong value type";
            // String rows are expected as 0.0, matching what ValueAs returns for a single space.
            // Map 1 takes the row's second initial value, maps 0 and 2 the first.
            const double initial = row.type == EElementType::String ? 0.0
                                   : m == 1                         ? row.initialB
                                                                    : row.initialA;
            // Both sides are narrowed to float, because a value such as 0.001 held in a float
            // element differs from the same number as a double.
            EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(initial));
        }
    }
}

TEST_F(KeyTableTest, TheMapsHoldTheTableAndNothingElse)
{
    // One set per map; an insert that reports false means that two rows claim the same key in that
    // map.
    std::set<std::wstring> keys[3];
    for (const SDataKey& row : DataKeyTable())
        for (int m : MapsOf(row))
            EXPECT_TRUE(keys[m].insert(row.key).second) << CString(row.key).ToUtf8() << " twice";
    // Fixed totals: a row added to or removed from the table needs these numbers changed, and
    // those in LookupIsExactAndAddsNothing as well.
    EXPECT_EQ(keys[0].size(), 69u);
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(keys[2].size(), 43u);
    for (int m = 0; m < 3; ++m)
    {
        const auto inMap = dm->GetKeys(m);
        // Equal sizes together with each key of the map being found in the table's set leave no
        // room for extra or absent keys.
        EXPECT_EQ(inMap.size(), keys[m].size()) << "map " << m;
        for (const CString& key : inMap)
            EXPECT_TRUE(keys[m].count(key.str())) << key.ToUtf8() << " in map " << m;
    }
}

TEST_F(KeyTableTest, StatedInitialValues)
{
    struct
    {
        int map;
        const wchar_t* key;
        double value;
    } cases[] = {
        {0, L"WL", 400},
        {1, L"RANGE", 7},
        {0, L"UNITS", 2},
        {0, L"REFVALUE", 0.001},
        {1, L"REFVALUE", 0},
        {0, L"CHANID", 0},
        {1, L"CHANID", 1},
        {0, L"RMSFREQ", 5.027},
        {0, L"MEASTIMEOUT", 1000},
        {1, L"BUFFERLEVEL", 0},
        {2, L"BUFFERLEVEL", 50.0},
        {2, L"MEASPRIORITY", 75},
        {2, L"TRIGGEREXTENABLE", 3},
        {2, L"ACMEASUREMENTFREQ", 6},
        {2, L"DFLTBRIGHTNESS", 6},
    };
    for (const auto& c : cases)
    {
        // The search goes by key alone and keeps the last match. BUFFERLEVEL is listed for maps 1
        // and 2 and so has two rows; one type is used for both, which works only while the two
        // rows agree in type.
        const SDataKey* row = nullptr;
        for (const SDataKey& r : DataKeyTable())
            if (std::wstring(r.key) == c.key) row = &r;
        ASSERT_NE(row, nullptr) << CString(c.key).ToUtf8();
        // A wrong type gives NaN, which equals nothing, so it fails here too.
        EXPECT_FLOAT_EQ(static_cast<float>(Value(dm->Lookup(c.map, c.key), row->type)),
                        static_cast<float>(c.value))
            << CString(c.key).ToUtf8() << " in map " << c.map;
    }
    auto* hint = dm->LookupAs<CString>(2, L"HINTTEXT");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetValue(), L" ");
}

// The accessors made from a GetSet row reach that row's element, per channel.
TEST_F(KeyTableTest, PlainAccessorsReachTheirRowsElement){
// Writes channel 1 and reads it back twice, from the element itself and through the getter, then
// checks that channel 0 kept its value. The value 3 is cast so that the same check serves numbers
// and enumerations, and the braces keep T and before local to each row.
#define ZE_CHECK_AB(Name, KEY)                                                                     \
    {                                                                                              \
        using T = decltype(dm->Get##Name(0));                                                      \
        const T before = dm->Get##Name(0);                                                         \
        dm->Set##Name(1, static_cast<T>(3));                                                       \
        EXPECT_EQ(dm->LookupAs<T>(1, KEY)->GetValue(), static_cast<T>(3)) << #Name;                \
        EXPECT_EQ(dm->Get##Name(1), static_cast<T>(3)) << #Name;                                   \
        EXPECT_EQ(dm->Get##Name(0), before) << #Name;                                              \
    }
// Map 2 is not split by channel, so these accessors take no channel and there is no neighbour to
// check.
#define ZE_CHECK_C(Name, KEY)                                                                      \
    {                                                                                              \
        using T = decltype(dm->Get##Name());                                                       \
        dm->Set##Name(static_cast<T>(3));                                                          \
        EXPECT_EQ(dm->LookupAs<T>(2, KEY)->GetValue(), static_cast<T>(3)) << #Name;                \
    }
// Chosen by pasting a row's map and access words into a macro name; only GetSet rows produce a
// check.
#define ZE_CHECK_ROW_AB_GetSet(Name, KEY) ZE_CHECK_AB(Name, KEY)
#define ZE_CHECK_ROW_C_GetSet(Name, KEY) ZE_CHECK_C(Name, KEY)
// The other access words expand to nothing. A combination used in the table without a macro here
// does not compile, so a new access word must be added to this list.
#define ZE_CHECK_ROW_AB_Get(Name, KEY)
#define ZE_CHECK_ROW_AB_Set(Name, KEY)
#define ZE_CHECK_ROW_AB_Prefix(Name, KEY)
#define ZE_CHECK_ROW_AB_Own(Name, KEY)
#define ZE_CHECK_ROW_AB_None(Name, KEY)
#define ZE_CHECK_ROW_C_Get(Name, KEY)
#define ZE_CHECK_ROW_C_Set(Name, KEY)
#define ZE_CHECK_ROW_C_None(Name, KEY)
// The trailing dots take up the remaining columns of a row, which this check does not use.
#define ZE_CHECK_ROW(Name, KEY, Maps, Type, Access, ...) ZE_CHECK_ROW_##Maps##_##Access(Name, KEY)
    ZE_DATA_KEYS(ZE_CHECK_ROW)
#undef ZE_CHECK_ROW
#undef ZE_CHECK_AB
#undef ZE_CHECK_C
}

TEST_F(KeyTableTest, LookupIsExactAndAddsNothing)
{
    // LMV exists in maps 0 and 1 only. An absent key, a key in other letter case and a map number
    // outside 0 to 2 each give null.
    EXPECT_EQ(dm->Lookup(2, L"LMV"), nullptr);
    EXPECT_EQ(dm->Lookup(0, L"lmv"), nullptr);
    EXPECT_EQ(dm->Lookup(3, L"LMV"), nullptr);
    EXPECT_EQ(dm->Lookup(-1, L"LMV"), nullptr);
    CDataObject* a = dm->Lookup(0, L"LMV");
    CDataObject* b = dm->Lookup(1, L"LMV");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each channel has its own element under the same key.
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<CElementObject<float>*>(a), nullptr);
    // The sizes are taken after the failed lookups, which must not have inserted an empty entry.
    EXPECT_EQ(dm->GetKeys(0).size(), 69u);
    EXPECT_EQ(dm->GetKeys(2).size(), 43u);
}

TEST_F(KeyTableTest, FieldsStartAsGiven)
{
    const unsigned int* presets = nullptr;
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 1);
    // The call hands back the list through the pointer and its length as result. The ASSERT stops
    // the test before presets is read when the length is not 4.
    ASSERT_EQ(dm->GetDigitalFilterPresets(1, &presets), 4);
    EXPECT_EQ(presets[0], 10u);
    EXPECT_EQ(presets[3], 10000u);
    const unsigned int custom[] = {458, 670, 800, 809, 1152, 1535, 1570, 1910};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dm->GetCustomWavelength(i), custom[i]);
    const unsigned int standard[] = {193, 248, 266, 355, 405,  488,  514,  532,
                                     633, 780, 810, 980, 1064, 1310, 1550, 10640};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dm->GetStdWavelength(i), standard[i]);
    for (int r = 0; r < 8; ++r)
    {
        // Channel 0 starts with 1 to 8 over its eight ranges, channel 1 with 0, 2, 4 up to 14.
        EXPECT_EQ(dm->GetRangeFullScale(0, r), static_cast<float>(r + 1));
        EXPECT_EQ(dm->GetRangeFullScale(1, r), static_cast<float>(2 * r));
        // No over-range limit until a full scale is set.
        EXPECT_EQ(dm->GetOverRangeLimit(0, r), FLT_MAX);
        EXPECT_EQ(dm->GetOverRangeLimit(1, r), FLT_MAX);
    }
    EXPECT_EQ(dm->IsOnBattery(), 0);
    EXPECT_EQ(dm->GetBacklightOn(), 1);
    EXPECT_EQ(dm->GetInstrumentSerialNumber(), L"P1001");
    EXPECT_EQ(dm->GetInstrumentModel(), L"QUORVEX 6174-C");
    EXPECT_EQ(dm->GetIdentity(), L"QUORVEX 6174-C v2.0.7 04/27/07 P1001");
    EXPECT_EQ(dm->GetChannel(3), 0);
    EXPECT_EQ(dm->GetChannel(4), 1);
    EXPECT_EQ(dm->GetDetectorData(0), nullptr);
    EXPECT_NE(dm->GetDataStore(0), nullptr);
    // The two channels do not share a store, and an index beyond them gives null.
    EXPECT_NE(dm->GetDataStore(0), dm->GetDataStore(1));
    EXPECT_EQ(dm->GetDataStore(2), nullptr);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    EXPECT_EQ(dm->GetHWConfig(), 0u);
}
} // namespace
