#include "savefile.h"

#include "durablefiles.h"
#include "uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace twinsift {
namespace {

// The file a save of `path` writes: a link at `path` (or a chain of them) is followed to the
// file it names, so the link stays and what it points to gets the new bytes. A link to nothing
// yet names the file to make. Empty when the chain does not end (a loop).
std::string FileBehindLinks(std::string path, int& error)
{
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return path;  // not a link, or nothing there yet
            error = errno;
            return {};
        }
        if (static_cast<std::size_t>(n) == sizeof target) {
            error = ENAMETOOLONG;
            return {};
        }
        std::string next(target, static_cast<std::size_t>(n));
        if (!next.starts_with('/')) {
            const auto slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = std::move(next);
    }
    error = ELOOP;
    return {};
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SaveResult SaveWholeFile(const std::string& path, std::string_view bytes)
{
    int error = 0;
    const std::string file = FileBehindLinks(path, error);
    if (file.empty())
        return {false, std::strerror(error)};
    struct stat existing {};
    const bool replaces = ::stat(file.c_str(), &existing) == 0;
    if (replaces && !S_ISREG(existing.st_mode))
        return {false, std::strerror(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL)};

    // The new file is made beside the one it replaces (a rename never crosses drives), readable
    // by its owner alone until it has the old file's owner and mode; a new name gets what any new
    // file gets (the umask applies). O_EXCL, so nothing of the temporary name is touched.
    const std::string temporary = file + ".saving-" + std::to_string(::getpid());
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666));
    if (!fd)
        return {false, std::strerror(errno)};
    const auto fail = [&temporary](int reason) {
        ::unlink(temporary.c_str());
        return SaveResult{false, std::strerror(reason)};
    };
    if (replaces) {
        // Owner and group as before where the system lets this user give them (a group the user
        // is in, anything for root); the mode without set-id bits, which a copy never carries.
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither could be kept (a group this user is not in): the new file is the user's,
            // as any file they save is.
        }
        if (::fchmod(fd.get(), existing.st_mode & 0777) != 0)
            return fail(errno);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return fail(errno);
    (void)SyncFolder(FolderOf(file));
    return {true, {}};
}

}  // namespace twinsift
