#include "marks.h"

#include <gtest/gtest.h>

#include <string>

namespace twinsift {
namespace {

// Rows written as a string: 'H'/'h' a marked/unmarked header row, 'F'/'f' a marked/unmarked
// file row. "hfff" is one unmarked group of three unmarked files.
ResultRowList Rows(const std::string& pattern)
{
    ResultRowList rows;
    for (const char c : pattern) {
        TSearchResult row;
        row.Kind = (c == 'H' || c == 'h') ? 0 : 1;
        row.Marked = c == 'H' || c == 'F';
        rows.push_back(row);
    }
    return rows;
}

std::string Pattern(const ResultRowList& rows)
{
    std::string pattern;
    for (const TSearchResult& row : rows)
        pattern += row.Kind == 0 ? (row.Marked ? 'H' : 'h') : (row.Marked ? 'F' : 'f');
    return pattern;
}

TEST(Marks, ClickOnABox)
{
    const struct {
        const char* before;
        std::size_t row;
        const char* after;
    } cases[] = {
        {"hff", 0, "HfF"},                // a group of two: header and second file
        {"hffffhff", 0, "HfFFFhff"},      // the next group is left alone
        {"hffffhff", 5, "hffffHfF"},      // the last group runs to the end of the list
        {"hFfF", 0, "HfFF"},              // files ticked one by one, header unticked: first cleared
        {"HfFF", 0, "hfff"},              // a second click clears the whole group
        {"HFff", 0, "hfff"},              // the header's own mark decides, not its files'
        {"hff", 1, "hFf"},                // a file row flips itself only
        {"hFf", 1, "hff"},
        {"HfF", 2, "Hff"},                // clearing a file leaves the header's mark
        {"hff", 3, "hff"},                // past the end: nothing
    };
    for (const auto& c : cases) {
        ResultRowList rows = Rows(c.before);
        ClickMarkBox(rows, c.row);
        EXPECT_EQ(Pattern(rows), c.after) << c.before << " row " << c.row;
    }
}

TEST(Marks, SelectAll)
{
    const struct {
        const char* before;
        bool marked;
        const char* after;
    } cases[] = {
        {"hffhfffhff", true, "HfFHfFFHfF"},  // one file left in every group: the first
        {"hFfhfFF", true, "HfFHfFF"},
        {"HfFhFff", false, "hffhfff"},       // clearing after single ticks: all unmarked
        {"", true, ""},
    };
    for (const auto& c : cases) {
        ResultRowList rows = Rows(c.before);
        SelectAllRows(rows, c.marked);
        EXPECT_EQ(Pattern(rows), c.after) << c.before << " " << c.marked;
    }
}

}  // namespace
}  // namespace twinsift
