#pragma once

#include "records.h"

#include <ostream>
#include <string>
#include <string_view>

namespace twinsift::cli {

// The groups of two or more files: full paths one a line, an empty line between groups.
void WriteText(const ScanGroupList& groups, std::ostream& out);

// {"groups": [{"group", "count", "files": [{"path", "size", "modified", "created"}, ...]}, ...],
// "summary"}: groups of two or more files only, numbered from 1 as the window numbers them,
// times as ISO 8601 local time with milliseconds, and the window's summary line.
void WriteJson(const ScanGroupList& groups, std::ostream& out);

// A JSON string literal. Paths are bytes: a byte that does not belong to valid UTF-8 is written
// as U+FFFD, the one loss that JSON forces on such names.
std::string JsonString(std::string_view text);

}  // namespace twinsift::cli
