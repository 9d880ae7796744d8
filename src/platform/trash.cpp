#include "trash.h"

namespace twinsift::trashformat {
namespace {

// File names are at most 255 bytes, and the .trashinfo's name adds ten to the stored name.
constexpr std::size_t MaxStoredName = 255 - std::string_view(".trashinfo").size();

bool IsUnreserved(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that `lead` starts; 1 for a byte that starts none.
std::size_t SequenceLength(char lead)
{
    const auto c = static_cast<unsigned char>(lead);
    return c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// Cuts `text` to at most `size` bytes. A UTF-8 character that the cut would split goes whole;
// bytes that are not UTF-8 are cut where they fall, so nothing is lost but what the size demands.
std::string_view CutUtf8(std::string_view text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    std::size_t start = size;
    while (start > 0 && size - start < 3 && IsContinuation(text[start]))
        --start;
    if (start < size && !IsContinuation(text[start]) && start + SequenceLength(text[start]) > size)
        return text.substr(0, start);
    return text.substr(0, size);
}

}  // namespace

std::string EscapePath(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string InfoText(std::string_view escapedPath, std::string_view deletionDate)
{
    std::string text = "[Trash Info]\nPath=";
    text += escapedPath;
    text += "\nDeletionDate=";
    text += deletionDate;
    text += '\n';
    return text;
}

std::string StoredName(std::string_view name, std::size_t attempt)
{
    // The extension stays last so the file manager still knows what the file is. A leading dot
    // marks a hidden file, not an extension.
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16;
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    const std::string counter = attempt == 0 ? std::string() : "." + std::to_string(attempt + 1);

    const std::size_t room = MaxStoredName - extension.size() - counter.size();
    std::string stored(CutUtf8(stem, room));
    stored += counter;
    stored += extension;
    return stored;
}

}  // namespace twinsift::trashformat
