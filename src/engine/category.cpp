/*
 * Decides whether a file belongs to a category by comparing the end of its name with fixed
 * extension lists. PassesCategory lets everything through for All and otherwise hands over to
 * IsFileOfCategory, which lower-cases the extension and searches the list that ExtensionsOf picks.
 * The file's content plays no part.
 */
#include "category.h"

#include <array>
#include <span>
#include <string>

namespace twinsift {
namespace {

// Entries in these lists need their leading dot and lower-case letters, because the name's
// extension is compared in exactly that form. An extension may stand in two lists: ".mp4" counts
// as both music and video.
constexpr std::array<std::string_view, 10> kDocuments{".doc", ".dot", ".log", ".ppa", ".pps",
                                                      ".ppt", ".pot", ".rft", ".txt", ".wri"};
constexpr std::array<std::string_view, 28> kPictures{
    ".bmp", ".emf", ".gif", ".jp2", ".jpx", ".jpk", ".j2k", ".jpc", ".j2c", ".jpg",
    ".jpeg", ".jpe", ".jif", ".jfif", ".thm", ".pcx", ".dcx", ".pic", ".png", ".psd",
    ".sgi", ".tga", ".tif", ".tiif", ".wbm", ".wbmp", ".wmf", ".x3f"};
constexpr std::array<std::string_view, 21> kMusic{
    ".aa", ".aac", ".aif", ".au", ".cda", ".mid", ".midi", ".rmi", ".mpl", ".mp2", ".mp3",
    ".mp3pro", ".mpa", ".m4a", ".mp4", ".mp+", ".mpc", ".ra", ".tta", ".wav", ".wma"};
constexpr std::array<std::string_view, 36> kVideo{
    ".avi", ".vob", ".ifo", ".flv", ".ivf", ".mpg", ".mpeg", ".mpe", ".m1v", ".m2v", ".mpv2", ".mp2v",
    ".asf", ".ts", ".tp", ".tpr", ".pva", ".pss", ".mp4", ".m4v", ".m4p", ".m4b", ".3gp", ".3gpp",
    ".3g2", ".3gp2", ".mov", ".qt", ".amr", ".rm", ".ram", ".rmvb", ".rpm", ".wmv", ".wmp", ".wm"};

std::span<const std::string_view> ExtensionsOf(int category)
{
    switch (category) {
    case 0: return kDocuments;
    case 1: return kPictures;
    case 2: return kMusic;
    case 3: return kVideo;
    default: return {};
    }
}

}  // namespace

bool IsFileOfCategory(int category, std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;  // the empty extension is in no list
    // The dot stays in the text, so "Song.MP3" is looked up as ".mp3", while a name ending in a
    // dot gives "." and matches nothing.
    std::string extension(fileName.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view candidate : ExtensionsOf(category))
        if (candidate == extension)
            return true;
    return false;
}

bool IsFileOfCategory(Category category, std::string_view fileName)
{
    return IsFileOfCategory(static_cast<int>(category), fileName);
}

bool PassesCategory(const ScanCriteria& criteria, std::string_view fileName)
{
    // All has to be tested first: its value -1 selects the empty list, which would turn every file
    // away.
    return criteria.category == Category::All || IsFileOfCategory(criteria.category, fileName);
}

}  // namespace twinsift
