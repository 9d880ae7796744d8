// The texts of the duplicate list's cells: sizes, and instants as the local clock reads them.

#include "rowtexts.h"

#include "scopedtimezone.h"

#include <gtest/gtest.h>

namespace twinsift {
namespace {

TEST(RowTexts, SizeTextRoundsHalfToEven)
{
    // Sizes up to 512 stay in bytes, and from 513 on they are in KB, even at 5 GB. An exact half
    // goes to the even neighbour: 2560 is 2.5 KB and gives 2, while 3584 is 3.5 KB and gives 4.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0B"},       {300, "300B"},    {511, "511B"},         {512, "512B"},
        {513, "1KB"},    {1536, "2KB"},    {2560, "2KB"},         {3584, "4KB"},
        {1048576, "1024KB"}, {(std::uint64_t{5} << 30) + 10, "5242880KB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(SizeText(size).toStdString(), text) << size;
}

TEST(RowTexts, DateTextIsTheLocalClockOnAnyDateAndLeavesOutMidnight)
{
    // The tests run with TZ=UTC; instants in milliseconds since 1970.
    const QLocale c(QLocale::C);
    const auto date = [&](int y, int m, int d) { return c.toString(QDate(y, m, d), QLocale::ShortFormat); };
    // The space belongs to the time, so a midnight case expects no trailing blank.
    const auto time = [&](int h, int m, int s) { return " " + c.toString(QTime(h, m, s), LongTimeFormat(c)); };
    const struct {
        std::int64_t ms;
        QString text;
    } cases[] = {
        {1'709'596'800'000, date(2024, 3, 5)},                                   // midnight: the date alone
        {1'709'647'629'000, date(2024, 3, 5) + time(14, 7, 9)},
        {-2'209'226'400'000, date(1899, 12, 29) + time(6, 0, 0)},               // before 30 December 1899
        {-3'781'382'400'000, date(1850, 3, 5)},
        {-3'781'382'399'000, date(1850, 3, 5) + time(0, 0, 1)},
    };
    // Instants before 1970 must round down to their day: -2'209'226'400'000 ms is -25569.75 days,
    // which is day -25570 at 06:00.
    for (const auto& k : cases)
        EXPECT_EQ(DateText(Instant{k.ms}, c), k.text) << k.ms;
    EXPECT_FALSE(LongTimeFormat(c).contains('t'));  // the list shows no zone
}

TEST(RowTexts, TheClockChangeShowsBothInstantsAsTheLocalClockReadThem)
{
    testing::ScopedTimeZone berlin("Europe/Berlin");
    const QLocale c(QLocale::C);
    // Berlin's clocks go back from 3:00 to 2:00 that night, so 2:30 comes twice and both instants
    // share one text.
    const QString expected =
        c.toString(QDate(2024, 10, 27), QLocale::ShortFormat) + " " + c.toString(QTime(2, 30), LongTimeFormat(c));
    // The constant is in seconds, Instant in milliseconds.
    EXPECT_EQ(DateText(Instant{testing::kBerlinFirst0230 * 1000}, c), expected);
    EXPECT_EQ(DateText(Instant{testing::kBerlinSecond0230 * 1000}, c), expected);
}

TEST(RowTexts, LocalTimeAsDaysSince1899)
{
    EXPECT_EQ(ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Two whole days after day zero, plus 12/24 for noon.
    EXPECT_EQ(ToTDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
}

}  // namespace
}  // namespace twinsift
