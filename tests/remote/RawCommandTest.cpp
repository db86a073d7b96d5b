/*
 * Checks how one command piece is split into keyword, query mark and parameters, how parameters
 * are tested and converted, and how the pool behind the command objects grows and reuses them. The
 * two table-driven tests parse one case each and compare every getter with the expected row.
 * Testing a parameter and converting it are separate steps: a token can fail the character test
 * and still convert, or pass it and read as zero.
 */
#include "remote/RawCommand.h"

#include "remote/ObjectPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One piece of a command line and what Parse must make of it; count is the number of parameters
// that are not empty.
struct PieceCase
{
    const wchar_t* piece;
    const wchar_t* keyword;
    bool query;
    const wchar_t* params;
    int count;
};

class ParsePiece : public ::testing::TestWithParam<PieceCase>
{
};

TEST_P(ParsePiece, SplitsKeywordQueryAndParameters)
{
    const PieceCase& c = GetParam();
    CRawCommand raw;
    raw.Parse(CString(c.piece));
    EXPECT_EQ(raw.GetKeyword(), CString(c.keyword));
    EXPECT_EQ(raw.IsQuery() != 0, c.query);
    EXPECT_EQ(raw.GetParamText(), CString(c.params));
    EXPECT_EQ(raw.GetParamCount(), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ParsePiece,
    ::testing::Values(PieceCase{L"*IDN?", L"*IDN", true, L"", 0},
                      PieceCase{L"*IDN", L"*IDN", false, L"", 0},
                      PieceCase{L"PM:CHAN? 2", L"PM:CHAN", true, L"2", 1},
                      // a blank before the '?' makes it a parameter, not a query
                      PieceCase{L"PM:CHAN ?", L"PM:CHAN", false, L"?", 1},
                      PieceCase{L"PM:CORR 1,2,3", L"PM:CORR", false, L"1,2,3", 3},
                      PieceCase{L"  PM:UNITS   3  ", L"PM:UNITS", false, L"  3", 1},
                      PieceCase{L"\r\n\t PM:MODE 1\r\n", L"PM:MODE", false, L"1", 1},
                      // a tab does not separate the keyword from its parameters
                      PieceCase{L"PM:MODE\t1", L"PM:MODE\t1", false, L"", 0},
                      PieceCase{L"", L"", false, L"", 0}, PieceCase{L"   ", L"", false, L"", 0},
                      PieceCase{L"?", L"", true, L"", 0}, PieceCase{L"A?? 1", L"A?", true, L"1", 1},
                      PieceCase{L"X 1,,2", L"X", false, L"1,,2", 2},
                      PieceCase{L"X ,1,2,", L"X", false, L",1,2,", 2},
                      PieceCase{L"X ,,,", L"X", false, L",,,", 0},
                      PieceCase{L"X 1, 2", L"X", false, L"1, 2", 2}));

TEST(RawCommandParse, ResetsFieldsOfAReusedObject)
{
    // Command objects are pooled and parsed again, so the query flag and the parameter of the
    // first text must not survive the second.
    CRawCommand raw;
    raw.Parse(CString(L"PM:CHAN? 2"));
    raw.Parse(CString(L"*RST"));
    EXPECT_EQ(raw.GetKeyword(), CString(L"*RST"));
    EXPECT_FALSE(raw.IsQuery());
    EXPECT_EQ(raw.GetParamCount(), 0);
}

TEST(RawCommandParams, TokensAreSplitAtCommasOnly)
{
    CRawCommand raw;
    raw.Parse(CString(L"X ,1,, 2 ,3,"));
    // The index counts non-empty tokens: of ,1,, 2 ,3, they are 1, 2 with its blanks, and 3. An
    // index outside 0 to 2 gives an empty string.
    ASSERT_EQ(raw.GetParamCount(), 3);
    EXPECT_EQ(raw.GetParam(0), CString(L"1"));
    EXPECT_EQ(raw.GetParam(1), CString(L" 2 "));
    EXPECT_EQ(raw.GetParam(2), CString(L"3"));
    EXPECT_EQ(raw.GetParam(3), CString());
    EXPECT_EQ(raw.GetParam(-1), CString());
    // the stored text is never changed by the accessors
    EXPECT_EQ(raw.GetParamText(), CString(L",1,, 2 ,3,"));
}

// A token with the expected results of both character tests and both conversions, which need not
// agree.
struct TokenCase
{
    const wchar_t* token;
    bool isInt;
    bool isFloat;
    long asInt;
    float asFloat;
};

class ParamToken : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(ParamToken, CharacterTestsAndConversions)
{
    const TokenCase& c = GetParam();
    CRawCommand raw;
    // Parse takes one blank after the keyword, so leading blanks in the token itself reach the
    // tests.
    raw.Parse(CString(L"X ") + CString(c.token));
    EXPECT_EQ(raw.IsParamInt(0) != 0, c.isInt) << CString(c.token).ToUtf8();
    EXPECT_EQ(raw.IsParamFloat(0) != 0, c.isFloat) << CString(c.token).ToUtf8();
    EXPECT_EQ(raw.GetParamInt(0), c.asInt);
    EXPECT_FLOAT_EQ(raw.GetParamFloat(0), c.asFloat);
}

// The conversions stop at the first character they cannot use: 1E3 is 1 as an integer and 1000 as
// a float, and 12A reads 12 although both tests reject it. 0X1F must read 0 as a float, where the
// C function strtof would accept it as hexadecimal 31.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ParamToken,
    ::testing::Values(
        TokenCase{L"5", true, true, 5, 5.0f}, TokenCase{L"-5", true, true, -5, -5.0f},
        TokenCase{L"+7", true, true, 7, 7.0f}, TokenCase{L"1E3", false, true, 1, 1000.0f},
        TokenCase{L"2.5", false, true, 2, 2.5f}, TokenCase{L"-1.5E-3", false, true, -1, -0.0015f},
        // characters only, not the form
        TokenCase{L"+-1", true, true, 0, 0.0f}, TokenCase{L"1-2", true, true, 1, 1.0f},
        TokenCase{L"E", false, true, 0, 0.0f}, TokenCase{L"  3", false, false, 3, 3.0f},
        TokenCase{L"12A", false, false, 12, 12.0f}, TokenCase{L"ABC", false, false, 0, 0.0f},
        TokenCase{L"0X1F", false, false, 0, 0.0f}));

