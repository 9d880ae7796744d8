#pragma once

#include "filetypes.h"
#include "records.h"

#include <array>
#include <cstdint>
#include <string>

namespace twinsift {

// The instant of a file time, to the millisecond: two times within the same millisecond are the
// same instant, which is what "Same date" compares.
Instant InstantOf(const FileTime& time);

// What a local clock read at an instant: the civil date (proleptic Gregorian) and the
// milliseconds since local midnight, with the time zone's offset at that instant, daylight
// saving included. Any year, those before 1900 and 1970 too.
struct LocalClock {
    std::int64_t year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    std::int32_t msOfDay = 0;
    std::int64_t offset = 0;  // seconds the clock was ahead of UTC
};
LocalClock LocalClockAt(Instant instant);

// LocalClockAt for many instants, as an output of many files needs it: the system is asked for
// the time zone's offset once per hour (of UTC) in which the offset stays the same, instead of
// once per instant. An hour in which the clocks change is asked instant by instant.
class LocalClockReader {
public:
    LocalClock At(Instant instant);

private:
    struct Hour {
        std::int64_t hour = INT64_MIN;
        std::int64_t offset = 0;  // seconds; valid through the whole hour
        bool steady = false;      // false: the offset changes within it
    };
    std::array<Hour, 512> m_hours;  // by hour, modulo the size
};

// Appends "YYYY-MM-DDTHH:MM:SS.mmm", the clock's reading (see FormatIsoLocal).
void AppendIsoLocal(std::string& out, const LocalClock& clock);
// Appends the same followed by the clock's offset (see FormatIsoWithOffset).
void AppendIsoWithOffset(std::string& out, const LocalClock& clock);

// "YYYY-MM-DDTHH:MM:SS.mmm", the local clock at the instant (ISO 8601 without an offset).
std::string FormatIsoLocal(Instant instant);

// The same followed by the local time zone's offset at that instant, "+01:00" or "-05:30" (ISO
// 8601 with an offset), so the hour that repeats when the clock is turned back reads apart.
// Where the offset is not a whole number of minutes (local mean time, before a zone took a
// standard time), the instant is given in UTC, "+00:00": an offset has no room for seconds.
std::string FormatIsoWithOffset(Instant instant);

}  // namespace twinsift
