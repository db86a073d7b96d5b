// Digit walks of the float and int edit fields: keys in; text, cursor and value out.
#include "EditFixture.h"

#include "ui/controls/edit/OwnFloatEdit.h"
#include "ui/controls/edit/OwnIntEdit.h"

#include <cfloat>
#include <climits>

using namespace edittest;
namespace probe = platform::gui::probe;

namespace
{
const auto* g_env = ::testing::AddGlobalTestEnvironment(new shelltest::BoardEnvironment);

struct FloatWalk
{
    const char* name;
    float maximum;
    int decimals;
    float value;
    const char* keys;
    const wchar_t* text; // what the field shows after the keys
    int cursor;
    bool editing;
    float committed;
};

const FloatWalk kFloatWalks[] = {
    {"EnterPadsToTheMaximum", 999.999f, 3, 12.5f, "E", L"012.500", 0, true, 12.5f},
    {"UpOnTheFirstDigit", 999.999f, 3, 12.5f, "EU", L"112.500", 0, true, 12.5f},
    {"RightSkipsThePoint", 999.999f, 3, 12.5f, "EURRR", L"112.500", 4, true, 12.5f},
    {"EnterCommits", 999.999f, 3, 12.5f, "EURRRE", L"112.500", -1, false, 112.5f},
    {"DownOnZeroIsNine", 999.999f, 3, 12.5f, "ED", L"912.500", 0, true, 12.5f},
    {"UpOnNineIsZeroNoCarry", 9.99f, 2, 9.0f, "EU", L"0.00", 0, true, 9.0f},
    {"LeftWrapsToTheLastDecimal", 999.999f, 3, 12.5f, "EL", L"012.500", 6, true, 12.5f},
    {"LeftSkipsThePointBack", 999.999f, 3, 12.5f, "ELLLL", L"012.500", 2, true, 12.5f},
    {"EscAfterChangesKeepsTheOld", 999.999f, 3, 12.5f, "EUUX", L"12.500", -1, false, 12.5f},
    {"F4DropsUncommittedDigits", 999.999f, 3, 12.5f, "EUF", L"012.500", 0, true, 12.5f},
    {"F4StartsTheEditToo", 999.999f, 3, 12.5f, "F", L"012.500", 0, true, 12.5f},
    // No decimals: no point, the cursor ends on the last digit.
    {"NoDecimalsHasNoPoint", 999.0f, 0, 42.0f, "E", L"042", 0, true, 42.0f},
    {"NoDecimalsLastDigit", 999.0f, 0, 42.0f, "ELU", L"043", 2, true, 42.0f},
    {"NoDecimalsWrapsToFirst", 999.0f, 0, 42.0f, "ELR", L"042", 0, true, 42.0f},
    {"NoDecimalsCommit", 999.0f, 0, 42.0f, "ERUE", L"52", -1, false, 52.0f},
    // A maximum of 1 or less still shows the integer digit printf gives.
    {"SmallMaximumKeepsOneDigit", 0.5f, 2, 0.25f, "ELL", L"0.25", 2, true, 0.25f},
    // A value wider than the maximum's digits: the edit covers the whole text.
    {"WideValueLastDigit", 99.9f, 1, 1234.5f, "ELU", L"1234.6", 5, true, 1234.5f},
    {"WideValueFirstDigit", 99.9f, 1, 1234.5f, "EU", L"2234.5", 0, true, 1234.5f},
    {"WideValueCommit", 99.9f, 1, 1234.5f, "ELUE", L"1234.6", -1, false, 1234.6f},
    // The sign stays in front of the padding and the cursor never rests on it.
    {"NegativeStartsOnADigit", 999.999f, 1, -12.5f, "E", L"-012.5", 1, true, -12.5f},
    {"NegativeRightWrapsPastTheSign", 999.999f, 1, -12.5f,
     "EL"
     "R",
     L"-012.5", 1, true, -12.5f},
    {"NegativeCommit", 999.999f, 1, -12.5f, "ERUE", L"-22.5", -1, false, -22.5f},
    // An entry above the float's range is clamped, not turned into infinity.
    {"EntryAboveTheRangeIsClamped", 1.0f, 0, FLT_MAX, "EUE",
     L"340282346638528859811704183484516925440", -1, false, FLT_MAX},
};

class FloatWalkTest : public EditTest, public ::testing::WithParamInterface<FloatWalk>
{
};
} // namespace

