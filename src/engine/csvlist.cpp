#include "csvlist.h"

#include "datetime.h"

namespace twinsift {

namespace {

void AppendCsvField(std::string& out, std::string_view text)
{
    // Text without special characters is copied as it stands; a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

CsvListWriter::CsvListWriter(std::ostream& out, CsvMarks marks) : m_out(out), m_withMarks(marks == CsvMarks::Written)
{
    m_out.Text() += m_withMarks ? "group,path,size,modified,created,marked\r\n" : "group,path,size,modified,created\r\n";
}

void CsvListWriter::Add(const ResultRowList& rows)
{
    std::string& text = m_out.Text();
    for (const TSearchResult& row : rows) {
        if (row.Kind == 0)
            continue;
        const TScanResultBye& file = *row.File();
        m_out.AppendNumber(row.GroupId);
        text += ',';
        m_path.assign(file.FilePath.Text()).append(file.FileName);
        AppendCsvField(text, m_path);
        text += ',';
        m_out.AppendNumber(file.FileSize());
        text += ',';
        AppendIsoWithOffset(text, m_clocks.At(file.Modified));
        text += ',';
        AppendIsoWithOffset(text, m_clocks.At(file.Created));
        if (m_withMarks)
            text += row.Marked ? ",1" : ",0";
        text += "\r\n";
        m_out.EndRecord();
    }
}

void CsvListWriter::Flush()
{
    m_out.Flush();
}

void WriteCsvList(const ResultRowList& rows, std::ostream& out, CsvMarks marks)
{
    CsvListWriter writer(out, marks);
    writer.Add(rows);
}

}  // namespace twinsift
