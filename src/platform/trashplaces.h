#pragma once

// Where trash folders stand on Linux. The trash uses these rules to choose where a file's
// .Trash-$uid goes, and the walk uses the very same rules to pass trash folders over: should the
// two ever disagree, a copy already in the trash would be listed as a live copy, head a group,
// and leave the last live copy marked for deletion.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace twinsift {

// What a rename cannot cross: a device (a file system, or a btrfs subvolume, which has one of
// its own) and a mount (a bind mount shares the device, not the mount). Kernels before 5.8 give
// no mount id; then the device is all there is to compare.
struct MountIdentity {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mountId;

    bool operator==(const MountIdentity& other) const
    {
        if (device != other.device)
            return false;
        return !mountId || !other.mountId || *mountId == *other.mountId;
    }
};

// The statx fields the rules below need; ask for them with this mask.
inline constexpr unsigned kTrashPlaceMask = STATX_INO | STATX_MNT_ID;

MountIdentity MountIdentityOf(const struct statx& sx);

// Whether `folder` is the top of a trash's territory, its parent being `parent` (the folder's
// own ".."): a file below it cannot be renamed out of it, so its trash must stand there. The
// root, its own parent, is one.
bool IsTrashTop(const struct statx& parent, const struct statx& folder);

// The names a trash takes at such a top: the shared ".Trash" and the users' ".Trash-$uid".
bool IsTrashTopName(std::string_view name);

// Whether the folder `name` in the open folder `dirfd` is a trash wherever it stands (the source
// of a bind mount, a subvolume, a disk copied whole): ".Trash-<digits>" holding files/ and info/,
// or ".Trash" holding a numbered folder that does. Links are never followed. Nothing when it
// could not be told for want of descriptors.
std::optional<bool> IsTrashFolderAt(int dirfd, const char* name);

}  // namespace twinsift
