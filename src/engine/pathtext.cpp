#include "pathtext.h"

#include <cstdint>

namespace twinsift {
namespace {

// The bidirectional controls, which turn the text after them around ("bidi" U+202E "txt.exe"
// reads "bidiexe.txt"): the marks U+061C, U+200E, U+200F, the embeddings and overrides U+202A to
// U+202E and the isolates U+2066 to U+2069. And the characters of no width and no other use in a
// name: U+200B (zero width space), U+2060 to U+2064 (word joiner, invisible operators), U+FEFF
// (byte order mark). The zero width non-joiner and joiner (U+200C, U+200D) stay as they are:
// Persian, Arabic and the Indic scripts spell words with them and emoji are built with them, so
// escaping them would garble names that are right.
bool IsInvisibleFormatting(std::uint32_t cp)
{
    return cp == 0x061C || cp == 0x200B || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

// Characters that are valid UTF-8 yet cannot be shown as they are: the backslash (it opens every
// escape), the controls, the separators that break a line in a list row, and the formatting
// characters that show nothing of their own yet make a name read as another.
bool ShownEscaped(std::uint32_t cp)
{
    return cp < 0x20 || cp == '\\' || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           IsInvisibleFormatting(cp);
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
