/*
 * One statx of the path gives the size, times, mode and ids, and the ids are then turned into
 * names through the user and group databases.
 */
#include "linuxfilesystem.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <vector>

namespace twinsift {
namespace {

FileTime ToTime(const struct statx_timestamp& t)
{
    return FileTime{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)};
}

std::string UserName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    // No entry for the id, or a failed lookup (an entry too large for the buffer, say): the number
    // stands in, 1000 as "1000".
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

}  // namespace

std::optional<FileSystem::Details> LinuxFileSystem::DescribeFile(const std::string& path)
{
    struct statx sx {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // A symbolic link is described itself, not what it leads to.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return std::nullopt;
    Details d;
    d.size = sx.stx_size;
    d.modified = ToTime(sx.stx_mtime);
    // Not every file system reports a birth time; without one, created is left unset here.
    if (sx.stx_mask & STATX_BTIME)
        d.created = ToTime(sx.stx_btime);
    d.changed = ToTime(sx.stx_ctime);
    // Drops the file type bits: 0100644 becomes 0644.
    d.permissions = sx.stx_mode & 07777;
    d.owner = UserName(sx.stx_uid);
    d.group = GroupName(sx.stx_gid);
    d.links = sx.stx_nlink;
    return d;
}

}  // namespace twinsift