// An empty token holds no wrong character, so neither test reveals a missing parameter;
// GetParamCount does.
TEST(RawCommandParams, MissingTokenPassesBothTestsAndReadsZero)
{
    CRawCommand raw;
    raw.Parse(CString(L"PM:CORR 1,2,3"));
    EXPECT_TRUE(raw.IsParamInt(3));
    EXPECT_TRUE(raw.IsParamFloat(3));
    EXPECT_EQ(raw.GetParamInt(3), 0);
    EXPECT_EQ(raw.GetParamFloat(3), 0.0f);
}

TEST(RawCommandParams, HexAcceptsPrefix)
{
    // The prefix is optional and digits are always hexadecimal, so 10 reads as 16.
    CRawCommand raw;
    raw.Parse(CString(L"MEM:READ 0X40D00004,FF,10"));
    EXPECT_EQ(raw.GetParamHex(0), 0x40D00004ul);
    EXPECT_EQ(raw.GetParamHex(1), 0xFFul);
    EXPECT_EQ(raw.GetParamHex(2), 0x10ul);
    EXPECT_EQ(raw.GetParamHex(3), 0ul);
}

// The largest float is about 3.4E38. Converting a larger double to float is undefined in C++,
// while an infinity with the right sign can be caught by a range check.
TEST(RawCommandParams, FloatBeyondSingleRangeIsInfiniteNotUndefined)
{
    CRawCommand raw;
    raw.Parse(CString(L"X 1E39,-1E39"));
    EXPECT_TRUE(std::isinf(raw.GetParamFloat(0)));
    EXPECT_GT(raw.GetParamFloat(0), 0.0f);
    EXPECT_TRUE(std::isinf(raw.GetParamFloat(1)));
    EXPECT_LT(raw.GetParamFloat(1), 0.0f);
}

TEST(RawCommandPool, GrowsByHundredAndHandsOutOldestReleasedFirst)
{
    using Pool = CRawCommand::Pool;
    // Take whatever is free so the next allocation has to grow the pool.
    std::vector<CRawCommand*> held;
    while (Pool::FreeCount() > 0)
        held.push_back(CRawCommand::Allocate());
    const int before = Pool::CreatedCount();
    // The pool is empty here, so 101 objects need two blocks of 100 and leave 99 free.
    for (int i = 0; i < 101; ++i)
        held.push_back(CRawCommand::Allocate());
    EXPECT_EQ(Pool::CreatedCount() - before, 200);
    // Takes those 99 as well; otherwise they would be handed out before the two released below.
    while (Pool::FreeCount() > 0)
        held.push_back(CRawCommand::Allocate());

    // Released in the order x, y and expected back in that order; a pool that hands out the latest
    // release first would give y.
    CRawCommand* x = held[10];
    CRawCommand* y = held[3];
    CRawCommand::Release(x);
    CRawCommand::Release(y);
    EXPECT_EQ(CRawCommand::Allocate(), x);
    EXPECT_EQ(CRawCommand::Allocate(), y);
    EXPECT_EQ(Pool::CreatedCount() - before, 200);
    // x and y are in use again and still listed in held, so each object goes back exactly once.
    for (CRawCommand* p : held)
        CRawCommand::Release(p);
}
} // namespace
