/*
 * Checks that a CElementObject keeps the last value set, for every value type listed in AllTypes
 * and while two threads share it. Samples supplies two values per type, and the typed suite runs
 * one test body over them, setting the first, the second and the first again. The sharing test
 * alternates two known values on a writer thread while the main thread checks that each read
 * matches one of them.
 */
#include "datamap/ElementObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <thread>

namespace
{
// Two distinct values of each type, one of them at an edge of the type.
template <class T> struct Samples
{
    static T First() { return static_cast<T>(3); }
    // The enumerations in AllTypes use this primary template, so INT_MIN is cast to types that
    // need not name it; the element must hand it back unchanged, without a range check.
    static T Second() { return static_cast<T>(INT_MIN); }
};
template <> struct Samples<float>
{
    static float First() { return 1.5f; }
    static float Second() { return -FLT_MAX; }
};
template <> struct Samples<unsigned int>
{
    static unsigned int First() { return 7; }
    static unsigned int Second() { return UINT_MAX; }
};
template <> struct Samples<unsigned short>
{
    static unsigned short First() { return 400; }
    static unsigned short Second() { return 65535; }
};
template <> struct Samples<unsigned char>
{
    static unsigned char First() { return 3; }
    static unsigned char Second() { return 255; }
};
template <> struct Samples<int>
{
    static int First() { return -1; }
    static int Second() { return INT_MAX; }
};
template <> struct Samples<CString>
{
    static CString First() { return CString(L" "); }
    static CString Second() { return CString(L"W/cm\u00B2 \u00B5J"); }
};

template <class T> class ElementRoundTrip : public ::testing::Test
{
};

using AllTypes =
    ::testing::Types<float, unsigned int, unsigned short, unsigned char, int, CString, enumModes,
                     enumUnitType, enumRangeMode, T_I2C_AMP_MODE, T_I2C_ANALOG_FILTER,
                     T_I2C_ANALOG_OUTPUT, T_I2C_ANALOG_IMP, enumTriggerEdge, enumTriggerStart,
                     enumTriggerStop, enumTriggerState, enumStatType, eChannel, enumMathSource,
                     enumMathOperator, T_PWR_MGMT_STATE, enumMeasFreq>;
TYPED_TEST_SUITE(ElementRoundTrip, AllTypes);

TYPED_TEST(ElementRoundTrip, KeepsTheInitialValueAndTheLastOneSet)
{
    using T = TypeParam;
    CElementObject<T> e(Samples<T>::First());
    EXPECT_TRUE(e.GetValue() == Samples<T>::First());
    e.SetValue(Samples<T>::Second());
    EXPECT_TRUE(e.GetValue() == Samples<T>::Second());
    e.SetValue(Samples<T>::First());
    EXPECT_TRUE(e.GetValue() == Samples<T>::First());
    // Reachable through the base and told apart by its value type.
    CDataObject* base = &e;
    EXPECT_NE(dynamic_cast<CElementObject<T>*>(base), nullptr);
    // Skipped for float, where both casts name the same type and the second would rightly succeed.
    if constexpr (!std::is_same_v<T, float>)
    {
        EXPECT_EQ(dynamic_cast<CElementObject<float>*>(base), nullptr);
    }
}

TEST(ElementTypes, EnumerationsAreFourBytesAndTheTableHasTwentyThree)
{
    // AllTypes above lists the same 23 types, so a type added to the table needs an entry there as
    // well.
    EXPECT_EQ(kElementTypeCount, 23);
    EXPECT_EQ(sizeof(enumModes), 4u);
    EXPECT_EQ(sizeof(T_PWR_MGMT_STATE), 4u);
    EXPECT_EQ(sizeof(enumMeasFreq), 4u);
}

// One thread writes while another reads: a reader sees one of the values written,
// whole (ThreadSanitizer builds check that the accesses do not race).
TEST(ElementSharing, ReadersSeeWholeValuesWhileAnotherThreadWrites)
{
    CElementObject<float> number(1.0f);
    CElementObject<CString> text(CString(L"first text"));
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                // Both elements start with a value from their own pair, so a read that comes
                // before the first write passes too.
                number.SetValue(i % 2 ? 1.0f : 2.0f);
                // The texts differ in length and content, so a mixture of the two would equal
                // neither.
                text.SetValue(i % 2 ? CString(L"first text") : CString(L"a second, longer text"));
            }
        });
    for (int i = 0; i < 20000; ++i)
    {
        const float v = number.GetValue();
        ASSERT_TRUE(v == 1.0f || v == 2.0f);
        const CString s = text.GetValue();
        ASSERT_TRUE(s == L"first text" || s == L"a second, longer text");
    }
    stop = true;
    writer.join();
}
} // namespace
