#include "clioutput.h"

#include "datetime.h"
#include "pathtext.h"
#include "rows.h"


namespace twinsift::cli {
namespace {

// A byte that stands for itself inside a JSON string.
bool PlainJsonByte(unsigned char u)
{
    return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [&out](const char* prefix, unsigned char u) {
        out += prefix;
        out += kHex[u >> 4];
        out += kHex[u & 0x0F];
    };
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        std::size_t plain = i;
        while (plain < text.size() && PlainJsonByte(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text, i, plain - i);
        i = plain;
        if (i == text.size())
            break;
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (u < 0x20) {
            escape("\\u00", u);
            ++i;
        } else if (const std::size_t len = Utf8SequenceLength(text, i)) {
            out.append(text, i, len);
            i += len;
        } else {
            // A lone low surrogate, U+DC00 plus the byte: what a decoder with Python's
            // "surrogateescape" makes of the byte, and turns back into it when encoding.
            escape("\\udc", u);
            ++i;
        }
    }
    out += '"';
}

std::string JsonString(std::string_view text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

GroupWriter::GroupWriter(bool json, std::ostream& out) : m_json(json), m_out(out)
{
    if (m_json)
        m_out.Text() += "{\"groups\": [";
}

void GroupWriter::Add(const TSearchStatBye& g)
{
    if (g.Count < 2)
        return;
    std::string& text = m_out.Text();
    const bool first = m_groups == 0;
    ++m_groups;
    m_files += g.Count;
    if (!m_json) {
        if (!first)
            text += '\n';
        for (const auto& item : g.Items) {
            m_path.assign(item.FilePath).append(item.FileName);
            AppendEscapedPathText(text, m_path);
            text += '\n';
        }
    } else {
        text += first ? "\n  {\"group\": " : ",\n  {\"group\": ";
        m_out.AppendNumber(m_groups);
        text += ", \"count\": ";
        m_out.AppendNumber(g.Count);
        text += ", \"files\": [";
        bool firstFile = true;
        for (const auto& item : g.Items) {
            text += firstFile ? "\n    {\"path\": " : ",\n    {\"path\": ";
            firstFile = false;
            m_path.assign(item.FilePath).append(item.FileName);
            AppendJsonString(text, m_path);
            text += ", \"size\": ";
            m_out.AppendNumber(item.FileSize);
            text += ", \"modified\": \"";
            AppendIsoLocal(text, m_clocks.At(item.Modified));
            text += "\", \"created\": \"";
            AppendIsoLocal(text, m_clocks.At(item.Created));
            text += "\"}";
        }
        text += "\n  ]}";
    }
    m_out.EndRecord();
}

void GroupWriter::End()
{
    if (m_json) {
        std::string& text = m_out.Text();
        text += m_groups == 0 ? "]" : "\n]";
        text += ", \"summary\": ";
        AppendJsonString(text, SummaryLine(m_groups, m_files));
        text += "}\n";
    }
    m_out.Flush();
}

}  // namespace twinsift::cli
