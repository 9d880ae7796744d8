#include "drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace twinsift {
namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo octal escapes.
std::string UnescapeOctal(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string_view digits = s.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// udev names the links of /dev/disk/by-label with \xHH escapes.
std::string UnescapeHex(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned value = 0;
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::from_chars(s.data() + i + 2, s.data() + i + 4, value, 16).ptr == s.data() + i + 4) {
            out += static_cast<char>(value);
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::vector<std::string_view> SplitBlanks(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

bool ParseNumber(std::string_view s, std::uint32_t& value)
{
    return !s.empty() && std::from_chars(s.data(), s.data() + s.size(), value).ptr == s.data() + s.size();
}

// File systems that never hold a user's local disk, even when they name a block device.
bool IsExcludedType(const std::string& type)
{
    static const std::set<std::string> excluded = {
        "proc",   "sysfs",    "devtmpfs", "devpts",     "tmpfs",   "ramfs",  "cgroup",  "cgroup2",
        "overlay", "squashfs", "iso9660", "udf",        "nfs",     "nfs4",   "cifs",    "smb3",
        "smbfs",  "9p",       "autofs",   "debugfs",    "tracefs", "securityfs", "pstore", "bpf",
        "mqueue", "hugetlbfs", "configfs", "fusectl",   "binfmt_misc", "efivarfs", "ceph", "glusterfs",
        "afs",    "virtiofs", "nsfs",     "erofs",
    };
    return excluded.count(type) > 0 || type.rfind("fuse", 0) == 0;
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A device mapper, LVM or md device has a removable flag of its own, and it is 0 even over a USB
// stick. What it is built on lies below it in slaves/, each of which may be built on more.
bool RemovableOrBuiltOnRemovable(const std::string& sysFolder, int depth)
{
    // A partition has no flag and no slaves of its own; its disk, one folder up, has both.
    const std::string disk = Exists(sysFolder + "/partition") ? sysFolder + "/.." : sysFolder;
    if (ReadFirstLine(disk + "/removable") == "1")
        return true;
    if (depth == 0)  // the kernel makes no loops here, but a bound costs nothing
        return false;
    const std::string slaves = disk + "/slaves";
    DIR* dir = ::opendir(slaves.c_str());
    if (!dir)
        return false;
    bool removable = false;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] != '.' && RemovableOrBuiltOnRemovable(slaves + "/" + d->d_name, depth - 1)) {
            removable = true;
            break;
        }
    }
    ::closedir(dir);
    return removable;
}

// A file system that may hold the user's files on a disk of this machine: one on a block
// device, or a ZFS dataset (named by pool, not by device). A ZFS snapshot ("pool/data@monday")
// is an old read-only view of a dataset, mounted on demand under its .zfs folder.
bool IsLocalDiskFileSystem(const MountEntry& m)
{
    if (IsExcludedType(m.fsType))
        return false;
    if (m.fsType == "zfs")
        return !m.source.empty() && m.source.find('@') == std::string::npos;
    return m.source.rfind("/dev/", 0) == 0;
}

// A mount shows a whole drive when its root is the top of what the file system offers: a
// subvolume for btrfs (whose mounts of / and /home are two drives of the user's), "/" for the
// rest. Any other root is a bind mount of a folder of a drive.
bool ShowsWholeFileSystem(const MountEntry& m)
{
    return m.root == (m.subvolume.empty() ? std::string("/") : m.subvolume);
}

// The block device to ask about removability and label. The source names it; mountinfo's own
// number is the fallback where the source is no device node here (a "/dev/root" that does not
// exist), and only when it is a real device number rather than btrfs's or ZFS's anonymous one.
std::optional<DeviceNumber> DeviceBehind(const MountEntry& m, BlockDeviceProbe& probe)
{
    if (std::optional<DeviceNumber> device = probe.BlockDeviceOf(m.source))
        return device;
    if (m.device.major != 0)
        return m.device;
    return std::nullopt;
}

// The value of one super option ("subvol") in mountinfo's last field. The kernel escapes commas,
// blanks and backslashes in the value, so the field splits on its commas before unescaping.
std::string SuperOption(std::string_view options, std::string_view name)
{
    std::size_t pos = 0;
    while (pos <= options.size()) {
        std::size_t end = options.find(',', pos);
        if (end == std::string_view::npos)
            end = options.size();
        const std::string_view option = options.substr(pos, end - pos);
        if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=')
            return UnescapeOctal(option.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

}  // namespace

SysfsProbe::SysfsProbe(std::string sysRoot) : m_sysRoot(std::move(sysRoot)) {}

std::optional<DeviceNumber> SysfsProbe::BlockDeviceOf(const std::string& source)
{
    // ZFS names its datasets "pool/dataset": a relative path that must not be looked up.
    if (source.empty() || source.front() != '/')
        return std::nullopt;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    return DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
}

bool SysfsProbe::IsRemovable(DeviceNumber device)
{
    const std::string folder =
        m_sysRoot + "/dev/block/" + std::to_string(device.major) + ":" + std::to_string(device.minor);
    return RemovableOrBuiltOnRemovable(folder, 8);
}

std::string SysfsProbe::Label(DeviceNumber device)
{
    if (!m_labelsRead)
        ReadLabels();
    const auto it = m_labels.find(device);
    return it == m_labels.end() ? std::string() : it->second;
}

void SysfsProbe::ReadLabels()
{
    m_labelsRead = true;
    const std::string folder = "/dev/disk/by-label/";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_NO_AUTOMOUNT) == 0 && S_ISBLK(st.st_mode))
            m_labels[DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)}] = UnescapeHex(d->d_name);
    }
    ::closedir(dir);
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<std::string_view> f = SplitBlanks(text.substr(pos, end - pos));
        pos = end + 1;

        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        MountEntry e;
        const std::string_view dev = f[2];
        const std::size_t colon = dev.find(':');
        if (colon == std::string_view::npos || !ParseNumber(dev.substr(0, colon), e.device.major) ||
            !ParseNumber(dev.substr(colon + 1), e.device.minor))
            continue;
        e.root = UnescapeOctal(f[3]);
        e.mountPoint = UnescapeOctal(f[4]);
        e.fsType = UnescapeOctal(dash[1]);
        e.source = UnescapeOctal(dash[2]);
        if (f.end() - dash > 3)
            e.subvolume = SuperOption(dash[3], "subvol");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<FixedDrive> SelectFixedDrives(const std::vector<MountEntry>& mounts, BlockDeviceProbe& probe)
{
    // Later lines of the table are mounted later: one over an earlier mount point hides it.
    std::map<std::string, const MountEntry*> byMountPoint;
    for (const MountEntry& m : mounts)
        byMountPoint[m.mountPoint] = &m;

    // The file system and root of each drive listed: a second mount showing the same (the same
    // disk mounted twice, a bind mount of a whole drive) would list the same files again.
    std::set<std::pair<DeviceNumber, std::string>> listed;
    std::vector<FixedDrive> drives;
    for (const auto& [mountPoint, m] : byMountPoint) {  // std::map keeps mount points in order
        if (!IsLocalDiskFileSystem(*m) || !ShowsWholeFileSystem(*m) || !listed.insert({m->device, m->root}).second)
            continue;
        const std::optional<DeviceNumber> device = DeviceBehind(*m, probe);
        if (device && probe.IsRemovable(*device))
            continue;
        const std::string label = device ? probe.Label(*device) : std::string();
        FixedDrive d;
        d.path = mountPoint.empty() || mountPoint.back() != '/' ? mountPoint + "/" : mountPoint;
        d.name = (label.empty() ? std::string("Local Disk") : label) + " (" + mountPoint + ")";
        drives.push_back(std::move(d));
    }
    return drives;
}

std::vector<FixedDrive> LinuxDriveSource::FixedDrives()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    SysfsProbe probe;
    return SelectFixedDrives(ParseMountInfo(text.str()), probe);
}

}  // namespace twinsift
