#include "clioutput.h"

#include "datetime.h"
#include "pathtext.h"
#include "rows.h"

#include <cstdio>

namespace twinsift::cli {

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
            ++i;
        } else if (const std::size_t len = Utf8SequenceLength(text, i)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // A lone low surrogate, U+DC00 plus the byte: what a decoder with Python's
            // "surrogateescape" makes of the byte, and turns back into it when encoding.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\udc%02x", u);
            out += esc;
            ++i;
        }
    }
    out += '"';
    return out;
}

void WriteText(const ScanGroupList& groups, std::ostream& out)
{
    bool first = true;
    for (const auto& g : groups) {
        if (g.Count < 2)
            continue;
        if (!first)
            out << '\n';
        first = false;
        for (const auto& item : g.Items)
            out << EscapedPathText(item.FilePath + item.FileName) << '\n';
    }
}

void WriteJson(const ScanGroupList& groups, std::ostream& out)
{
    out << "{\"groups\": [";
    bool firstGroup = true;
    std::int32_t number = 0;
    std::int32_t files = 0;
    for (const auto& g : groups) {
        if (g.Count < 2)
            continue;
        ++number;
        files += g.Count;
        out << (firstGroup ? "\n  " : ",\n  ") << "{\"group\": " << number << ", \"count\": " << g.Count
            << ", \"files\": [";
        firstGroup = false;
        bool firstFile = true;
        for (const auto& item : g.Items) {
            out << (firstFile ? "\n    " : ",\n    ");
            firstFile = false;
            out << "{\"path\": " << JsonString(item.FilePath + item.FileName) << ", \"size\": " << item.FileSize
                << ", \"modified\": \"" << FormatIsoLocal(item.Modified) << "\", \"created\": \""
                << FormatIsoLocal(item.Created) << "\"}";
        }
        out << "\n  ]}";
    }
    out << (firstGroup ? "]" : "\n]") << ", \"summary\": " << JsonString(SummaryLine(number, files)) << "}\n";
}

}  // namespace twinsift::cli
