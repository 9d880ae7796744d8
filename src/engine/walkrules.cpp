/*
 * Tidies folder paths for the walk and judges listed entries by name, attribute word and size. The
 * functions share no state, so each can be called on its own and in any order.
 */
#include "walkrules.h"

#include "category.h"
#include "filesystem.h"

namespace twinsift {

std::string GetWindowsDir(FileSystem& fs)
{
    return fs.SystemFolder();
}

std::string NormaliseFolderPath(std::string_view path)
{
    std::string p;
    p.reserve(path.size() + 1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        p.push_back(path[i]);
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/')
            ++i;  // one pass over non-overlapping pairs: "///" becomes "//"
    }
    // An empty path becomes "/", while "a///" has already shrunk to "a//" above and gains nothing
    // here.
    if (p.empty() || p.back() != '/')
        p.push_back('/');
    return p;
}

std::string AsciiLower(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsPlainEntryWord(std::uint32_t a)
{
    return a == 16 || a == 18 || a == 19 || a == 32 || a == 128 || a == 256;
}

bool IsWalkableFolderWord(std::uint32_t a)
{
    return a == 16 || a == 18 || a == 19;
}

bool PassesThreshold(const ScanCriteria& criteria, std::uint64_t size)
{
    return size >= criteria.ThresholdBytes();
}

bool MayStartGroup(const ScanCriteria& criteria, std::string_view name, std::uint32_t attributes,
                   std::uint64_t size)
{
    // The attribute test is for equality, not for a bit: a folder word with a further bit, such as
    // 18, gets past it.
    if (name == "." || name == ".." || name.find('.') == std::string_view::npos || attributes == Attr::Directory)
        return false;
    return PassesCategory(criteria, name) && PassesThreshold(criteria, size);
}

}  // namespace twinsift
