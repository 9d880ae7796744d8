#pragma once

#include <cstdint>
#include <map>
#include <optional>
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

// A device number as the kernel writes it, major:minor.
struct DeviceNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    // Written out rather than <=>: moc reads this header and cannot parse <compare>.
    friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
    friend bool operator<(const DeviceNumber& a, const DeviceNumber& b)
    {
        return a.major != b.major ? a.major < b.major : a.minor < b.minor;
    }
};

// One line of /proc/self/mountinfo, with the escapes of its paths undone.
struct MountEntry {
    // The mounted file system's own number. btrfs, ZFS and the pseudo file systems get an
    // anonymous one (major 0) that names no block device; every mount of one btrfs shares it.
    DeviceNumber device;
    std::string root;        // the folder of the file system that is mounted here
    std::string mountPoint;  // no trailing slash except for "/"
    std::string fsType;
    std::string source;
    std::string subvolume;   // btrfs's subvol= super option: the subvolume root lies in; else ""
};

// Parses the text of a mountinfo file; malformed lines are passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// What the mount table does not say about a block device.
class BlockDeviceProbe {
public:
    virtual ~BlockDeviceProbe() = default;
    // The block device a mount source names (/dev/nvme0n1p2, /dev/mapper/luks-x), or nothing
    // when the source is no block device on this machine.
    virtual std::optional<DeviceNumber> BlockDeviceOf(const std::string& source) = 0;
    // True when the device, or a device it is built on (under dm, LVM, md), is removable.
    virtual bool IsRemovable(DeviceNumber device) = 0;
    // The file system's label, empty when it has none.
    virtual std::string Label(DeviceNumber device) = 0;
};

// Picks the fixed drives out of a mount table: local disk file systems (on a block device, or
// a ZFS dataset) that are not removable. Network, pseudo and image file systems (proc, tmpfs,
// overlay, nfs, fuse, squashfs, CD and DVD formats) are passed over, and so are bind mounts of
// a folder or file. A file system (or btrfs subvolume) shown at several mount points is listed
// once, at the first in mount-point order; a mount point mounted over hides what was there.
std::vector<FixedDrive> SelectFixedDrives(const std::vector<MountEntry>& mounts, BlockDeviceProbe& probe);

// The block devices of the running machine: device nodes by stat, removability from /sys,
// labels from udev's /dev/disk/by-label. Tests hand it a folder laid out like /sys.
class SysfsProbe final : public BlockDeviceProbe {
public:
    explicit SysfsProbe(std::string sysRoot = "/sys");

    std::optional<DeviceNumber> BlockDeviceOf(const std::string& source) override;
    bool IsRemovable(DeviceNumber device) override;
    std::string Label(DeviceNumber device) override;

private:
    void ReadLabels();

    std::string m_sysRoot;
    bool m_labelsRead = false;
    std::map<DeviceNumber, std::string> m_labels;
};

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
