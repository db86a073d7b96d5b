// Every key of the three maps with its type and initial value, written out here from
// the instrument's key list, checked against a fresh data manager both ways.
#include "datamap/DataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
// Tags that let a table row name a C++ type. Value turns each one into a cast to the matching
// CElementObject, so a new tag needs a case there; without one the row reads as NaN and fails as a
// wrong type.
enum class Ty
{
    F,  // float
    U,  // unsigned int
    US, // unsigned short
    UC, // unsigned char
    I,  // int
    S,  // CString
    Modes,
    Unit,
    RangeMode,
    AmpMode,
    AFilter,
    AOutput,
    AImp,
    TEdge,
    TStart,
    TStop,
    TState,
    Stat,
    Chan,
    MathSrc,
    MathOp,
    Pwr,
    MeasFreq,
};

struct Row
{
    const char* key;
    // Exactly "AB" means the key is looked up in maps 0 and 1; any other text sends the row to map
    // 2.
    const char* maps; // "AB" or "C"
    Ty type;
    // Expected in map 0 or map 2, and in map 1 too when b is kSame. Enumerations are given by
    // their number, and text rows ignore both values.
    double a;
    // Expected in map 1 only. CHANID has a = 0 and b = 1, so each channel starts with its own
    // number.
    double b;
};

// A marker that must not be the real initial value of any key in map 1. It is a whole number that
// a double holds exactly, so comparing it with == or != is reliable.
constexpr double kSame = -12345; // b: same as a

