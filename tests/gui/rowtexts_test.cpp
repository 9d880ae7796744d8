// The texts of the duplicate list's cells: sizes, dates, and local times as TDateTime values.

#include "rowtexts.h"

#include <gtest/gtest.h>

namespace twinsift {
namespace {

TEST(RowTexts, SizeTextRoundsHalfToEven)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0B"},       {300, "300B"},    {511, "511B"},         {512, "512B"},
        {513, "1KB"},    {1536, "2KB"},    {2560, "2KB"},         {3584, "4KB"},
        {1048576, "1024KB"}, {(std::uint64_t{5} << 30) + 10, "5242880KB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(SizeText(size).toStdString(), text) << size;
}

TEST(RowTexts, DateTextLeavesOutMidnight)
{
    const QLocale c(QLocale::C);
    const TDateTime midnight = ToTDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const TDateTime afternoon = ToTDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QString date = c.toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    EXPECT_EQ(DateText(midnight, c), date);
    EXPECT_EQ(DateText(afternoon, c), date + " " + c.toString(QTime(14, 7, 9), LongTimeFormat(c)));
    EXPECT_FALSE(LongTimeFormat(c).contains('t'));  // the values carry no zone
}

TEST(RowTexts, DateTimeRoundTripsToTheMillisecond)
{
    EXPECT_EQ(ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(ToTDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    const QDateTime t(QDate(2031, 7, 15), QTime(23, 59, 59, 999));
    EXPECT_EQ(FromTDateTime(ToTDateTime(t)), t);
}

}  // namespace
}  // namespace twinsift
