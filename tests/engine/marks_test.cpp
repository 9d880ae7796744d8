#include "marks.h"

#include "rowfacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Rows with paths: "h:/x/a" an unmarked header row whose group was opened by /x/a, "F:/x/a" a
// marked file row.
ResultRowList RowsAt(const std::vector<std::string>& rows)
{
    // Kept for the whole run: the rows refer to the records.
    static testing::HandMadeRows made;
    ResultRowList list;
    for (const std::string& text : rows) {
        const bool marked = text[0] == 'H' || text[0] == 'F';
        list.push_back((text[0] == 'H' || text[0] == 'h') ? made.Header(text.substr(2), 0, marked)
                                                          : made.File(text.substr(2), {}, 0, marked));
    }
    return list;
}

TEST(Marks, KeepOnlyFile)
{
    const struct {
        std::vector<std::string> rows;
        std::size_t row;
        const char* after;
    } cases[] = {
        {{"h:/a/1", "f:/a/1", "f:/b/1", "F:/c/1", "h:/d/2", "f:/d/2", "f:/e/2"}, 2, "hFfFhff"},
        {{"H:/a/1", "f:/a/1", "F:/b/1", "F:/c/1"}, 1, "HfFF"},  // the header keeps its own mark
        // A header row keeps the file that opened its group, wherever the order put it.
        {{"h:/a/1", "f:/c/1", "f:/b/1", "f:/a/1", "h:/d/2", "f:/d/2", "f:/e/2"}, 0, "hFFfhff"},
        {{"h:/gone/1", "F:/b/1", "F:/c/1"}, 0, "hFF"},  // its file is not listed: nothing
    };
    for (const auto& c : cases) {
        ResultRowList rows = RowsAt(c.rows);
        KeepOnlyFile(rows, c.row);
        EXPECT_EQ(Pattern(rows), c.after) << "row " << c.row;
    }
}

TEST(Marks, MarkAndUnmarkAFolder)
{
    ResultRowList rows = RowsAt({
        "h:/x/1", "f:/x/1", "f:/y/1",             // a copy stays in /y/: marked
        "h:/x/2a", "f:/x/2a", "f:/x/2b",          // every copy in /x/: left alone
        "h:/x/3", "f:/x/3", "F:/y/3",             // the copy outside is marked: left alone
        "h:/x/4", "F:/x/4", "f:/x/sub/4", "f:/z/4",  // a sub-folder is another folder
        "H:/y/5", "f:/y/5", "F:/z/5",             // nothing of it in /x/
    });
    MarkCopiesInFolder(rows, "/x/");
    EXPECT_EQ(Pattern(rows), "hFf" "hff" "hfF" "hFff" "HfF");
    MarkCopiesInFolder(rows, "/x/");  // again: the same
    EXPECT_EQ(Pattern(rows), "hFf" "hff" "hfF" "hFff" "HfF");
    UnmarkFolder(rows, "/x/");
    EXPECT_EQ(Pattern(rows), "hff" "hff" "hfF" "hfff" "HfF");
    UnmarkFolder(rows, "/z/");
    EXPECT_EQ(Pattern(rows), "hff" "hff" "hfF" "hfff" "Hff");
}

TEST(Marks, FolderOfAPath)
{
    EXPECT_EQ(FolderOfPath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(FolderOfPath("/c.txt"), "/");
    EXPECT_EQ(FolderOfPath("c.txt"), "");
}

}  // namespace
}  // namespace twinsift
