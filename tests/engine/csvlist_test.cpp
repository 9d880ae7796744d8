#include "csvlist.h"

#include "csvreader.h"
#include "rowfacts.h"
#include "datetime.h"
#include "filesystem.h"
#include "scopedtimezone.h"

#include <gtest/gtest.h>

#include <sstream>

namespace twinsift {
namespace {

TSearchResult FileRow(testing::HandMadeRows& made, std::int32_t group, const std::string& path, std::uint64_t size,
                      bool marked)
{
    TScanResultBye file;
    file.Stamp.size = size;
    file.Modified = Instant{1'689'508'800'000};  // 2023-07-16 12:00 UTC
    file.Created = Instant{1'678'838'400'000};   // 2023-03-15 00:00 UTC
    return made.File(path, file, group, marked);
}

TSearchResult HeaderRow(testing::HandMadeRows& made, std::int32_t group, const std::string& caption)
{
    return made.Header(caption, group, true);
}

// A comma, a quote, a line break and a byte that is not UTF-8: each comes back byte for byte.
TEST(CsvList, NamesComeBackExactlyAndMarksFollowTheRows)
{
    const std::string awkward[] = {"/d/a,b.txt", "/d/say \"hi\".txt", "/d/two\nlines.txt", "/d/caf\xE9.txt",
                                   "/d/plain.txt", "/d/cr\r.txt"};
    testing::HandMadeRows made;
    const ResultRowList rows = {HeaderRow(made, 1, awkward[0]),       FileRow(made, 1, awkward[0], 10, false),
                                FileRow(made, 1, awkward[1], 10, true), FileRow(made, 1, awkward[2], 10, true),
                                HeaderRow(made, 2, awkward[3]),       FileRow(made, 2, awkward[3], 4096, false),
                                FileRow(made, 2, awkward[4], 4096, true), FileRow(made, 2, awkward[5], 4096, false)};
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

// The offset is the one in force at that instant, summer time included, so the hour that
// repeats when the clocks go back reads apart.
TEST(CsvList, TimesCarryTheOffsetOfTheirInstant)
{
    {
        testing::ScopedTimeZone berlin("Europe/Berlin");
        EXPECT_EQ(FormatIsoWithOffset(Instant{1'689'501'600'000}), "2023-07-16T12:00:00.000+02:00");
        EXPECT_EQ(FormatIsoWithOffset(Instant{1'678'856'400'000}), "2023-03-15T06:00:00.000+01:00");
        EXPECT_EQ(FormatIsoWithOffset(Instant{testing::kBerlinFirst0230 * 1000}), "2024-10-27T02:30:00.000+02:00");
        EXPECT_EQ(FormatIsoWithOffset(Instant{testing::kBerlinSecond0230 * 1000}), "2024-10-27T02:30:00.000+01:00");
    }
    testing::ScopedTimeZone west("<-0330>3:30");
    EXPECT_EQ(FormatIsoWithOffset(Instant{1'678'872'600'000}), "2023-03-15T06:00:00.000-03:30");
}

// Local mean time is seconds off a whole minute of UTC, which an offset cannot say: those
// instants are given in UTC, and the time read back is the instant itself, to the millisecond.
TEST(CsvList, TimesOfLocalMeanTimeAreGivenInUtc)
{
    testing::ScopedTimeZone amsterdam("Europe/Amsterdam");
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {-2'524'521'600'000, "1890-01-01T00:00:00.000+00:00"},
        {-2'524'521'599'001, "1890-01-01T00:00:00.999+00:00"},
        {-2'208'988'800'001, "1899-12-31T23:59:59.999+00:00"},  // over a day and a year
        {-62'198'755'200'000, "-001-01-01T00:00:00.000+00:00"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(LocalUtcOffset(c.ms / 1000) % 60, 0) << "the zone's data has no local mean time here";
        EXPECT_EQ(FormatIsoWithOffset(Instant{c.ms}), c.text);
    }
    // Once the zone kept whole minutes, the local clock again.
    EXPECT_EQ(FormatIsoWithOffset(Instant{1'689'501'600'000}), "2023-07-16T12:00:00.000+02:00");
}

}  // namespace
}  // namespace twinsift