// clang-format off
const Row kExpected[] = {
    {"LMV", "AB", Ty::F, 0, kSame},
    {"LMVBU", "AB", Ty::F, 0, kSame},
    {"LDMV", "AB", Ty::F, 0, kSame},
    {"LMP", "AB", Ty::F, 0, kSame},
    {"LMC", "AB", Ty::U, 0, kSame},
    {"ADCCOUNT", "AB", Ty::U, 0, kSame},
    {"LMFREQ", "AB", Ty::F, 0, kSame},
    {"WL", "AB", Ty::US, 400, kSame},
    {"MODE", "AB", Ty::Modes, 1, kSame},
    {"UNITS", "AB", Ty::Unit, 2, kSame},
    {"RANGE", "AB", Ty::US, 7, kSame},
    {"RANGEMODE", "AB", Ty::RangeMode, 1, kSame},
    {"AMPMODE", "AB", Ty::AmpMode, 0, kSame},
    {"ANALOGFILTER", "AB", Ty::AFilter, 0, kSame},
    {"DIGITALFILTER", "AB", Ty::U, 0, kSame},
    {"ANALOGOUTPUT", "AB", Ty::AOutput, 0, kSame},
    {"ANALOGIMP", "AB", Ty::AImp, 0, kSame},
    {"RESPONSIVITY", "AB", Ty::F, 1.0, kSame},
    {"DISPLAYPRECISION", "AB", Ty::I, 4, kSame},
    {"UNITPREFIX", "AB", Ty::I, 5, kSame},
    {"PMAXUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"PMINUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"PRGEUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"PMEANUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"PSTDEVUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"LDMVUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"FREQUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"REFUNITPREFIX", "AB", Ty::I, 5, kSame},
    {"OFFSET1PREFIX", "AB", Ty::I, 5, kSame},
    {"OFFSETPREFIX", "AB", Ty::I, 5, kSame},
    {"MULTIPLIER1", "AB", Ty::F, 1.0, kSame},
    {"MULTIPLIER2", "AB", Ty::F, 1.0, kSame},
    {"OFFSET1", "AB", Ty::F, 0, kSame},
    {"OFFSET1SCALED", "AB", Ty::F, 0, kSame},
    {"ZEROOFFSET", "AB", Ty::F, 0, kSame},
    {"ZEROOFFSETENABLE", "AB", Ty::I, 0, kSame},
    {"OFFSETUNITS", "AB", Ty::Unit, 2, kSame},
    {"REFVALUE", "AB", Ty::F, 0.001, 0},
    {"REFVALUESCALED", "AB", Ty::F, 0.001, 0},
    {"REFUNITS", "AB", Ty::Unit, 2, kSame},
    {"CHANID", "AB", Ty::I, 0, 1},
    {"DETPRESENT", "AB", Ty::I, 0, kSame},
    {"ATTSWITCH", "AB", Ty::I, 0, kSame},
    {"TEMPCOMPEN", "AB", Ty::I, 0, kSame},
    {"RDBKTHERMAVAIL", "AB", Ty::I, 0, kSame},
    {"DETECTORTEMP", "AB", Ty::F, 25.0, kSame},
    {"RDGDETTEMP", "AB", Ty::I, 0, kSame},
    {"TEMPPOLL", "AB", Ty::I, 1, kSame},
    {"I2CFAILURE", "AB", Ty::I, 0, kSame},
    {"RANGEING", "AB", Ty::I, 0, kSame},
    {"BUFFERLEVEL", "AB", Ty::F, 0, kSame},
    {"FILTERCHANGE", "AB", Ty::I, 0, kSame},
    {"LOOKUP", "AB", Ty::I, 0, kSame},
    {"AMPCALGAIN", "AB", Ty::F, 1.0, kSame},
    {"AMPCALOFFSET", "AB", Ty::F, 1.0, kSame},
    {"TRIGGEREDGE", "AB", Ty::TEdge, 1, kSame},
    {"TRIGGERHOLDOFF", "AB", Ty::F, 0, kSame},
    {"TRIGSTART", "AB", Ty::TStart, 0, kSame},
    {"TRIGSTOP", "AB", Ty::TStop, 0, kSame},
    {"TRIGSTATE", "AB", Ty::TState, 1, kSame},
    {"TRIGSTOPVAL", "AB", Ty::F, 0, kSame},
    {"TRIGSTOPTIME", "AB", Ty::I, 100, kSame},
    {"DETTIMEDLY", "AB", Ty::I, 100, kSame},
    {"MEASTIMEOUT", "AB", Ty::U, 1000, kSame},
    {"PULSETIMEOUT", "AB", Ty::I, 0, kSame},
    {"RMSFREQ", "AB", Ty::F, 5.027, kSame},
    {"RMSWINDOW", "AB", Ty::U, 100, kSame},
    {"THERMPREDICT", "AB", Ty::I, 1, kSame},
    {"THERMAUTOSCALE", "AB", Ty::I, 1, kSame},

    {"HINTTEXT", "C", Ty::S, 0, kSame},
    {"RUN", "C", Ty::I, 1, kSame},
    {"ANALOGCHAN", "C", Ty::I, 1, kSame},
    {"ADDRESS", "C", Ty::I, 1, kSame},
    {"ECHO", "C", Ty::I, 1, kSame},
    {"BEEPENABLED", "C", Ty::I, 1, kSame},
    {"DFLTBRIGHTNESS", "C", Ty::I, 6, kSame},
    {"CURRBRIGHTNESS", "C", Ty::I, 6, kSame},
    {"THUMBDRIVE", "C", Ty::I, 0, kSame},
    {"MEASVIEW", "C", Ty::I, 100, kSame},
    {"MEASPRIORITY", "C", Ty::I, 75, kSame},
    {"TRIGGEREXTENABLE", "C", Ty::UC, 3, kSame},
    {"STREAMINGENABLED", "C", Ty::I, 0, kSame},
    {"DOWNLOADPERCENT", "C", Ty::F, 0, kSame},
    {"PWRMGMTSTATE", "C", Ty::Pwr, 2, kSame},
    {"CALIBRATION", "C", Ty::I, 0, kSame},
    {"STATS", "C", Ty::F, 0, kSame},
    {"STATUNITS", "C", Ty::Unit, 2, kSame},
    {"STATPREFIX", "C", Ty::I, 5, kSame},
    {"STATTYPE", "C", Ty::Stat, 0, kSame},
    {"MATHSRC1", "C", Ty::MathSrc, 0, kSame},
    {"MATHSRC2", "C", Ty::MathSrc, 0, kSame},
    {"MATHOPERATOR", "C", Ty::MathOp, 0, kSame},
    {"MATHTYPE", "C", Ty::MathOp, 0, kSame},
    {"MATHDISP", "C", Ty::I, 0, kSame},
    {"MATHNUM", "C", Ty::F, 0, kSame},
    {"MATHUNITS", "C", Ty::Unit, 2, kSame},
    {"MATHPREFIX", "C", Ty::I, 5, kSame},
    {"BATBACKLIGHTLEVEL", "C", Ty::I, 3, kSame},
    {"ACBACKLIGHTLEVEL", "C", Ty::I, 3, kSame},
    {"BATBACKLIGHTPOWER", "C", Ty::I, 2, kSame},
    {"ACBACKLIGHTPOWER", "C", Ty::I, 1, kSame},
    {"BATSHUTDOWN", "C", Ty::I, 3, kSame},
    {"ACSHUTDOWN", "C", Ty::I, 4, kSame},
    {"STATSOURCE", "C", Ty::Chan, 0, kSame},
    {"STATTIME", "C", Ty::I, 0, kSame},
    {"TECCHAN", "C", Ty::I, 0, kSame},
    {"INMENU", "C", Ty::I, 0, kSame},
    {"BUFFERLEVEL", "C", Ty::F, 50.0, kSame},
    {"BATREFRESHFREQ", "C", Ty::I, 3, kSame},
    {"ACREFRESHFREQ", "C", Ty::I, 3, kSame},
    {"BATMEASUREMENTFREQ", "C", Ty::MeasFreq, 6, kSame},
    {"ACMEASUREMENTFREQ", "C", Ty::MeasFreq, 6, kSame},
};
// clang-format on

// The element's value as a double when it has the expected type, else NaN.
template <class T> double ValueAs(CDataObject* e)
{
    // The cast succeeds only for the exact element type, so an int element does not pass as
    // unsigned int even when the numbers agree.
    auto* typed = dynamic_cast<CElementObject<T>*>(e);
    if (!typed) return std::nan("");
    // A double holds every float and every 32-bit integer exactly, so nothing is lost on the way
    // to the comparison.
    return static_cast<double>(typed->GetValue());
}

// Picks the template argument for ValueAs from a tag known only at run time. The switch has no
// default, so a compiler that warns about unhandled enumerators can point at a tag left out.
double Value(CDataObject* e, Ty t)
{
    switch (t)
    {
    case Ty::F:
        return ValueAs<float>(e);
    case Ty::U:
        return ValueAs<unsigned int>(e);
    case Ty::US:
        return ValueAs<unsigned short>(e);
    case Ty::UC:
        return ValueAs<unsigned char>(e);
    case Ty::I:
        return ValueAs<int>(e);
    // Text has no numeric form. The key test handles text rows itself and moves on before it would
    // call this.
    case Ty::S:
        return std::nan("");
    case Ty::Modes:
        return ValueAs<enumModes>(e);
    case Ty::Unit:
        return ValueAs<enumUnitType>(e);
    case Ty::RangeMode:
        return ValueAs<enumRangeMode>(e);
    case Ty::AmpMode:
        return ValueAs<T_I2C_AMP_MODE>(e);
    case Ty::AFilter:
        return ValueAs<T_I2C_ANALOG_FILTER>(e);
    case Ty::AOutput:
        return ValueAs<T_I2C_ANALOG_OUTPUT>(e);
    case Ty::AImp:
        return ValueAs<T_I2C_ANALOG_IMP>(e);
    case Ty::TEdge:
        return ValueAs<enumTriggerEdge>(e);
    case Ty::TStart:
        return ValueAs<enumTriggerStart>(e);
    case Ty::TStop:
        return ValueAs<enumTriggerStop>(e);
    case Ty::TState:
        return ValueAs<enumTriggerState>(e);
    case Ty::Stat:
        return ValueAs<enumStatType>(e);
    case Ty::Chan:
        return ValueAs<eChannel>(e);
    case Ty::MathSrc:
        return ValueAs<enumMathSource>(e);
    case Ty::MathOp:
        return ValueAs<enumMathOperator>(e);
    case Ty::Pwr:
        return ValueAs<T_PWR_MGMT_STATE>(e);
    case Ty::MeasFreq:
        return ValueAs<enumMeasFreq>(e);
    }
    return std::nan("");
}

class KeyTableTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture object for every test, so each one sees a manager still
    // holding its initial values.
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
};

