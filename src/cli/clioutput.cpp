#include "clioutput.h"

#include "datetime.h"
#include "rows.h"

#include <cstdio>

namespace twinsift::cli {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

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
        } else if (const std::size_t len = Utf8Length(text, i)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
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
            out << item.FilePath << item.FileName << '\n';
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
