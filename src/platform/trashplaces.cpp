/*
 * Tells where a trash territory begins and which folders are trashes, from what the system reports
 * about them. IsTrashTop compares a folder with its parent by mount identity, while
 * IsTrashFolderAt checks the name and then looks inside the folder. A link in place of a folder
 * does not count as one, and running out of descriptors gives no answer rather than a false one.
 */
#include "trashplaces.h"

#include "uniquefd.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace twinsift {
namespace {

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsFolderAt(int dirfd, const char* name)
{
    struct statx sx {};
    return ::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 && S_ISDIR(sx.stx_mode);
}

Fd OpenFolderAt(int dirfd, const char* name)
{
    return Fd(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The two folders every trash holds; nothing when the folder could not be opened for want of
// descriptors.
std::optional<bool> HoldsFilesAndInfo(int dirfd, const char* name)
{
    const Fd trash = OpenFolderAt(dirfd, name);
    if (!trash)
        return OutOfDescriptors(errno) ? std::nullopt : std::optional(false);
    return IsFolderAt(trash.get(), "files") && IsFolderAt(trash.get(), "info");
}

}  // namespace

MountIdentity MountIdentityOf(const struct statx& sx)
{
    // Major goes in the upper 32 bits and minor in the lower, so 8 and 1 give 0x800000001 and two
    // different pairs never share a value.
    MountIdentity m{(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, std::nullopt};
    if (sx.stx_mask & STATX_MNT_ID)
        m.mountId = sx.stx_mnt_id;
    return m;
}

bool IsTrashTop(const struct statx& parent, const struct statx& folder)
{
    const MountIdentity above = MountIdentityOf(parent);
    const MountIdentity here = MountIdentityOf(folder);
    // The root folder is its own parent, so no mount changes there; the equal inode on one device
    // marks it as a top.
    return !(above == here) || (above.device == here.device && parent.stx_ino == folder.stx_ino);
}

bool IsTrashTopName(std::string_view name)
{
    return name == ".Trash" || name.starts_with(".Trash-");
}

std::optional<bool> IsTrashFolderAt(int dirfd, const char* name)
{
    const std::string_view n(name);
    if (n.starts_with(".Trash-"))
        return AllDigits(n.substr(7)) ? HoldsFilesAndInfo(dirfd, name) : false;
    if (n != ".Trash")
        return false;
    const Fd shared = OpenFolderAt(dirfd, name);
    // closedir() also closes the descriptor its stream was made from, so the stream gets a
    // duplicate and shared stays open for the lookups in the loop.
    const int listed = shared ? ::dup(shared.get()) : -1;
    const bool outOfDescriptors = listed < 0 && OutOfDescriptors(errno);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return outOfDescriptors ? std::nullopt : std::optional(false);
    }
    std::optional<bool> found = false;
    while (const dirent* d = ::readdir(dir)) {
        if (!AllDigits(d->d_name))
            continue;
        const std::optional<bool> holds = HoldsFilesAndInfo(shared.get(), d->d_name);
        if (holds.value_or(false)) {
            found = true;
            break;
        }
        if (!holds)
            found = std::nullopt;  // unless another numbered folder tells
    }
    ::closedir(dir);
    return found;
}

}  // namespace twinsift
