#include "linuxtrash.h"

#include "basefolders.h"
#include "filetypes.h"
#include "trashplaces.h"
#include "uniquefd.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace twinsift {
namespace {

constexpr unsigned StatxMask =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_MNT_ID;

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

std::int64_t Packed(const struct statx_timestamp& t)
{
    return PackedNanoseconds(FileTime{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)});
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
std::optional<MountIdentity> MountOfNearest(std::string path)
{
    for (;;) {
        if (const auto sx = StatAt(AT_FDCWD, path.c_str(), 0))
            return MountIdentityOf(*sx);
        if (path == "/" || path == ".")
            return std::nullopt;
        path = ParentOf(path);
    }
}

// The folders of an absolute path, "." and empty ones dropped and ".." applied. Since no folder
// on the way may be a link, that is where the path really leads.
std::vector<std::string> FolderComponents(std::string_view folder)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < folder.size()) {
        std::size_t slash = folder.find('/', pos);
        if (slash == std::string_view::npos)
            slash = folder.size();
        const std::string_view part = folder.substr(pos, slash - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        pos = slash + 1;
    }
    return parts;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The real path of an open folder, as the kernel has it; empty when it cannot tell.
std::string RealPathOf(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            return path.starts_with('/') ? path : std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// How to reach a file's folder without a link the user did not choose: the path to open from the
// top one folder at a time, and, when the scan was given a folder above the file, where on that
// way the given folder stands and what it must be.
struct Route {
    std::string folder;
    std::size_t givenDepth = 0;  // folders from the top down to the given one
    std::optional<ScanRoot> given;
};

// The folder the user gave is opened by the path they gave, links and all, and must still be the
// folder the scan saw; the route then runs through its real path, and on below it as the scan
// went. Nothing, with the reason in `error`, when that folder is gone or is another now.
std::optional<Route> RouteThroughGiven(const std::string& folder, const ScanRoot& given, int& error)
{
    Fd fd(::open(given.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::optional<struct statx> sx;
    if (!fd || !(sx = StatAt(fd.get(), "", AT_EMPTY_PATH))) {
        error = errno;
        return std::nullopt;
    }
    if (DeviceOf(*sx) != given.device || sx->stx_ino != given.inode) {
        error = ESTALE;  // the path given leads to another folder now
        return std::nullopt;
    }
    const std::string real = RealPathOf(fd.get());
    if (real.empty()) {
        error = errno ? errno : ENOENT;
        return std::nullopt;
    }
    Route route;
    route.givenDepth = FolderComponents(real).size();
    route.folder = real + "/" + folder.substr(given.path.size());
    route.given = given;
    return route;
}

// The folder that holds a file, opened from the top one folder at a time without ever following
// a link, so there is no limit to the path's length and no link put in the path can redirect
// what is done to the file. On the way down it notes the highest folder of the file's trash
// territory (trashplaces.h), where its trash must stand.
struct HeldFolder {
    Fd fd;             // the file's folder; not open when a step failed
    int error = 0;     // errno of that step; ELOOP for a link, ESTALE for another given folder
    std::string path;  // where it is, every link-free step spelt out
    MountIdentity mount;
    Fd top;            // the top of its trash territory (which may be the folder itself)
    std::string topPath;
};

// Why the open of `part` in `folder` without following links failed: ELOOP when a link stands
// there, else what the open said.
int WhyNotAFolder(int folder, const std::string& part, int openError)
{
    const auto sx = StatAt(folder, part.c_str(), AT_SYMLINK_NOFOLLOW);
    if (sx && S_ISLNK(sx->stx_mode))
        return ELOOP;
    return openError;
}

HeldFolder OpenFolderWithoutLinks(const Route& route)
{
    HeldFolder held;
    held.path = "/";
    held.fd = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::optional<struct statx> sx;
    if (!held.fd || !(sx = StatAt(held.fd.get(), "", AT_EMPTY_PATH))) {
        held.error = errno;
        held.fd.reset();
        return held;
    }
    held.mount = MountIdentityOf(*sx);
    held.top = Fd(::fcntl(held.fd.get(), F_DUPFD_CLOEXEC, 0));
    held.topPath = held.path;
    std::size_t depth = 0;
    const auto isGivenFolder = [&] {
        return !route.given || depth != route.givenDepth ||
               (DeviceOf(*sx) == route.given->device && sx->stx_ino == route.given->inode);
    };
    if (!isGivenFolder()) {
        held.error = ESTALE;
        held.fd.reset();
        return held;
    }
    for (const std::string& part : FolderComponents(route.folder)) {
        // O_PATH needs no right to read the folder, only to pass through it, like a path does.
        Fd next(::openat(held.fd.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int openError = errno;
        std::optional<struct statx> below;
        if (next)
            below = StatAt(next.get(), "", AT_EMPTY_PATH);
        if (!next || !below || !S_ISDIR(below->stx_mode)) {
            held.error = next ? (below ? ENOTDIR : errno) : WhyNotAFolder(held.fd.get(), part, openError);
            held.fd.reset();
            return held;
        }
        const bool top = IsTrashTop(*sx, *below);
        held.path = Join(held.path, part);
        held.fd = std::move(next);
        sx = below;
        ++depth;
        if (!isGivenFolder()) {
            held.error = ESTALE;
            held.fd.reset();
            return held;
        }
        if (top) {
            held.mount = MountIdentityOf(*sx);
            held.top = Fd(::fcntl(held.fd.get(), F_DUPFD_CLOEXEC, 0));
            held.topPath = held.path;
        }
    }
    if (!held.top) {
        held.error = errno;
        held.fd.reset();
    }
    return held;
}

// What a failed step on the file's side (its path, its folder, the file) means.
TrashResult ResultFor(int error)
{
    switch (error) {
    case ENOENT:
        return TrashResult::Vanished;
    case ENOTDIR:
    case ESTALE:
        return TrashResult::Changed;  // a file where a folder was, or the given folder is another
    case ELOOP:
        return TrashResult::LinkInPath;
    case EROFS:
        return TrashResult::ReadOnlyDrive;
    case ENOSPC:
    case EDQUOT:
        return TrashResult::TrashDriveFull;
    case EACCES:
    case EPERM:
        return TrashResult::NoPermission;
    case ENAMETOOLONG:
        return TrashResult::NameTooLong;
    case EXDEV:
        return TrashResult::NoTrash;
    default:
        return TrashResult::NotMoved;
    }
}

// What a failed write into the trash means.
TrashResult TrashSideResultFor(int error)
{
    return error == EACCES || error == EPERM ? TrashResult::NoTrashPermission : ResultFor(error);
}

TrashOutcome Failure(TrashResult result, int error = 0)
{
    TrashOutcome outcome;
    outcome.result = result;
    outcome.systemError = error;
    return outcome;
}

// What a look at the file just before acting says about it, or nothing when it is the file the
// scan saw, unchanged.
std::optional<TrashOutcome> CheckFile(int folderFd, const std::string& name, const FileStamp& expected)
{
    const auto sx = StatAt(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!sx)
        return Failure(errno == ENOENT ? TrashResult::Vanished : ResultFor(errno), errno);
    if (S_ISLNK(sx->stx_mode))
        return Failure(TrashResult::LinkInPath);
    const FileStamp now{DeviceOf(*sx), sx->stx_ino, sx->stx_size, Packed(sx->stx_mtime), Packed(sx->stx_ctime)};
    if (!S_ISREG(sx->stx_mode) || now != expected)
        return Failure(TrashResult::Changed);
    return std::nullopt;
}

// Whether what lies in the trash is the file meant. A rename may set the change time, so that one
// is not compared here; the identity is what tells a replacement.
bool IsTheFileMeant(const struct statx& sx, const FileStamp& expected)
{
    return S_ISREG(sx.stx_mode) && DeviceOf(sx) == expected.device && sx.stx_ino == expected.inode &&
           sx.stx_size == expected.size && Packed(sx.stx_mtime) == expected.modified;
}

bool IsReadOnly(int fd)
{
    struct statvfs vfs {};
    return ::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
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
// redirect the user's files. On failure `error` says why (0 for something that is no folder of
// the user's).
Fd OwnedFolderAt(int dirfd, const std::string& name, int& error)
{
    if (::mkdirat(dirfd, name.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    Fd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        error = errno == ENOTDIR || errno == ELOOP ? 0 : errno;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = 0;
        return {};
    }
    return fd;
}

struct TrashFolder {
    std::string root;
    Fd files;
    Fd info;
};

// A trash, or why there is none.
struct OpenedTrash {
    std::optional<TrashFolder> folder;
    TrashResult failure = TrashResult::NoTrash;
    int error = 0;
};

// Why no trash could be opened: a full drive is said so; a refusal is the trash's own in the
// user's home, and means no trash can be made on a drive whose top the user may not write.
OpenedTrash NoTrashBecause(int error, bool home)
{
    OpenedTrash none;
    none.error = error;
    if (error == ENOSPC || error == EDQUOT)
        none.failure = TrashResult::TrashDriveFull;
    else if (home && (error == EACCES || error == EPERM))
        none.failure = TrashResult::NoTrashPermission;
    return none;
}

OpenedTrash OpenTrashFolder(std::string root, int rootFd, bool home)
{
    int error = 0;
    TrashFolder folder{std::move(root), OwnedFolderAt(rootFd, "files", error), {}};
    if (folder.files)
        folder.info = OwnedFolderAt(rootFd, "info", error);
    if (!folder.files || !folder.info)
        return NoTrashBecause(error, home);
    OpenedTrash opened;
    opened.folder = std::move(folder);
    return opened;
}

OpenedTrash OpenHomeTrash(const std::string& homeTrash)
{
    if (!MakePath(homeTrash))
        return NoTrashBecause(errno, true);
    Fd root(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        return NoTrashBecause(errno, true);
    return OpenTrashFolder(homeTrash, root.get(), true);
}

OpenedTrash OpenTopDirTrash(int top, const std::string& topdir)
{
    const std::string uid = std::to_string(::getuid());

    // The administrator's shared .Trash counts only as a real, sticky folder; anything else
    // there is ignored in favour of the user's own .Trash-$uid.
    if (const auto shared = StatAt(top, ".Trash", AT_SYMLINK_NOFOLLOW);
        shared && S_ISDIR(shared->stx_mode) && (shared->stx_mode & S_ISVTX)) {
        Fd sharedFd(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int error = 0;
        if (sharedFd) {
            if (Fd own = OwnedFolderAt(sharedFd.get(), uid, error)) {
                if (auto opened = OpenTrashFolder(Join(Join(topdir, ".Trash"), uid), own.get(), false); opened.folder)
                    return opened;
            }
        }
    }

    int error = 0;
    Fd own = OwnedFolderAt(top, ".Trash-" + uid, error);
    if (!own)
        return NoTrashBecause(error, false);
    return OpenTrashFolder(Join(topdir, ".Trash-" + uid), own.get(), false);
}

// Why a rename of the file into the trash was refused: the trash's files/ folder or the file's
// own folder.
TrashResult RenameRefusal(int error, int trashFiles)
{
    if (error != EACCES && error != EPERM)
        return ResultFor(error);
    return ::faccessat(trashFiles, ".", W_OK | X_OK, AT_EACCESS) == 0 ? TrashResult::NoPermission
                                                                       : TrashResult::NoTrashPermission;
}

// Renames without ever replacing a file already there.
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
    return UserBaseFolder("XDG_DATA_HOME", ".local/share");
}

bool LinuxTrash::MoveToTrashAsItIs(const std::string& path)
{
    const auto sx = StatAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!sx)
        return false;
    const FileStamp now{DeviceOf(*sx), sx->stx_ino, sx->stx_size, Packed(sx->stx_mtime), Packed(sx->stx_ctime)};
    return MoveToTrash(path, now, nullptr).Trashed();
}

void LinuxTrash::SetBeforeMove(std::function<void(const std::string&)> hook)
{
    m_beforeMove = std::move(hook);
}

void LinuxTrash::SetAfterStrangerMoved(std::function<void(const std::string&)> hook)
{
    m_afterMove = std::move(hook);
}

TrashOutcome LinuxTrash::MoveToTrash(const std::string& path, const FileStamp& expected, const ScanRoot* given)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Failure(TrashResult::Changed);
    std::string folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (folderPath.empty() || folderPath.front() != '/')
        folderPath = CurrentFolder() + "/" + folderPath;

    Route route{folderPath, 0, std::nullopt};
    if (given && !given->path.empty() && folderPath.starts_with(given->path)) {
        int error = 0;
        auto through = RouteThroughGiven(folderPath, *given, error);
        if (!through)
            return Failure(ResultFor(error), error);
        route = std::move(*through);
    }
    const HeldFolder folder = OpenFolderWithoutLinks(route);
    if (!folder.fd)
        return Failure(ResultFor(folder.error), folder.error);
    if (auto failure = CheckFile(folder.fd.get(), name, expected))
        return *failure;
    if (IsReadOnly(folder.fd.get()))
        return Failure(TrashResult::ReadOnlyDrive, EROFS);

    const std::string original = Join(folder.path, name);
    OpenedTrash opened;
    std::string recordedPath;
    if (const auto homeMount = MountOfNearest(m_homeTrash); homeMount && *homeMount == folder.mount) {
        opened = OpenHomeTrash(m_homeTrash);
        recordedPath = original;
    } else {
        // Relative to the top, so the entry still restores when the disk is mounted elsewhere.
        opened = OpenTopDirTrash(folder.top.get(), folder.topPath);
        recordedPath = original.substr(folder.topPath == "/" ? 1 : folder.topPath.size() + 1);
    }
    if (!opened.folder)
        return Failure(opened.failure, opened.error);
    const TrashFolder& trash = *opened.folder;

    const std::string infoText = trashformat::InfoText(trashformat::EscapePath(recordedPath), LocalDeletionDate());
    for (std::size_t attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string stored = trashformat::StoredName(name, attempt);
        const std::string infoName = stored + ".trashinfo";
        Fd info(::openat(trash.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600));
        if (!info) {
            if (errno == EEXIST)
                continue;
            return Failure(TrashSideResultFor(errno), errno);
        }
        if (!WriteAll(info.get(), infoText) || ::fsync(info.get()) != 0) {
            const int error = errno;
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            return Failure(TrashSideResultFor(error), error);
        }
        info.reset();

        // Writing the info took time; the file must still be the one the user chose.
        if (auto failure = CheckFile(folder.fd.get(), name, expected)) {
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            return *failure;
        }
        if (m_beforeMove)
            m_beforeMove(path);
        if (const int error = RenameNoReplace(folder.fd.get(), name, trash.files.get(), stored); error != 0) {
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            if (error == EEXIST || error == ENOTEMPTY)
                continue;  // a file without an info of its own sits under this name
            return Failure(RenameRefusal(error, trash.files.get()), error);
        }

        TrashOutcome outcome;
        outcome.result = TrashResult::Trashed;
        outcome.trashedPath = Join(Join(trash.root, "files"), stored);
        outcome.infoPath = Join(Join(trash.root, "info"), infoName);
        const auto moved = StatAt(trash.files.get(), stored.c_str(), AT_SYMLINK_NOFOLLOW);
        if (moved && IsTheFileMeant(*moved, expected))
            return outcome;
        if (!moved) {
            // Taken out of the trash in the same instant: it is neither here nor there.
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            return Failure(TrashResult::Vanished, errno);
        }
        // Another file took the name between the look and the move, and went in its place. It
        // goes back where it was; if its name is taken again, it stays in the trash, restorable,
        // and the file meant, wherever it is now, was not moved.
        if (m_afterMove)
            m_afterMove(path);
        if (RenameNoReplace(trash.files.get(), stored, folder.fd.get(), name) == 0) {
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            return Failure(TrashResult::Changed);
        }
        outcome.result = TrashResult::ReplacementTrashed;
        return outcome;
    }
    return Failure(TrashResult::NotMoved, EEXIST);
}

}  // namespace twinsift
