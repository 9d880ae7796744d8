#include "linuxtrash.h"

#include "uniquefd.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

namespace twinsift {
namespace {

constexpr unsigned StatxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_MNT_ID;

std::optional<struct statx> StatAt(int dirfd, const char* name, int flags)
{
    struct statx sx {};
    if (::statx(dirfd, name, flags | AT_NO_AUTOMOUNT, StatxMask, &sx) != 0)
        return std::nullopt;
    return sx;
}

std::uint64_t DeviceOf(const struct statx& sx)
{
    return (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// Two names are on one mount when a rename between them can succeed: same device and, where
// the kernel tells it, the same mount (a bind mount shares the device but not the mount).
struct Mount {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mountId;

    bool operator==(const Mount& other) const
    {
        if (device != other.device)
            return false;
        return !mountId || !other.mountId || *mountId == *other.mountId;
    }
};

Mount MountOf(const struct statx& sx)
{
    Mount m{DeviceOf(sx), std::nullopt};
    if (sx.stx_mask & STATX_MNT_ID)
        m.mountId = sx.stx_mnt_id;
    return m;
}

std::optional<Mount> MountOfPath(const std::string& path)
{
    const auto sx = StatAt(AT_FDCWD, path.c_str(), 0);
    if (!sx)
        return std::nullopt;
    return MountOf(*sx);
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The home trash may not exist yet; the file system it will live on is that of the nearest
// folder above it that does.
std::optional<Mount> MountOfNearest(std::string path)
{
    for (;;) {
        if (auto m = MountOfPath(path))
            return m;
        if (path == "/" || path == ".")
            return std::nullopt;
        path = ParentOf(path);
    }
}

// The mount point of the file system holding `folder` (a canonical path): the highest folder
// above it still on the same mount.
std::string TopDirOf(const std::string& folder, const Mount& mount)
{
    std::string top = folder;
    while (top != "/") {
        const std::string parent = ParentOf(top);
        const auto m = MountOfPath(parent);
        if (!m || !(*m == mount))
            break;
        top = parent;
    }
    return top;
}

bool MatchesExpected(const struct statx& sx, const FileSystem::Status& expected)
{
    return DeviceOf(sx) == expected.id.device && sx.stx_ino == expected.id.inode && sx.stx_size == expected.size &&
           sx.stx_mtime.tv_sec == expected.modified.seconds &&
           static_cast<std::int32_t>(sx.stx_mtime.tv_nsec) == expected.modified.nanoseconds;
}

std::string LocalDeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates the folders of `path` that are missing, private to the user; links on the way are
// followed, as the user may have put their data folder elsewhere.
bool MakePath(const std::string& path)
{
    if (path.empty() || path == "/")
        return true;
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno == EEXIST)
        return true;
    if (errno != ENOENT || !MakePath(ParentOf(path)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Opens the folder `name` inside `dirfd`, creating it private to the user if it is missing. It
// must be a real folder of this user: a link or a stranger's folder planted there could
// redirect the user's files.
Fd OwnedFolderAt(int dirfd, const std::string& name)
{
    if (::mkdirat(dirfd, name.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    Fd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return fd;
}

struct TrashFolder {
    std::string root;
    Fd files;
    Fd info;
};

std::optional<TrashFolder> OpenTrashFolder(std::string root, int rootFd)
{
    TrashFolder folder{std::move(root), OwnedFolderAt(rootFd, "files"), OwnedFolderAt(rootFd, "info")};
    if (!folder.files || !folder.info)
        return std::nullopt;
    return folder;
}

std::optional<TrashFolder> OpenHomeTrash(const std::string& homeTrash)
{
    if (!MakePath(homeTrash))
        return std::nullopt;
    Fd root(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        return std::nullopt;
    return OpenTrashFolder(homeTrash, root.get());
}

std::optional<TrashFolder> OpenTopDirTrash(const std::string& topdir)
{
    Fd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return std::nullopt;
    const std::string uid = std::to_string(::getuid());

    // The administrator's shared .Trash counts only as a real, sticky folder; anything else
    // there is ignored in favour of the user's own .Trash-$uid.
    if (const auto shared = StatAt(top.get(), ".Trash", AT_SYMLINK_NOFOLLOW);
        shared && S_ISDIR(shared->stx_mode) && (shared->stx_mode & S_ISVTX)) {
        Fd sharedFd(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd) {
            if (Fd own = OwnedFolderAt(sharedFd.get(), uid)) {
                if (auto folder = OpenTrashFolder(Join(Join(topdir, ".Trash"), uid), own.get()))
                    return folder;
            }
        }
    }

    Fd own = OwnedFolderAt(top.get(), ".Trash-" + uid);
    if (!own)
        return std::nullopt;
    return OpenTrashFolder(Join(topdir, ".Trash-" + uid), own.get());
}

TrashOutcome Failure(TrashResult result, int error = 0)
{
    TrashOutcome outcome;
    outcome.result = result;
    outcome.systemError = error;
    return outcome;
}

// What a look at the file just before acting says about it, or nothing when all is well.
std::optional<TrashOutcome> CheckFile(int parentFd, const std::string& name, const FileSystem::Status& expected)
{
    const auto sx = StatAt(parentFd, name.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!sx)
        return Failure(TrashResult::Vanished, errno);
    if (!S_ISREG(sx->stx_mode))
        return Failure(TrashResult::NotRegularFile);
    if (!MatchesExpected(*sx, expected))
        return Failure(TrashResult::Changed);
    return std::nullopt;
}

// Renames without ever replacing a file already in the trash.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: the info file we hold under this name already
    // keeps other trash programs off it, so a look first is as good.
    if (StatAt(toDir, to.c_str(), AT_SYMLINK_NOFOLLOW))
        return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

constexpr std::size_t MaxNameAttempts = 10000;

}  // namespace

LinuxTrash::LinuxTrash(std::string dataHome) : m_homeTrash(Join(dataHome, "Trash")) {}

std::string LinuxTrash::DefaultDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
        home = env;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return Join(home.empty() ? "/" : home, ".local/share");
}

TrashOutcome LinuxTrash::MoveToTrash(const std::string& path, const FileSystem::Status& expected)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Failure(TrashResult::NotRegularFile);

    // The original path is recorded with its folder resolved, so that it can be stated relative
    // to the mount point and a restore lands where the file really was.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(ParentOf(path).c_str(), nullptr), &std::free);
    if (!resolved)
        return Failure(TrashResult::Vanished, errno);
    const std::string folder = resolved.get();
    const Fd parent(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return Failure(TrashResult::Vanished, errno);
    if (auto failure = CheckFile(parent.get(), name, expected))
        return *failure;

    const auto folderStat = StatAt(parent.get(), "", AT_EMPTY_PATH);
    if (!folderStat)
        return Failure(TrashResult::Vanished, errno);
    const Mount fileMount = MountOf(*folderStat);
    const std::string original = Join(folder, name);

    std::optional<TrashFolder> trash;
    std::string recordedPath;
    if (const auto homeMount = MountOfNearest(m_homeTrash); homeMount && *homeMount == fileMount) {
        trash = OpenHomeTrash(m_homeTrash);
        recordedPath = original;
    } else {
        // Relative to the mount point, so the entry still restores when the disk is mounted
        // somewhere else.
        const std::string topdir = TopDirOf(folder, fileMount);
        trash = OpenTopDirTrash(topdir);
        recordedPath = original.substr(topdir == "/" ? 1 : topdir.size() + 1);
    }
    if (!trash)
        return Failure(TrashResult::NoTrashFolder, errno);

    const std::string infoText = trashformat::InfoText(trashformat::EscapePath(recordedPath), LocalDeletionDate());
    for (std::size_t attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string stored = trashformat::StoredName(name, attempt);
        const std::string infoName = stored + ".trashinfo";
        Fd info(::openat(trash->info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600));
        if (!info) {
            if (errno == EEXIST)
                continue;
            return Failure(TrashResult::InfoNotWritten, errno);
        }
        if (!WriteAll(info.get(), infoText) || ::fsync(info.get()) != 0) {
            const int error = errno;
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            return Failure(TrashResult::InfoNotWritten, error);
        }
        info.reset();

        // Writing the info took time; the file must still be the one the user chose.
        if (auto failure = CheckFile(parent.get(), name, expected)) {
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            return *failure;
        }
        if (const int error = RenameNoReplace(parent.get(), name, trash->files.get(), stored); error != 0) {
            ::unlinkat(trash->info.get(), infoName.c_str(), 0);
            if (error == EEXIST || error == ENOTEMPTY)
                continue;  // a file without an info of its own sits under this name
            return Failure(error == ENOENT ? TrashResult::Vanished : TrashResult::NotMoved, error);
        }

        const auto moved = StatAt(trash->files.get(), stored.c_str(), AT_SYMLINK_NOFOLLOW);
        if (!moved || moved->stx_ino != expected.id.inode)
            return Failure(TrashResult::NotMoved, moved ? 0 : errno);
        TrashOutcome outcome;
        outcome.result = TrashResult::Trashed;
        outcome.trashedPath = Join(Join(trash->root, "files"), stored);
        outcome.infoPath = Join(Join(trash->root, "info"), infoName);
        return outcome;
    }
    return Failure(TrashResult::NotMoved, EEXIST);
}

}  // namespace twinsift
