#pragma once

#include "filetypes.h"
#include "records.h"

#include <string>

namespace twinsift {

// A file time as local TDateTime, to the millisecond: two times within the same millisecond give
// the same value, which is what "Same date" compares. The offset is the local time zone's at
// that instant, daylight saving included.
TDateTime FileTimeToLocalDateTime(const FileTime& time);

// TDateTime for a count of local milliseconds since 1970.
TDateTime LocalMillisecondsToDateTime(std::int64_t localMilliseconds);

// "YYYY-MM-DDTHH:MM:SS.mmm", the local time that the value holds (ISO 8601 without an offset).
std::string FormatIsoLocal(TDateTime value);

// The same followed by the local time zone's offset at that time, "+01:00" or "-05:30" (ISO 8601
// with an offset). In the hour that repeats when the clock is turned back, either offset may
// come: the value itself does not say which of the two hours it was.
std::string FormatIsoWithOffset(TDateTime value);

}  // namespace twinsift
