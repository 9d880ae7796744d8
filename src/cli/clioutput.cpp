#include "clioutput.h"

#include "datetime.h"
#include "pathtext.h"
#include "rows.h"

#include <charconv>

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

// The output is made in a buffer of its own and handed to the stream in pieces: a stopped scan's
// hundred thousand files are printed in a few milliseconds, not one stream call per field. A
// piece is well below what a pipe holds, so a reader gets the output as it is made.
constexpr std::size_t kPiece = 32 * 1024;

GroupWriter::GroupWriter(bool json, std::ostream& out) : m_json(json), m_out(out)
{
    m_text.reserve(2 * kPiece);
    if (m_json)
        m_text += "{\"groups\": [";
}

GroupWriter::~GroupWriter()
{
    Flush();
}

void GroupWriter::Add(const TSearchStatBye& g)
{
    if (g.Count < 2)
        return;
    const auto number = [this](auto value) {
        char digits[24];
        m_text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    const bool first = m_groups == 0;
    ++m_groups;
    m_files += g.Count;
    if (!m_json) {
        if (!first)
            m_text += '\n';
        for (const auto& item : g.Items) {
            m_path.assign(item.FilePath).append(item.FileName);
            AppendEscapedPathText(m_text, m_path);
            m_text += '\n';
        }
    } else {
        m_text += first ? "\n  {\"group\": " : ",\n  {\"group\": ";
        number(m_groups);
        m_text += ", \"count\": ";
        number(g.Count);
        m_text += ", \"files\": [";
        bool firstFile = true;
        for (const auto& item : g.Items) {
            m_text += firstFile ? "\n    {\"path\": " : ",\n    {\"path\": ";
            firstFile = false;
            m_path.assign(item.FilePath).append(item.FileName);
            AppendJsonString(m_text, m_path);
            m_text += ", \"size\": ";
            number(item.FileSize);
            m_text += ", \"modified\": \"";
            AppendIsoLocal(m_text, m_clocks.At(item.Modified));
            m_text += "\", \"created\": \"";
            AppendIsoLocal(m_text, m_clocks.At(item.Created));
            m_text += "\"}";
        }
        m_text += "\n  ]}";
    }
    if (m_text.size() >= kPiece)
        Flush();
}

void GroupWriter::End()
{
    if (m_json) {
        m_text += m_groups == 0 ? "]" : "\n]";
        m_text += ", \"summary\": ";
        AppendJsonString(m_text, SummaryLine(m_groups, m_files));
        m_text += "}\n";
    }
    Flush();
}

void GroupWriter::Flush()
{
    m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
    m_text.clear();
}

}  // namespace twinsift::cli
