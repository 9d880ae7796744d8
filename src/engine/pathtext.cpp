#include "pathtext.h"

#include <cstdint>

namespace twinsift {
namespace {

// Characters that are valid UTF-8 yet cannot be shown as they are: the backslash (it opens every
// escape), the controls, and the separators that break a line in a list row.
bool ShownEscaped(std::uint32_t cp)
{
    return cp < 0x20 || cp == '\\' || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

std::uint32_t CodePoint(std::string_view s, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t cp = byte(0) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (byte(k) & 0x3F);
    return cp;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    else
        return 0;
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    const std::uint32_t cp = CodePoint(text, at, length);
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

std::string EscapedPathText(std::string_view path)
{
    std::string text;
    text.reserve(path.size());
    AppendEscapedPathText(text, path);
    return text;
}

void AppendEscapedPathText(std::string& text, std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto escape = [&text](unsigned char byte) {
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    };
    for (std::size_t i = 0; i < path.size();) {
        // Printable ASCII but the backslash, by far the most common, is taken a run at a time.
        std::size_t plain = i;
        while (plain < path.size() && path[plain] >= 0x20 && path[plain] < 0x7F && path[plain] != '\\')
            ++plain;
        text.append(path, i, plain - i);
        i = plain;
        if (i == path.size())
            break;
        const std::size_t length = Utf8SequenceLength(path, i);
        if (length == 0) {
            escape(static_cast<unsigned char>(path[i++]));
        } else if (ShownEscaped(CodePoint(path, i, length))) {
            for (const std::size_t end = i + length; i < end; ++i)
                escape(static_cast<unsigned char>(path[i]));
        } else {
            text.append(path, i, length);
            i += length;
        }
    }
}

}  // namespace twinsift
