// The command reference (docs/commands.md) against the keyword table. A keyword is
// documented where it stands in backticks in the first cell of a table row; the forms of
// one command share their row.
#include "remote/KeywordTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A file that can't be opened gives an empty string, not an error; the caller has to test for
// that.
std::string ReadReference()
{
    std::ifstream file(ZE_SOURCE_DIR "/docs/commands.md", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Narrow(const wchar_t* form)
{
    std::string s;
    for (; *form; ++form)
        s += static_cast<char>(*form); // keywords are ASCII
    return s;
}

// The backticked texts of the first cell of every table row, one list per row.
std::vector<std::vector<std::string>> DocumentedRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // A table row must have its '|' as the very first character; an indented row is passed
        // over.
        if (line.empty() || line[0] != '|') continue;
        const std::size_t end = line.find('|', 1);
        // The cell starts at index 1, so its length is end - 1: in "| `PM:ATT` | x |" the second
        // bar is at 11 and ten characters are taken. Without a second bar the rest of the line is
        // the cell.
        const std::string cell = line.substr(1, end == std::string::npos ? end : end - 1);
        std::vector<std::string> row;
        // Backticks are taken in pairs from left to right; one without a partner ends the search
        // in this cell.
        for (std::size_t open = cell.find('`'); open != std::string::npos;)
        {
            const std::size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            row.push_back(cell.substr(open + 1, close - open - 1));
            open = cell.find('`', close + 1);
        }
        // Heading and separator rows have no backticks in their first cell and drop out here.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The four sets are filled independently, so one keyword can stand in several of them. An empty
// Drift means that reference and table agree.
struct Drift
{
    std::set<std::string> missing;  // a form of the table the reference lacks
    std::set<std::string> unknown;  // a documented keyword the table lacks
    std::set<std::string> repeated; // documented in more than one place
    std::set<std::string> mixed;    // a row that holds forms of two commands
    bool operator==(const Drift&) const = default;
};

std::string Show(const std::set<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

Drift Compare(const std::string& text)
{
    std::size_t count = 0;
    const CommandClassEntry* table = GetKeywordTable(count);
    // Relies on a form standing once in the whole table; for a repeated one just the last index
    // would be kept.
    std::map<std::string, std::size_t> entryOf; // form -> entry index
    for (std::size_t i = 0; i < count; ++i)
        for (const wchar_t* form : table[i].forms)
            if (form) entryOf[Narrow(form)] = i;

    Drift drift;
    std::set<std::string> seen;
    for (const std::vector<std::string>& row : DocumentedRows(text))
    {
        std::set<std::size_t> entries;
        for (const std::string& keyword : row)
        {
            // A second sight counts as repeated even within one row. The keyword is still looked
            // up afterwards, so it can be unknown or mixed as well.
            if (!seen.insert(keyword).second) drift.repeated.insert(keyword);
            auto it = entryOf.find(keyword);
            if (it == entryOf.end())
                drift.unknown.insert(keyword);
            else
                entries.insert(it->second);
        }
        // Two forms of one command share an index and count once, and unknown keywords add none.
        // When a row is mixed, its whole content is reported, unknown keywords included.
        if (entries.size() > 1)
            for (const std::string& keyword : row)
                drift.mixed.insert(keyword);
    }
    // Has to wait until all rows are read, since a form may be documented anywhere in the text.
    for (const auto& [form, entry] : entryOf)
        if (!seen.count(form)) drift.missing.insert(form);
    return drift;
}
} // namespace

TEST(CommandReferenceTest, DocumentsEveryFormOfTheKeywordTableAndNothingElse)
{
    const std::string text = ReadReference();
    // An empty text would otherwise report the whole table as undocumented.
    ASSERT_FALSE(text.empty()) << "docs/commands.md not found";
    const Drift drift = Compare(text);
    EXPECT_TRUE(drift.missing.empty()) << "not documented: " << Show(drift.missing);
    EXPECT_TRUE(drift.unknown.empty()) << "no such keyword: " << Show(drift.unknown);
    EXPECT_TRUE(drift.repeated.empty()) << "documented twice: " << Show(drift.repeated);
    EXPECT_TRUE(drift.mixed.empty()) << "one row, two commands: " << Show(drift.mixed);
}

// Each edit of the real reference must be seen by the comparison.
TEST(CommandReferenceTest, AnEditedReferenceIsCaught)
{
    struct Case
    {
        const char* what;
        std::string from, to;
        Drift expected;
    };
    // One edit can cause several kinds of drift. In the last case CLEAR gives way to COUNT: CLEAR
    // is now missing, COUNT is repeated because its own row still has it, and CL and COUNT are
    // mixed.
    const Case cases[] = {
        {"a command left out", "| `PM:DS:SIZE` |", "| size |", {{"PM:DS:SIZE"}, {}, {}, {}}},
        {"a second form left out",
         "| `PM:ATT`, `PM:ATTENUATOR` |",
         "| `PM:ATT` |",
         {{"PM:ATTENUATOR"}, {}, {}, {}}},
        {"a misspelt form",
         "| `PM:DS:SIZE` |",
         "| `PM:DS:SIZ` |",
         {{"PM:DS:SIZE"}, {"PM:DS:SIZ"}, {}, {}}},
        {"an unknown keyword added",
         "## Root\n",
         "## Root\n\n| `PM:NOSUCH` | x |\n",
         {{}, {"PM:NOSUCH"}, {}, {}}},
        {"a keyword twice", "| `PM:COND` |", "| `PM:COND`, `PM:COND` |", {{}, {}, {"PM:COND"}, {}}},
        {"two commands in one row",
         "| `PM:DS:CL`, `PM:DS:CLEAR` |",
         "| `PM:DS:CL`, `PM:DS:COUNT` |",
         {{"PM:DS:CLEAR"}, {}, {"PM:DS:COUNT"}, {"PM:DS:CL", "PM:DS:COUNT"}}},
    };
    const std::string text = ReadReference();
    // Drift already present in the reference would show up in the cases below as well, so the test
    // stops here.
    ASSERT_EQ(Compare(text), Drift{}) << "the reference itself must be whole";
    for (const Case& c : cases)
    {
        std::string edited = text;
        const std::size_t at = edited.find(c.from);
        // The edits depend on the exact wording of the reference. When a text to replace is gone
        // the test must stop, as replace throws on npos.
        ASSERT_NE(at, std::string::npos) << c.what;
        edited.replace(at, c.from.size(), c.to);
        const Drift drift = Compare(edited);
        EXPECT_EQ(drift.missing, c.expected.missing) << c.what;
        EXPECT_EQ(drift.unknown, c.expected.unknown) << c.what;
        EXPECT_EQ(drift.repeated, c.expected.repeated) << c.what;
        EXPECT_EQ(drift.mixed, c.expected.mixed) << c.what;
    }
}
