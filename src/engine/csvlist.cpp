#include "csvlist.h"

#include "datetime.h"

namespace twinsift {

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void WriteCsvList(const ResultRowList& rows, std::ostream& out, CsvMarks marks)
{
    const bool withMarks = marks == CsvMarks::Written;
    out << "group,path,size,modified,created" << (withMarks ? ",marked" : "") << "\r\n";
    for (const TSearchResult& row : rows) {
        if (row.Kind == 0)
            continue;
        out << row.GroupId << ',' << CsvField(row.FullPath) << ',' << row.FileSize << ','
            << FormatIsoWithOffset(row.Modified) << ',' << FormatIsoWithOffset(row.Created);
        if (withMarks)
            out << ',' << (row.Marked ? '1' : '0');
        out << "\r\n";
    }
}

}  // namespace twinsift
