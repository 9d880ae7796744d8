#include "datetime.h"

#include "scopedtimezone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twinsift {
namespace {

using testing::kBerlinFirst0230;
using testing::kBerlinSecond0230;
using testing::ScopedTimeZone;

TEST(InstantOf, TheMillisecondTheTimeFallsIn)
{
    EXPECT_EQ(InstantOf({1'700'000'000, 123'000'000}), InstantOf({1'700'000'000, 123'999'999}));
    EXPECT_LT(InstantOf({1'700'000'000, 123'999'999}), InstantOf({1'700'000'000, 124'000'000}));
    EXPECT_EQ(InstantOf({-1, 999'999'999}).ms, -1);  // before 1970 too, the millisecond it lies in
}

TEST(FormatIsoLocal, AnyYearInUtc)
{
    // The tests run with TZ=UTC.
    const struct {
        FileTime time;
        const char* text;
    } cases[] = {
        {{0, 0}, "1970-01-01T00:00:00.000"},
        {{1'700'000'000, 123'456'789}, "2023-11-14T22:13:20.123"},
        {{951'782'400, 999'000'000}, "2000-02-29T00:00:00.999"},
        {{-86400, 0}, "1969-12-31T00:00:00.000"},
        {{-2'209'226'400, 0}, "1899-12-29T06:00:00.000"},
        {{-3'781'382'400, 0}, "1850-03-05T00:00:00.000"},
        {{-3'781'382'401, 500'000'000}, "1850-03-04T23:59:59.500"},
        {{253'402'300'800, 0}, "10000-01-01T00:00:00.000"},
        {{-62'135'596'801, 0}, "0000-12-31T23:59:59.000"},
        {{-62'198'755'200, 0}, "-001-01-01T00:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatIsoLocal(InstantOf(c.time)), c.text) << c.time.seconds;
}

TEST(FormatIsoLocal, UsesTheOffsetInForceAtThatInstant)
{
    ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(FormatIsoLocal(InstantOf({1'704'067'200, 0})), "2024-01-01T01:00:00.000");
    EXPECT_EQ(FormatIsoLocal(InstantOf({1'719'792'000, 5'000'000})), "2024-07-01T02:00:00.005");
    // When the clocks go back, two instants an hour apart read alike and stay two instants.
    EXPECT_EQ(FormatIsoLocal(InstantOf({kBerlinFirst0230, 0})), "2024-10-27T02:30:00.000");
    EXPECT_EQ(FormatIsoLocal(InstantOf({kBerlinSecond0230, 0})), "2024-10-27T02:30:00.000");
    EXPECT_LT(InstantOf({kBerlinFirst0230, 0}), InstantOf({kBerlinSecond0230, 0}));
}

TEST(LocalClockReader, ReadsAsLocalClockAtThroughClockChanges)
{
    // Clocks going back and forward an hour, half an hour (Lord Howe Island), and at a local
    // time that is not a whole hour of UTC (Newfoundland): a reading every 7 minutes 1 second
    // for a day around each change, and once more in reverse so the cached hours are met again.
    const struct {
        const char* zone;
        std::int64_t change;
    } cases[] = {
        {"Europe/Berlin", kBerlinFirst0230},
        {"Europe/Berlin", 1'711'846'800},
        {"Australia/Lord_Howe", 1'712'412'000},
        {"America/St_Johns", 1'710'048'600},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        LocalClockReader reader;
        std::vector<std::int64_t> seconds;
        for (std::int64_t s = c.change - 43'200; s < c.change + 43'200; s += 421)
            seconds.push_back(s);
        seconds.insert(seconds.end(), seconds.rbegin(), seconds.rend());
        for (const std::int64_t s : seconds) {
            const Instant at = InstantOf({s, 0});
            std::string cached;
            std::string direct;
            AppendIsoWithOffset(cached, reader.At(at));
            AppendIsoWithOffset(direct, LocalClockAt(at));
            ASSERT_EQ(cached, direct) << c.zone << " at " << s;
        }
    }
}

}  // namespace
}  // namespace twinsift