// Walks the table and looks each key up in the maps its row names, checking first that it exists,
// then its type, then its value. The trace adds the key and map number to any failure message,
// since all rows share the same assertions.
TEST_F(KeyTableTest, EveryExpectedKeyHasItsTypeAndInitialValue)
{
    for (const Row& row : kExpected)
    {
        // Converted to std::string because comparing two character pointers would compare
        // addresses, not text.
        const bool perChannel = std::string(row.maps) == "AB";
        for (int ch : perChannel ? std::vector<int>{0, 1} : std::vector<int>{2})
        {
            SCOPED_TRACE(std::string(row.key) + " in map " + std::to_string(ch));
            CDataObject* e = dm->Lookup(ch, CString(row.key));
            // A fatal check: the test stops here instead of going on to use a null element.
            ASSERT_NE(e, nullptr);
            if (row.type == Ty::S)
            {
                auto* s = dynamic_cast<CElementObject<CString>*>(e);
                ASSERT_NE(s, nullptr);
                // The initial text is a single space, not an empty string.
                EXPECT_EQ(s->GetValue(), L" ");
                continue;
            }
            // For REFVALUE, map 0 expects a = 0.001 and map 1 expects b = 0. For LMV, b is kSame,
            // so both maps expect 0.
            const double expected = (ch == 1 && row.b != kSame) ? row.b : row.a;
            const double got = Value(e, row.type);
            // NaN compares unequal to everything, so without this check a wrong type would show up
            // as a confusing value mismatch.
            ASSERT_FALSE(std::isnan(got)) << "wrong value type";
            // Both sides are narrowed to float because a table value such as 5.027 is a double
            // that a float element can hold only approximately.
            EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(expected));
        }
        // A per-channel key is not in the instrument map and the reverse (except the
        // one key that is in all three, BUFFERLEVEL).
        if (std::string(row.key) != "BUFFERLEVEL")
        {
            // Instrument keys are tested against map 0 only; the test below compares the full key
            // list of map 1 as well.
            if (perChannel)
                EXPECT_EQ(dm->Lookup(2, CString(row.key)), nullptr) << row.key;
            else
                EXPECT_EQ(dm->Lookup(0, CString(row.key)), nullptr) << row.key;
        }
    }
}

