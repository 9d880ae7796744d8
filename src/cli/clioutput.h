#pragma once

#include "datetime.h"
#include "piecewriter.h"
#include "records.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace twinsift::cli {

// Prints groups of two or more files as they come (others are passed over), in one of two forms.
//
// Text: full paths one a line, an empty line between groups. Each path is shown as the window
// shows it (EscapedPathText), so a name never breaks a line or acts on a terminal; --json and
// --csv are the outputs that keep the bytes.
//
// JSON: {"groups": [{"group", "count", "files": [{"path", "size", "modified", "created"}, ...]},
// ...], "summary"}: groups numbered from 1 as the window numbers them, times as ISO 8601 local
// time with milliseconds, and the window's summary line.
class GroupWriter {
public:
    GroupWriter(bool json, std::ostream& out);

    void Add(const TSearchStatBye& group);
    // Writes what follows the last group and hands everything to the stream.
    void End();

private:
    const bool m_json;
    PieceWriter m_out;
    LocalClockReader m_clocks;
    std::string m_path;
    std::int32_t m_groups = 0;
    std::int32_t m_files = 0;
};


// A JSON string literal that loses no byte. Paths are bytes and JSON strings are Unicode: valid
// UTF-8 is written as it is, and each byte outside it as the lone surrogate \udcXX (U+DC80 to
// U+DCFF, XX the byte), as Python's "surrogateescape" error handler decodes it; no valid UTF-8
// ever yields such a code point, so the bytes come back exactly.
std::string JsonString(std::string_view text);
// The same literal, appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace twinsift::cli
