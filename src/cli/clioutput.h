#pragma once

#include "datetime.h"
#include "piecewriter.h"
#include "records.h"
#include "scanstate.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace twinsift::cli {

// Prints groups of two or more files as they come (others are passed over), in one of three
// forms.
//
// Text: full paths one a line, an empty line between groups. Each path is shown as the window
// shows it (EscapedPathText), so a name never breaks a line or acts on a terminal; the other
// forms are the ones that keep the bytes.
//
// Zero-ended (-0): each path as its bytes followed by a zero byte, and one more zero byte after
// each group, for xargs -0 and the like: no name holds a zero byte.
//
// JSON: {"groups": [{"group", "count", "files": [{"path", "size", "modified", "created"}, ...]},
// ...], "summary"}: groups numbered from 1 as the window numbers them, times as ISO 8601 local
// time with milliseconds and the time zone's offset, and the summary line (CliSummaryLine).
enum class GroupForm { Text, ZeroEnded, Json };

class GroupWriter {
public:
    GroupWriter(GroupForm form, std::ostream& out);

    void Add(const TSearchStatBye& group);
    // Writes what follows the last group and hands everything to the stream.
    void End();

private:
    const GroupForm m_form;
    PieceWriter m_out;
    LocalClockReader m_clocks;
    std::string m_path;
    std::int32_t m_groups = 0;
    std::int32_t m_files = 0;
    std::uint64_t m_extraBytes = 0;
};

// The warning for a folder or file that could not be read, without the program's name: "cannot
// read folder X: Permission denied", the path shown as EscapedPathText shows it.
std::string UnreadableWarning(const UnreadablePlace& place);

// "1 duplicate group, 2 files, 4.0 KB in extra copies": the groups, their files, and the room
// their copies take beyond one file of each group (1 KB is 1024 bytes).
std::string CliSummaryLine(std::int64_t groups, std::int64_t files, std::uint64_t extraBytes);


// A JSON string literal that loses no byte. Paths are bytes and JSON strings are Unicode: valid
// UTF-8 is written as it is, and each byte outside it as the lone surrogate \udcXX (U+DC80 to
// U+DCFF, XX the byte), as Python's "surrogateescape" error handler decodes it; no valid UTF-8
// ever yields such a code point, so the bytes come back exactly.
std::string JsonString(std::string_view text);
// The same literal, appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace twinsift::cli