TEST_P(FloatWalkTest, KeysGiveTextCursorAndValue)
{
    const FloatWalk& w = GetParam();
    COwnFloatEdit f;
    Make(f, CRect(10, 10, 200, 40), 7);
    f.SetDecimals(w.decimals);
    f.SetMaximum(w.maximum);
    f.SetFloatValue(w.value);
    Press(f, w.keys);
    EXPECT_EQ(f.GetText(), w.text);
    EXPECT_EQ(f.GetCursor(), w.cursor);
    EXPECT_EQ(f.IsEditing() != FALSE, w.editing);
    EXPECT_FLOAT_EQ(f.GetFloatValue(), w.committed);
    if (w.editing)
    {
        EXPECT_EQ(f.GetEditLength(), f.GetEditText().GetLength());
        EXPECT_LT(f.GetCursor(), f.GetEditLength());
    }
    EXPECT_TRUE(m_parent.m_keys.empty()) << "every key of the walk is the field's";
}

INSTANTIATE_TEST_SUITE_P(Walks, FloatWalkTest, ::testing::ValuesIn(kFloatWalks),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
struct IntWalk
{
    const char* name;
    int digits;
    int value;
    const char* keys;
    const wchar_t* text;
    int cursor;
    bool editing;
    int committed;
    int digitsAfter;
};

const IntWalk kIntWalks[] = {
    {"PaddedToTheDigitCount", 5, 42, "", L"00042", -1, false, 42, 5},
    {"EnterStartsOnTheFirstDigit", 5, 42, "E", L"00042", 0, true, 42, 5},
    {"CommitDropsLeadingZeros", 5, 42, "EE", L"42", -1, false, 42, 2},
    {"LeftWrapsToTheLastDigit", 5, 42, "ELU", L"00043", 4, true, 42, 5},
    {"RightWrapsToTheFirst", 5, 42, "ERRRRRU", L"10042", 0, true, 42, 5},
    {"CommitOfAnEditedDigit", 5, 42, "ELUE", L"43", -1, false, 43, 2},
    {"DownOnZeroIsNine", 5, 42, "ED", L"90042", 0, true, 42, 5},
    {"EscRestoresAndCommitsTheOld", 5, 42, "EUUX", L"42", -1, false, 42, 2},
    {"F4KeepsChangedDigits", 5, 42, "EUF", L"10042", 0, true, 42, 5},
    {"EscOutsideAnEditIsPassed", 5, 42, "X", L"00042", -1, false, 42, 5},
    // Wider than the digit count: every digit can be reached.
    {"WideValueLastDigit", 2, 12345, "ELU", L"12346", 4, true, 12345, 2},
    {"NegativeSkipsTheSign", 3, -5, "ER", L"-005", 2, true, -5, 3},
    {"NegativeCommit", 3, -5, "ELUE", L"-6", -1, false, -6, 1},
    // Beyond the int's range: clamped, never wrapped to a negative number; the digit
    // count keeps its former value when the text is longer than eight.
    {"EntryAboveTheRangeIsClamped", 8, 2000000000, "EUE", L"2147483647", -1, false, INT_MAX, 8},
};

class IntWalkTest : public EditTest, public ::testing::WithParamInterface<IntWalk>
{
};
} // namespace

