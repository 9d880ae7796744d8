#include "datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace twinsift {
namespace {

TEST(FileTimeToLocalDateTime, MillisecondPrecisionInUtc)
{
    // The tests run with TZ=UTC.
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime({0, 0}), 25569.0);
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime({86400 / 4, 0}), 25569.25);
    // Same millisecond: equal; the next millisecond: different.
    EXPECT_EQ(FileTimeToLocalDateTime({1'700'000'000, 123'000'000}),
              FileTimeToLocalDateTime({1'700'000'000, 123'999'999}));
    EXPECT_NE(FileTimeToLocalDateTime({1'700'000'000, 123'999'999}),
              FileTimeToLocalDateTime({1'700'000'000, 124'000'000}));
    EXPECT_EQ(FormatIsoLocal(FileTimeToLocalDateTime({1'700'000'000, 123'456'789})), "2023-11-14T22:13:20.123");
    EXPECT_EQ(FormatIsoLocal(FileTimeToLocalDateTime({951'782'400, 999'000'000})), "2000-02-29T00:00:00.999");
    EXPECT_EQ(FormatIsoLocal(FileTimeToLocalDateTime({-86400, 0})), "1969-12-31T00:00:00.000");
}

TEST(FileTimeToLocalDateTime, UsesTheOffsetInForceAtThatInstant)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // Winter: UTC+1; summer: UTC+2.
    EXPECT_EQ(FormatIsoLocal(FileTimeToLocalDateTime({1'704'067'200, 0})), "2024-01-01T01:00:00.000");
    EXPECT_EQ(FormatIsoLocal(FileTimeToLocalDateTime({1'719'792'000, 5'000'000})), "2024-07-01T02:00:00.005");
    ::setenv("TZ", saved.c_str(), 1);
    ::tzset();
}

}  // namespace
}  // namespace twinsift
