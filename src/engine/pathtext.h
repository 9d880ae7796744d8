#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace twinsift {

// File names and paths are bytes: nothing on Linux makes them UTF-8. These turn them into text
// without letting two different names read alike.

// The length of the well-formed UTF-8 sequence starting at text[at]: no overlong form, no
// surrogate code point, nothing beyond U+10FFFF. 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// A name or path as a person reads it, in UTF-8. Valid UTF-8 stays as it is; every byte outside
// it becomes "\xHH" (upper-case hex), and so does every byte of a backslash, of a control
// character (C0, DEL, C1), of a line or paragraph separator and of an invisible formatting
// character (the bidirectional controls, zero width space, word joiner, byte order mark), so
// that a name keeps to one line, a terminal never acts on it, and no name reads as another:
// "bidi" U+202E "txt.exe" shows as "bidi\xE2\x80\xAEtxt.exe", not as "bidiexe.txt". As a backslash always opens an escape, the text reads back to
// exactly one byte string: "caf\xE9" with a real backslash shows as "caf\x5CxE9".
std::string EscapedPathText(std::string_view path);
// The same text, appended to `out`.
void AppendEscapedPathText(std::string& out, std::string_view path);

}  // namespace twinsift