// The reverse direction: every key the manager holds must appear in the table, so a key added to
// the manager alone fails here.
TEST_F(KeyTableTest, NoKeyBeyondTheExpectedOnes)
{
    std::set<std::string> channelKeys, instrumentKeys;
    // BUFFERLEVEL has one row of each kind and so lands in both sets, which makes 69 + 43 = 112
    // rows in all.
    for (const Row& row : kExpected)
        (std::string(row.maps) == "AB" ? channelKeys : instrumentKeys).insert(row.key);
    // The sizes are fixed so that a row dropped from the table is noticed; adding a key means
    // changing the row list and these numbers together.
    ASSERT_EQ(channelKeys.size(), 69u);
    ASSERT_EQ(instrumentKeys.size(), 43u);
    for (int ch = 0; ch < 3; ++ch)
    {
        const auto& expected = ch < 2 ? channelKeys : instrumentKeys;
        const auto keys = dm->GetKeys(ch);
        // Equal sizes together with the membership check below catch both a key left out of a map
        // and one too many.
        EXPECT_EQ(keys.size(), expected.size()) << "map " << ch;
        for (const CString& key : keys)
            EXPECT_TRUE(expected.count(key.ToUtf8())) << key.ToUtf8() << " in map " << ch;
    }
}

TEST_F(KeyTableTest, LookupIsExactAndAddsNothing)
{
    // LMV belongs to the two channel maps, so the instrument map must not find it. The next lines
    // show that case matters and that map numbers outside 0 to 2 give null.
    EXPECT_EQ(dm->Lookup(2, L"LMV"), nullptr);
    EXPECT_EQ(dm->Lookup(0, L"lmv"), nullptr);
    EXPECT_EQ(dm->Lookup(3, L"LMV"), nullptr);
    EXPECT_EQ(dm->Lookup(-1, L"LMV"), nullptr);
    CDataObject* a = dm->Lookup(0, L"LMV");
    CDataObject* b = dm->Lookup(1, L"LMV");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each channel has its own LMV element, so setting one leaves the other alone.
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<CElementObject<float>*>(a), nullptr);
    // Repeated after the failed lookups: a lookup that inserted missing keys would have raised
    // these counts to 70 and 44.
    EXPECT_EQ(dm->GetKeys(0).size(), 69u);
    EXPECT_EQ(dm->GetKeys(2).size(), 43u);
}

// Checks state kept outside the key maps: presets, wavelengths, range limits, identity, selectors
// and data stores.
TEST_F(KeyTableTest, FieldsStartAsGiven)
{
    const unsigned int* presets = nullptr;
    // The flag is already 1 although no preset was set, so a first reader knows to fetch them.
    EXPECT_EQ(dm->GetDigitalFilterPresetsChanged(0), 1);
    // The call returns the number of presets and points the argument at them; the fatal check on 4
    // protects the indexing below.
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
    // The two channels start with different scales: range 3 gives 4 on channel 0 and 6 on channel
    // 1. Small whole numbers are exact in float, so plain equality is enough.
    for (int r = 0; r < 8; ++r)
    {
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
    // Selector 3 stands for the current channel, which starts as 0, and selector 4 for the other
    // one.
    EXPECT_EQ(dm->GetChannel(3), 0);
    EXPECT_EQ(dm->GetChannel(4), 1);
    // Null until a head is attached with SetDetectorData.
    EXPECT_EQ(dm->GetDetectorData(0), nullptr);
    // Channels 0 and 1 each have their own store from the start, and there is none for the
    // instrument map.
    EXPECT_NE(dm->GetDataStore(0), nullptr);
    EXPECT_NE(dm->GetDataStore(0), dm->GetDataStore(1));
    EXPECT_EQ(dm->GetDataStore(2), nullptr);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    EXPECT_EQ(dm->GetHWConfig(), 0u);
}
} // namespace
