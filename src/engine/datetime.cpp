#include "datetime.h"

#include "filesystem.h"

#include <cmath>
#include <cstdio>

namespace twinsift {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kUnixEpochDay = 25'569;  // 1 January 1970 counted from 30 December 1899

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

}  // namespace

TDateTime LocalMillisecondsToDateTime(std::int64_t localMs)
{
    const std::int64_t day = FloorDiv(localMs, kMsPerDay);
    const double fraction = static_cast<double>(localMs - day * kMsPerDay) / kMsPerDay;
    const std::int64_t serial = day + kUnixEpochDay;
    // Before the epoch the whole part counts days backwards while the fraction still adds the
    // time of day: -1.25 is 29 December 1899, 06:00.
    return serial >= 0 ? static_cast<double>(serial) + fraction : static_cast<double>(serial) - fraction;
}

TDateTime FileTimeToLocalDateTime(const FileTime& time)
{
    const std::int64_t local = time.seconds + LocalUtcOffset(time.seconds);
    const std::int64_t ms = local * 1000 + time.nanoseconds / 1'000'000;
    return LocalMillisecondsToDateTime(ms);
}

namespace {

struct DayAndTime {
    std::int64_t serial = 0;   // days since 30 December 1899
    std::int64_t msOfDay = 0;  // milliseconds since midnight
};

DayAndTime SplitDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    DayAndTime split{static_cast<std::int64_t>(whole), std::llround(fraction * kMsPerDay)};
    if (split.msOfDay >= kMsPerDay) {  // rounding reached midnight
        split.msOfDay -= kMsPerDay;
        ++split.serial;
    }
    return split;
}

}  // namespace

std::string FormatIsoLocal(TDateTime value)
{
    const auto [serial, msOfDay] = SplitDateTime(value);
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(serial - kUnixEpochDay, y, m, d);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<long long>(y), m, d,
                  static_cast<int>(msOfDay / 3'600'000), static_cast<int>(msOfDay / 60'000 % 60),
                  static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
    return text;
}

std::string FormatIsoWithOffset(TDateTime value)
{
    const auto [serial, msOfDay] = SplitDateTime(value);
    const std::int64_t localSeconds = (serial - kUnixEpochDay) * 86'400 + msOfDay / 1000;
    // The offset belongs to the UTC instant, which is what is being looked for: a first guess
    // with the offset at the local reading is right except across a change of the clock.
    const std::int64_t offset = LocalUtcOffset(localSeconds - LocalUtcOffset(localSeconds));
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return FormatIsoLocal(value) + zone;
}

}  // namespace twinsift
