#include "csvlist.h"

#include "csvreader.h"
#include "datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace twinsift {
namespace {

TSearchResult FileRow(std::int32_t group, std::string path, std::uint64_t size, bool marked)
{
    TSearchResult row;
    row.Kind = 1;
    row.GroupId = group;
    row.FullPath = std::move(path);
    row.FileSize = size;
    row.Marked = marked;
    row.Modified = 45'123.5;  // 2023-07-16 12:00
    row.Created = 45'000.0;   // 2023-03-15 00:00
    return row;
}

TSearchResult HeaderRow(std::int32_t group, std::string caption)
{
    TSearchResult row;
    row.Kind = 0;
    row.GroupId = group;
    row.Caption = std::move(caption);
    row.Marked = true;
    return row;
}

// A comma, a quote, a line break and a byte that is not UTF-8: each comes back byte for byte.
TEST(CsvList, NamesComeBackExactlyAndMarksFollowTheRows)
{
    const std::string awkward[] = {"/d/a,b.txt", "/d/say \"hi\".txt", "/d/two\nlines.txt", "/d/caf\xE9.txt",
                                   "/d/plain.txt", "/d/cr\r.txt"};
    const ResultRowList rows = {HeaderRow(1, awkward[0]),       FileRow(1, awkward[0], 10, false),
                                FileRow(1, awkward[1], 10, true), FileRow(1, awkward[2], 10, true),
                                HeaderRow(2, awkward[3]),       FileRow(2, awkward[3], 4096, false),
                                FileRow(2, awkward[4], 4096, true), FileRow(2, awkward[5], 4096, false)};
    std::ostringstream out;
    WriteCsvList(rows, out, CsvMarks::Written);
    const auto records = testing::ReadCsv(out.str());
    ASSERT_EQ(records.size(), 7u) << out.str();
    EXPECT_EQ(records[0], (testing::CsvRecord{"group", "path", "size", "modified", "created", "marked"}));
    const char* marks = "011010";
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const testing::CsvRecord& r = records[i + 1];
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[0], i < 3 ? "1" : "2");
        EXPECT_EQ(r[1], awkward[i]);
        EXPECT_EQ(r[2], i < 3 ? "10" : "4096");
        EXPECT_EQ(r[3], "2023-07-16T12:00:00.000+00:00");
        EXPECT_EQ(r[4], "2023-03-15T00:00:00.000+00:00");
        EXPECT_EQ(r[5], std::string(1, marks[i]));
    }
    // Only fields that need it are quoted.
    EXPECT_NE(out.str().find(",/d/plain.txt,"), std::string::npos);
    EXPECT_NE(out.str().find(",\"/d/a,b.txt\","), std::string::npos);

    std::ostringstream unmarked;
    WriteCsvList(rows, unmarked, CsvMarks::Left);
    const auto plain = testing::ReadCsv(unmarked.str());
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[0].size(), 5u);
    EXPECT_EQ(plain[3], (testing::CsvRecord{"1", awkward[2], "10", "2023-07-16T12:00:00.000+00:00",
                                            "2023-03-15T00:00:00.000+00:00"}));
}

// The offset is the one in force at that local time, summer time included.
TEST(CsvList, TimesCarryTheOffsetOfTheirDate)
{
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    EXPECT_EQ(FormatIsoWithOffset(45'123.5), "2023-07-16T12:00:00.000+02:00");
    EXPECT_EQ(FormatIsoWithOffset(45'000.25), "2023-03-15T06:00:00.000+01:00");
    ::setenv("TZ", "<-0330>3:30", 1);
    ::tzset();
    EXPECT_EQ(FormatIsoWithOffset(45'000.25), "2023-03-15T06:00:00.000-03:30");
    ::setenv("TZ", saved.c_str(), 1);
    ::tzset();
}

}  // namespace
}  // namespace twinsift
