#include "datetime.h"

#include "filesystem.h"

#include <cstdio>

namespace twinsift {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

std::int64_t OffsetAt(Instant instant)
{
    return LocalUtcOffset(FloorDiv(instant.ms, 1000));
}

// What a clock `offset` seconds ahead of UTC reads at the instant.
LocalClock ClockWithOffset(Instant instant, std::int64_t offset)
{
    const std::int64_t local = instant.ms + offset * 1000;
    const std::int64_t days = FloorDiv(local, kMsPerDay);
    LocalClock clock;
    clock.offset = offset;
    clock.msOfDay = static_cast<std::int32_t>(local - days * kMsPerDay);
    // Days since 1970-01-01 to a civil date, counting eras of 400 years from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    clock.day = doy - (153 * mp + 2) / 5 + 1;
    clock.month = mp < 10 ? mp + 3 : mp - 9;
    clock.year = static_cast<std::int64_t>(yoe) + era * 400 + (clock.month <= 2 ? 1 : 0);
    return clock;
}

// The instant at which a clock read as it does: the inverse of ClockWithOffset.
Instant InstantOfClock(const LocalClock& c)
{
    // A civil date to days since 1970-01-01, in the same eras as ClockWithOffset.
    const std::int64_t y = c.year - (c.month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (c.month > 2 ? c.month - 3 : c.month + 9) + 2) / 5 + c.day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return Instant{days * kMsPerDay + c.msOfDay - c.offset * 1000};
}

char* PutDigits(char* at, unsigned value, int digits)
{
    for (int k = digits - 1; k >= 0; --k) {
        at[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + digits;
}

}  // namespace

Instant InstantOf(const FileTime& time)
{
    // Nanoseconds are never negative, so this rounds down before 1970 as after it.
    return Instant{time.seconds * 1000 + time.nanoseconds / 1'000'000};
}

LocalClock LocalClockAt(Instant instant)
{
    return ClockWithOffset(instant, OffsetAt(instant));
}

LocalClock LocalClockReader::At(Instant instant)
{
    const std::int64_t second = FloorDiv(instant.ms, 1000);
    const std::int64_t hour = FloorDiv(second, 3600);
    Hour& h = m_hours[static_cast<std::size_t>(hour) % m_hours.size()];
    if (h.hour != hour) {
        // Offsets change at most once within an hour, so equal offsets at both ends mean one
        // offset throughout.
        h.hour = hour;
        h.offset = LocalUtcOffset(hour * 3600);
        h.steady = LocalUtcOffset(hour * 3600 + 3599) == h.offset;
    }
    return ClockWithOffset(instant, h.steady ? h.offset : LocalUtcOffset(second));
}

void AppendIsoLocal(std::string& out, const LocalClock& c)
{
    char text[64];
    char* end = text;
    if (c.year >= 0 && c.year <= 9999) {
        end = PutDigits(end, static_cast<unsigned>(c.year), 4);
        *end++ = '-';
        end = PutDigits(end, c.month, 2);
        *end++ = '-';
        end = PutDigits(end, c.day, 2);
        *end++ = 'T';
        const auto ms = static_cast<unsigned>(c.msOfDay);
        end = PutDigits(end, ms / 3'600'000, 2);
        *end++ = ':';
        end = PutDigits(end, ms / 60'000 % 60, 2);
        *end++ = ':';
        end = PutDigits(end, ms / 1000 % 60, 2);
        *end++ = '.';
        end = PutDigits(end, ms % 1000, 3);
    } else {
        // Years of other widths, and those before year 0 with their sign, as printf writes them.
        end += std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<long long>(c.year),
                             c.month, c.day, c.msOfDay / 3'600'000, c.msOfDay / 60'000 % 60, c.msOfDay / 1000 % 60,
                             c.msOfDay % 1000);
    }
    out.append(text, end);
}

std::string FormatIsoLocal(Instant instant)
{
    std::string text;
    AppendIsoLocal(text, LocalClockAt(instant));
    return text;
}

void AppendIsoWithOffset(std::string& out, const LocalClock& local)
{
    // An offset is written in hours and minutes, all that ISO 8601 and RFC 3339 let it have. A
    // zone's local mean time before it took a standard one was seconds off a whole minute
    // (Amsterdam's +00:19:32): such an instant is given in UTC, which says it exactly.
    const LocalClock clock = local.offset % 60 == 0 ? local : ClockWithOffset(InstantOfClock(local), 0);
    AppendIsoLocal(out, clock);
    const std::int64_t minutes = (clock.offset < 0 ? -clock.offset : clock.offset) / 60;
    char zone[16];
    char* end = zone;
    *end++ = clock.offset < 0 ? '-' : '+';
    end = PutDigits(end, static_cast<unsigned>(minutes / 60), 2);  // offsets stay within a day
    *end++ = ':';
    end = PutDigits(end, static_cast<unsigned>(minutes % 60), 2);
    out.append(zone, end);
}

std::string FormatIsoWithOffset(Instant instant)
{
    std::string text;
    AppendIsoWithOffset(text, LocalClockAt(instant));
    return text;
}

}  // namespace twinsift
