/*
 * Builds the text the command line prints: groups in one of three forms, the summary line, and the
 * warning for an unreadable place. A GroupWriter collects its output in a PieceWriter: the
 * constructor opens the JSON document, each Add appends one group and adds to the running totals,
 * and End closes the document with a summary made from those totals and flushes. End therefore has
 * to follow the last Add, or the JSON stays open and text may remain unflushed.
 */
#include "clioutput.h"

#include "datetime.h"
#include "pathtext.h"

#include <cstdio>
#include <iterator>
#include <system_error>

namespace twinsift::cli {
namespace {

// A byte that stands for itself inside a JSON string.
bool PlainJsonByte(unsigned char u)
{
    // Bytes from 0x80 up are not plain, as they first need the UTF-8 check in AppendJsonString.
    // 0x7F is, since JSON does not require it to be escaped.
    return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
}

}  // namespace

// Copies each run of plain bytes in one piece, then deals with the byte that ended the run. Every
// branch moves i forward, so the loop ends, and what `out` already holds is left in place.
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
        // The run may reach the end of the text, and then there is no byte left to look at.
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

// Sizes below 1024 are printed as exact bytes, larger ones with one decimal: 1572864 bytes are
// 1536 KB, and one more division makes that "1.5 MB".
std::string CliSummaryLine(std::int64_t groups, std::int64_t files, std::uint64_t extraBytes)
{
    const auto counted = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::string size;
    if (extraBytes < 1024) {
        size = counted(static_cast<std::int64_t>(extraBytes), "byte", "bytes");
    } else {
        static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
        double value = static_cast<double>(extraBytes) / 1024;
        std::size_t unit = 0;
        // Rounded to one decimal as printed, so 1023.96 KB reads 1.0 MB rather than 1024.0 KB.
        while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
            value /= 1024;
            ++unit;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
        size = text;
    }
    return counted(groups, "duplicate group", "duplicate groups") + ", " + counted(files, "file", "files") + ", " +
           size + " in extra copies";
}

std::string UnreadableWarning(const UnreadablePlace& place)
{
    std::string_view path = place.path;
    // The length test keeps the root folder "/" from becoming an empty name. Only the view is
    // shortened, not the path in `place`.
    if (place.folder && path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);  // as the user would name it
    std::string text = place.folder ? "cannot read folder " : "cannot read file ";
    AppendEscapedPathText(text, path);
    text += ": ";
    // An error number of 0 means the system gave no reason, so a fixed sentence takes its place.
    text += place.error != 0 ? std::generic_category().message(place.error)
                             : std::string("it could not be read through, or changed while it was read");
    return text;
}

GroupWriter::GroupWriter(GroupForm form, std::ostream& out) : m_form(form), m_out(out)
{
    if (m_form == GroupForm::Json)
        m_out.Text() += "{\"groups\": [";
}

// Groups of fewer than two files are left out before anything is counted, so the printed numbers
// have no gaps.
void GroupWriter::Add(const TSearchStatBye& g)
{
    if (g.Count < 2)
        return;
    std::string& text = m_out.Text();
    // Taken before the count goes up, since the separators below go in front of every group but
    // the first.
    const bool first = m_groups == 0;
    ++m_groups;
    m_files += g.Count;
    // Widened before multiplying: three files of 2000000000 bytes add 4000000000, more than 32
    // signed bits hold.
    m_extraBytes += static_cast<std::uint64_t>(g.Count - 1) * g.FileSize();
    if (m_form == GroupForm::Text) {
        if (!first)
            text += '\n';
        for (const auto& item : g.Items) {
            // Folder and name are joined without a separator, so the folder's text must already
            // end in one. m_path is a member so that its memory is reused from file to file.
            m_path.assign(item.FilePath.Text()).append(item.FileName);
            AppendEscapedPathText(text, m_path);
            text += '\n';
        }
    } else if (m_form == GroupForm::ZeroEnded) {
        for (const auto& item : g.Items)
            text.append(item.FilePath.Text()).append(item.FileName).push_back('\0');
        // Closes every group, the last one included, so two zero bytes in a row mark a group's
        // end.
        text.push_back('\0');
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
            m_path.assign(item.FilePath.Text()).append(item.FileName);
            AppendJsonString(text, m_path);
            text += ", \"size\": ";
            m_out.AppendNumber(item.FileSize());
            text += ", \"modified\": \"";
            AppendIsoWithOffset(text, m_clocks.At(item.Modified));
            text += "\", \"created\": \"";
            AppendIsoWithOffset(text, m_clocks.At(item.Created));
            text += "\"}";
        }
        text += "\n  ]}";
    }
    m_out.EndRecord();
}

void GroupWriter::End()
{
    if (m_form == GroupForm::Json) {
        std::string& text = m_out.Text();
        // Without groups the array closes on the same line as "[]", which keeps an empty result a
        // valid document.
        text += m_groups == 0 ? "]" : "\n]";
        text += ", \"summary\": ";
        AppendJsonString(text, CliSummaryLine(m_groups, m_files, m_extraBytes));
        text += "}\n";
    }
    m_out.Flush();
}

}  // namespace twinsift::cli
