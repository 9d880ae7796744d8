#pragma once

#include "datetime.h"
#include "piecewriter.h"
#include "records.h"

#include <ostream>
#include <string>
#include <string_view>

namespace twinsift {

// The duplicate list as CSV (RFC 4180: comma-separated, CRLF line ends, a field in double quotes
// when it holds a comma, a quote or a line break, quotes inside doubled). A first line names
// the columns; then one line per file row, in the rows' order:
//
//   group,path,size,modified,created[,marked]
//
// group is the row's group number, size is in bytes, the times are ISO 8601 local time with the
// time zone's offset, marked is 1 or 0. Header rows write nothing of their own.
//
// Paths are written as the bytes they are. A name that is not valid UTF-8 therefore comes back
// exactly when the file is read as bytes, as a program that acts on the paths must read it; an
// editor that insists on UTF-8 shows such bytes as replacement characters. No escape is added:
// escaping the bytes would make every other path ambiguous unless backslashes were escaped too.
enum class CsvMarks { Left, Written };

void WriteCsvList(const ResultRowList& rows, std::ostream& out, CsvMarks marks);

// The same list written piece by piece: the first line at once, then the file rows of each
// piece handed to Add.
class CsvListWriter {
public:
    CsvListWriter(std::ostream& out, CsvMarks marks);
    CsvListWriter(const CsvListWriter&) = delete;
    CsvListWriter& operator=(const CsvListWriter&) = delete;

    void Add(const ResultRowList& rows);
    // Hands what is left to the stream (the destructor does too).
    void Flush();

private:
    PieceWriter m_out;
    const bool m_withMarks;
    LocalClockReader m_clocks;
    std::string m_path;  // a row's path, made in the same storage every time
};

}  // namespace twinsift
