#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace twinsift {

// One fixed drive as the folder tree lists it: a local disk file system the user can search.
struct FixedDrive {
    std::string name;  // "<label> (<mount point>)", or "Local Disk (<mount point>)"
    std::string path;  // the mount point, ending in a slash
};

// Where the tree gets its drives from. The Linux source reads the mount table; tests and the
// screenshot tool hand the tree a fixed list.
class DriveSource {
public:
    virtual ~DriveSource() = default;
    // The fixed drives in the order of their mount points.
    virtual std::vector<FixedDrive> FixedDrives() = 0;
};

// One line of /proc/self/mountinfo, with the escapes of the mount point undone.
struct MountEntry {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;        // the folder of the file system that is mounted here
    std::string mountPoint;  // no trailing slash except for "/"
    std::string fsType;
    std::string source;
};

// Parses the text of a mountinfo file; malformed lines are passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// What the mount table does not say about a block device.
class BlockDeviceProbe {
public:
    virtual ~BlockDeviceProbe() = default;
    virtual bool IsRemovable(std::uint32_t major, std::uint32_t minor) = 0;
    // The file system's label, empty when it has none.
    virtual std::string Label(std::uint32_t major, std::uint32_t minor) = 0;
};

// Picks the fixed drives out of a mount table: local disk file systems on block devices that are
// not removable. Network, pseudo and image file systems (proc, tmpfs, overlay, nfs, fuse,
// squashfs, CD and DVD formats) are passed over, and so are bind mounts of a folder or file.
// A mount point mounted over hides what was mounted there before.
std::vector<FixedDrive> SelectFixedDrives(const std::vector<MountEntry>& mounts, BlockDeviceProbe& probe);

// The drives of the running machine, from /proc/self/mountinfo and /sys.
class LinuxDriveSource final : public DriveSource {
public:
    std::vector<FixedDrive> FixedDrives() override;
};

// A given list of drives, for tests and the screenshot tool.
class StaticDriveSource final : public DriveSource {
public:
    explicit StaticDriveSource(std::vector<FixedDrive> drives) : m_drives(std::move(drives)) {}
    std::vector<FixedDrive> FixedDrives() override { return m_drives; }

private:
    std::vector<FixedDrive> m_drives;
};

}  // namespace twinsift
