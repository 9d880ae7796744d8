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

class SysfsProbe final : public BlockDeviceProbe {
public:
    bool IsRemovable(std::uint32_t major, std::uint32_t minor) override
    {
        const std::string dev = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
        // A partition has no flag of its own; its disk, one folder up, has it.
        for (const char* file : {"/removable", "/../removable"}) {
            const std::string flag = ReadFirstLine(dev + file);
            if (!flag.empty())
                return flag == "1";
        }
        return false;
    }

    std::string Label(std::uint32_t major, std::uint32_t minor) override
    {
        if (!m_labelsRead)
            ReadLabels();
        const auto it = m_labels.find({major, minor});
        return it == m_labels.end() ? std::string() : it->second;
    }

private:
    void ReadLabels()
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
                m_labels[{::major(st.st_rdev), ::minor(st.st_rdev)}] = UnescapeHex(d->d_name);
        }
        ::closedir(dir);
    }

    bool m_labelsRead = false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> m_labels;
};

}  // namespace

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
        if (colon == std::string_view::npos || !ParseNumber(dev.substr(0, colon), e.major) ||
            !ParseNumber(dev.substr(colon + 1), e.minor))
            continue;
        e.root = UnescapeOctal(f[3]);
        e.mountPoint = UnescapeOctal(f[4]);
        e.fsType = UnescapeOctal(dash[1]);
        e.source = UnescapeOctal(dash[2]);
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

    std::vector<FixedDrive> drives;
    for (const auto& [mountPoint, m] : byMountPoint) {  // std::map keeps mount points in order
        if (m->source.rfind("/dev/", 0) != 0 || IsExcludedType(m->fsType) || m->major == 0)
            continue;
        // A bind mount of a folder shows part of a drive already listed; btrfs mounts its
        // subvolumes with a root of their own and those are whole drives to the user.
        if (m->root != "/" && m->fsType != "btrfs")
            continue;
        if (probe.IsRemovable(m->major, m->minor))
            continue;
        const std::string label = probe.Label(m->major, m->minor);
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
