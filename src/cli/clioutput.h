#pragma once

#include "records.h"

#include <ostream>
#include <string>
#include <string_view>

namespace twinsift::cli {

// The groups of two or more files: full paths one a line, an empty line between groups. Each path
// is shown as the window shows it (EscapedPathText), so a name never breaks a line or acts on a
// terminal; --json and --csv are the outputs that keep the bytes.
void WriteText(const ScanGroupList& groups, std::ostream& out);

// {"groups": [{"group", "count", "files": [{"path", "size", "modified", "created"}, ...]}, ...],
// "summary"}: groups of two or more files only, numbered from 1 as the window numbers them,
// times as ISO 8601 local time with milliseconds, and the window's summary line.
void WriteJson(const ScanGroupList& groups, std::ostream& out);

// A JSON string literal that loses no byte. Paths are bytes and JSON strings are Unicode: valid
// UTF-8 is written as it is, and each byte outside it as the lone surrogate \udcXX (U+DC80 to
// U+DCFF, XX the byte), as Python's "surrogateescape" error handler decodes it; no valid UTF-8
// ever yields such a code point, so the bytes come back exactly.
std::string JsonString(std::string_view text);

}  // namespace twinsift::cli