TEST_P(IntWalkTest, KeysGiveTextCursorAndValue)
{
    const IntWalk& w = GetParam();
    COwnIntEdit f;
    Make(f, CRect(10, 10, 200, 40), 8);
    f.SetNumDigits(w.digits);
    f.SetIntValue(w.value);
    Press(f, w.keys);
    EXPECT_EQ(f.GetText(), w.text);
    EXPECT_EQ(f.GetCursor(), w.cursor);
    EXPECT_EQ(f.IsEditing() != FALSE, w.editing);
    EXPECT_EQ(f.GetIntValue(), w.committed);
    EXPECT_EQ(f.GetNumDigits(), w.digitsAfter);
    if (w.editing)
    {
        EXPECT_LT(f.GetCursor(), f.GetEditText().GetLength());
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, IntWalkTest, ::testing::ValuesIn(kIntWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, KeysNotTakenGoToTheParent)
{
    COwnFloatEdit f;
    COwnIntEdit i;
    Make(f, CRect(10, 10, 120, 40), 7);
    Make(i, CRect(10, 50, 120, 80), 8);
    // Outside an edit the arrows and Esc are the parent's; F1 always is.
    Press(f, "UDLRX1");
    Press(i, "UDLRX1");
    const std::vector<UINT> passed = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_ESCAPE, VK_F1};
    std::vector<UINT> both = passed;
    both.insert(both.end(), passed.begin(), passed.end());
    EXPECT_EQ(m_parent.m_keys, both);
    m_parent.m_keys.clear();
    // In an edit only F1 goes on.
    Press(f, "EUDLR1");
    Press(i, "EUDLR1");
    EXPECT_EQ(m_parent.m_keys, (std::vector<UINT>{VK_F1, VK_F1}));
}

TEST_F(EditTest, FocusSendsTheEditFocusAndTurnsTheBorder)
{
    COwnFloatEdit f;
    COwnIntEdit i;
    Make(f, CRect(10, 10, 120, 40), 7);
    Make(i, CRect(10, 50, 120, 80), 8);
    f.SetFocus();
    i.SetFocus();
    m_parent.SetFocus();
    EXPECT_EQ(m_parent.m_focus, (std::vector<FocusNote>{{7, 1}, {7, 0}, {8, 1}, {8, 0}}));
    // The border follows: on the focused field only, drawn in the border colour.
    f.SetFocus();
    platform::gui::PaintNow();
    EXPECT_EQ(probe::Pixel(10, 10), kText);
    EXPECT_EQ(probe::Pixel(10, 50), kBack);
    // Focus changes do not end an edit.
    Press(f, "EU");
    i.SetFocus();
    EXPECT_TRUE(f.IsEditing());
    platform::gui::PaintNow();
    EXPECT_EQ(probe::Pixel(10, 10), kBack);
    EXPECT_EQ(probe::Pixel(10, 50), kText);
}

namespace
{
struct CellCase
{
    float maximum;
    int decimals;
    float value;
    bool border;
};
const CellCase kCells[] = {
    {999.999f, 3, 12.5f, false}, // the point's cell is skipped
    {999.0f, 0, 42.0f, true},    // no point: the last cell ends at the text's edge
    {99.9f, 1, 1234.5f, false},  // wider than the maximum
    {999.999f, 1, -12.5f, true}, // signed
};
} // namespace

TEST_F(EditTest, InvertedCellFollowsTheCursorAndStaysInsideTheText)
{
    std::vector<std::unique_ptr<COwnFloatEdit>> fields;
    int y = 10;
    for (const CellCase& c : kCells)
    {
        SCOPED_TRACE(c.value);
        auto f = std::make_unique<COwnFloatEdit>();
        const CRect rect(20, y, 220, y + 36);
        Make(*f, rect, 10 + y);
        f->SetBorder(c.border ? TRUE : FALSE);
        CFont font;
        LOGFONT lf{};
        f->GetFont()->GetLogFont(&lf);
        lf.lfHeight = 28;
        font.CreateFontIndirect(&lf);
        f->SetFont(&font);
        f->SetDecimals(c.decimals);
        f->SetMaximum(c.maximum);
        f->SetFloatValue(c.value);
        Press(*f, "E");
        const int textRight = rect.right - (c.border ? 1 : 0) - 1;
        // Two rows inside the cell, above the glyphs.
        const int b = c.border ? 1 : 0;
        const CRect band(rect.left + b, rect.top + 2, rect.right - b, rect.top + 4);
        int lastRight = -1;
        const int digits = [&]
        {
            int n = 0;
            const CString text = f->GetEditText();
            for (wchar_t ch : text.str())
                n += ch >= L'0' && ch <= L'9';
            return n;
        }();
        for (int step = 0; step < digits; ++step)
        {
            platform::gui::PaintNow();
            auto [left, right] = CellSpan(band, kText);
            ASSERT_GE(left, 0) << "no cell at cursor " << f->GetCursor();
            EXPECT_GT(left, lastRight) << "cells move right with the cursor";
            EXPECT_LT(right, textRight) << "cell past the text at cursor " << f->GetCursor();
            lastRight = right;
            Press(*f, "R");
        }
        EXPECT_GE(lastRight, textRight - 3) << "the last digit's cell ends at the text's edge";
        Press(*f, "L");
        fields.push_back(std::move(f));
        y += 45;
    }
    platform::gui::PaintNow();
    probe::SavePng(ScreenPath("edit_fields.png"), CRect(0, 0, 240, y));
}
