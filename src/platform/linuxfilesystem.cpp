#include "linuxfilesystem.h"

#include "entrylookahead.h"
#include "keptfolders.h"
#include "linuxfiles.h"
#include "linuxtrash.h"
#include "trashplaces.h"
#include "uniquefd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <utility>
#include <vector>

namespace twinsift {
namespace {

std::uint64_t DeviceOf(const struct statx& sx)
{
    return (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// Whether another file system is mounted on this folder, as the mount table has it. A device
// number of its own is no sign: a btrfs subvolume has one and is a plain folder to the user.
// Kernels before 5.8 cannot tell; there the change of device number is all there is.
bool IsMountRoot(const struct statx& sx, std::uint64_t parentDevice)
{
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return DeviceOf(sx) != parentDevice;
}

// What the listing says of every entry; the attributes and size depend on its type.
DirEntry EntryOf(const struct statx& sx, const char* name)
{
    DirEntry e;
    e.name = name;
    e.links = sx.stx_nlink;
    e.id = FileId{DeviceOf(sx), sx.stx_ino};
    e.modified = ToFileTime(sx.stx_mtime);
    e.created = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : e.modified;
    e.changed = ToFileTime(sx.stx_ctime);
    return e;
}

std::uint32_t HiddenWord(const char* name)
{
    return name[0] == '.' ? Attr::Hidden : 0;
}

// A regular file's word and size.
void DescribeRegularFile(const struct statx& sx, DirEntry& e)
{
    e.attributes = Attr::Archive | HiddenWord(e.name.c_str()) | ((sx.stx_mode & S_IWUSR) ? 0 : Attr::ReadOnly);
    e.size = sx.stx_size;
}

constexpr unsigned kEntryMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// Opens `path` however long it is: paths past PATH_MAX are opened one component at a time.
Fd OpenLongPath(const std::string& path, int flags)
{
    if (path.size() < PATH_MAX)
        return Fd(::open(path.c_str(), flags | O_CLOEXEC));

    Fd dir(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t pos = path.front() == '/' ? 1 : 0;
    while (dir) {
        std::size_t slash = path.find('/', pos);
        while (slash == pos) {  // empty component: "//"
            pos = slash + 1;
            slash = path.find('/', pos);
        }
        const bool last = slash == std::string::npos || path.find_first_not_of('/', slash) == std::string::npos;
        const std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (last)
            return Fd(::openat(dir.get(), component.c_str(), flags | O_CLOEXEC));
        dir = Fd(::openat(dir.get(), component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        pos = slash + 1;
    }
    return {};
}

// Trash folders are never walked. Where a listing sits in the tree it learns once, when it is
// opened; its entries are then told apart by name, identity and, for a name a trash takes, shape.
struct TrashPlaces {
    std::optional<FileId> homeTrash;  // the home trash, when it exists
    bool trashTop = false;            // the listed folder is where a trash's territory begins
};

bool IsTrashName(const char* name)
{
    return std::string_view(name).starts_with(".Trash");
}

// Lists one folder. The names are read in one go with getdents64 into a compact buffer, so a
// deep walk holds one descriptor and the names per level, not a libc stream buffer; each entry
// costs one statx when it is handed out.
class LinuxDirectory final : public Directory {
    static constexpr std::size_t kLookAheadFrom = 24;  // entries that make a listing worth looking ahead in

public:
    LinuxDirectory(Fd fd, const struct statx& self, TrashPlaces trash, std::shared_ptr<KeptFolders> kept,
                   std::shared_ptr<EntryLookAhead> ahead)
        : m_fd(std::make_shared<const Fd>(std::move(fd))),
          m_self(self),
          m_trash(trash),
          m_kept(std::move(kept)),
          m_lookAhead(std::move(ahead))
    {
        ReadNames();
    }

    int fd() const { return m_fd ? m_fd->get() : -1; }
    const std::optional<FileId>& homeTrash() const { return m_trash.homeTrash; }
    const struct statx& self() const { return m_self; }

    void Park() override
    {
        if (!m_fd)
            return;
        while (auto entry = Describe())
            m_ahead.push_back(std::move(*entry));
        // A handle kept for the folder's files may hold the descriptor on: then it is taken back
        // on resuming, unless descriptors ran short and the handle let it go meanwhile.
        m_parked = std::exchange(m_fd, nullptr);
    }

    void Resume(const Directory& child) override
    {
        if (m_fd)
            return;
        if ((m_fd = m_parked.lock()))
            return;
        const auto* below = dynamic_cast<const LinuxDirectory*>(&child);
        if (!below || below->fd() < 0)
            return;
        Fd up = m_kept->MakingRoom([&] { return Fd(::openat(below->fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); })
                    .fd;
        struct statx sx {};
        // Only the very folder that was parked: one moved meanwhile is reached by its path.
        if (up && ::statx(up.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_INO, &sx) == 0 &&
            DeviceOf(sx) == DeviceOf(m_self) && sx.stx_ino == m_self.stx_ino)
            m_fd = std::make_shared<const Fd>(std::move(up));
    }

    std::unique_ptr<FolderHandle> KeepOpen(std::function<std::string()> path) override
    {
        return m_fd ? m_kept->Keep(m_fd, std::move(path)) : nullptr;
    }

    std::optional<DirEntry> Next() override
    {
        if (m_nextAhead < m_ahead.size())
            return std::move(m_ahead[m_nextAhead++]);
        return m_fd ? Describe() : std::nullopt;
    }

private:
    std::optional<DirEntry> Describe()
    {
        const char* name = nullptr;
        struct statx sx {};
        bool looked = false;
        while (m_listing->Next(fd(), name, sx, looked)) {
            if (!looked)
                continue;  // gone since the listing was read
            if (auto entry = Describe(name, sx))
                return entry;
        }
        return std::nullopt;
    }

    void ReadNames()
    {
        std::string names;
        std::size_t count = 0;
        alignas(8) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::getdents64(fd(), buffer, sizeof buffer);
            if (n <= 0)
                break;  // the end, or a read error: what was read so far is the listing
            for (ssize_t pos = 0; pos < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer + pos);
                pos += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                names.append(name, std::strlen(name) + 1);
                ++count;
            }
        }
        m_listing = std::make_shared<LookedListing>(std::move(names), m_fd, kEntryMask, m_lookAhead.get());
        // A few entries are looked at by the walk as soon as the thread would be woken for them.
        if (count >= kLookAheadFrom)
            m_lookAhead->Add(m_listing);
    }

    // What the walk is told of an entry, from a look at it.
    std::optional<DirEntry> Describe(const char* name, const struct statx& sx) const
    {
        DirEntry e = EntryOf(sx, name);
        const std::uint32_t hidden = HiddenWord(name);

        switch (sx.stx_mode & S_IFMT) {
        case S_IFDIR:
            e.attributes = Attr::Directory | hidden | (IsMountRoot(sx, DeviceOf(m_self)) ? Attr::ReparsePoint : 0);
            if (e.id == m_trash.homeTrash ||
                (IsTrashName(name) && ((m_trash.trashTop && IsTrashTopName(name)) || IsTrashShaped(name))))
                e.attributes |= Attr::System;
            break;
        case S_IFLNK: {
            struct stat target {};
            const bool toFolder = ::fstatat(fd(), name, &target, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(target.st_mode);
            e.attributes = Attr::ReparsePoint | (toFolder ? Attr::Directory : Attr::Archive) | hidden;
            break;
        }
        case S_IFREG:
            DescribeRegularFile(sx, e);
            break;
        default:
            return std::nullopt;  // FIFOs, sockets and devices are never listed, so never opened
        }
        return e;
    }

    // Whether the folder `name` here is shaped like a trash. When that cannot be told for want of
    // descriptors, even once the kept folders let theirs go, it counts as one: a trash walked
    // would list copies that are no copies to keep.
    bool IsTrashShaped(const char* name) const
    {
        for (;;) {
            if (const std::optional<bool> trash = IsTrashFolderAt(fd(), name))
                return *trash;
            if (!m_kept->LetOldestGo())
                return true;
        }
    }

    std::shared_ptr<const Fd> m_fd;  // none while parked
    std::weak_ptr<const Fd> m_parked;  // while parked: the descriptor, as long as a kept handle holds it
    std::vector<DirEntry> m_ahead;   // entries read before parking, from m_nextAhead on still to come
    std::size_t m_nextAhead = 0;
    struct statx m_self;             // the listed folder: its identity, and its place for the trash's rules
    TrashPlaces m_trash;
    std::shared_ptr<KeptFolders> m_kept;
    std::shared_ptr<EntryLookAhead> m_lookAhead;
    std::shared_ptr<LookedListing> m_listing;  // the entries' names, and the looks at them
};

class LinuxFileReader final : public FileReader {
public:
    LinuxFileReader(Fd fd, std::uint64_t size) : m_fd(std::move(fd)), m_size(size) {}

    std::ptrdiff_t Read(std::span<std::byte> buffer) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), buffer.data(), buffer.size());
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    std::ptrdiff_t ReadAt(std::span<std::byte> buffer, std::uint64_t offset) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    std::ptrdiff_t ReadAtIfCached(std::span<std::byte> buffer, std::uint64_t offset) override
    {
        struct iovec io {buffer.data(), buffer.size()};
        for (;;) {
            const ssize_t n = ::preadv2(m_fd.get(), &io, 1, static_cast<off_t>(offset), RWF_NOWAIT);
            if (n >= 0)
                return n;
            if (errno == EAGAIN)
                return kNotCached;
            if (errno == EOPNOTSUPP)  // a file system that cannot tell: wait like ReadAt
                return ReadAt(buffer, offset);
            if (errno != EINTR)
                return -1;
        }
    }

    std::uint64_t SizeWhenOpened() const override { return m_size; }

    std::optional<State> StateNow() override
    {
        struct statx sx {};
        if (::statx(m_fd.get(), "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx) != 0)
            return std::nullopt;
        return State{sx.stx_size, ToFileTime(sx.stx_mtime), ToFileTime(sx.stx_ctime)};
    }

    void AdviseSequential() override { ::posix_fadvise(m_fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL); }
    void AdviseDone() override { ::posix_fadvise(m_fd.get(), 0, 0, POSIX_FADV_DONTNEED); }

private:
    Fd m_fd;
    std::uint64_t m_size;
};

}  // namespace

std::unique_ptr<FileReader> RegularFileReader(Fd fd)
{
    if (!fd)
        return nullptr;
    // O_NONBLOCK stays: it changes nothing for reading a regular file.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return std::make_unique<LinuxFileReader>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

LinuxFileSystem::LinuxFileSystem() : LinuxFileSystem(LinuxTrash::DefaultDataHome() + "/Trash") {}

LinuxFileSystem::LinuxFileSystem(std::string homeTrash, int ringRefusal)
    : m_homeTrash(std::move(homeTrash)), m_ringRefusal(ringRefusal)
{
    // A deep tree keeps one open folder per level; allow as many as the system lets us.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // At most half of them kept, so the walk and the readers have room without letting any go;
    // the readers hold an eighth at most, however many files wait to be read.
    const rlim_t all = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
    m_lookAhead = std::make_shared<EntryLookAhead>();
    m_kept = std::make_shared<KeptFolders>(static_cast<std::size_t>(std::min<rlim_t>(all / 2, 1 << 20)));
    m_readersAtOnce = static_cast<std::size_t>(std::clamp<rlim_t>(all / 8, 4, 256));
}

FileSystem::OpenedFolder LinuxFileSystem::OpenDirectory(const Directory* parent, std::string_view name,
                                                        const std::string& path)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    KeptFolders::Opened opened;
    TrashPlaces trash;
    const auto* linuxParent = dynamic_cast<const LinuxDirectory*>(parent);
    const bool inParent = linuxParent && linuxParent->fd() >= 0;
    if (inParent) {
        const std::string component(name);
        opened = m_kept->MakingRoom(
            [&] { return Fd(::openat(linuxParent->fd(), component.c_str(), flags | O_NOFOLLOW)); });
        trash.homeTrash = linuxParent->homeTrash();
    } else {
        opened = m_kept->MakingRoom([&] { return OpenLongPath(path, flags); });
        // Looked up for every walk: the home trash may have been made since the last one.
        struct statx home {};
        if (::statx(AT_FDCWD, m_homeTrash.c_str(), AT_NO_AUTOMOUNT, STATX_INO, &home) == 0)
            trash.homeTrash = FileId{DeviceOf(home), home.stx_ino};
    }
    Fd& fd = opened.fd;
    if (!fd)
        return {nullptr, opened.outOfDescriptors, opened.error};
    struct statx sx {};
    if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kTrashPlaceMask, &sx) != 0)
        return {nullptr, false, errno};
    struct statx above {};
    if (inParent)
        above = linuxParent->self();
    else if (::statx(fd.get(), "..", AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kTrashPlaceMask, &above) != 0)
        above = sx;  // nothing above can be seen: count the folder as a top
    trash.trashTop = IsTrashTop(above, sx);
    return {std::make_unique<LinuxDirectory>(std::move(fd), sx, trash, m_kept, m_lookAhead)};
}

namespace {

// What LastOpenRanShort and LastOpenError tell, by thread: each reader thread asks about its own
// last open.
thread_local bool t_lastOpenRanShort = false;
thread_local int t_lastOpenError = 0;

}  // namespace

bool LinuxFileSystem::LastOpenRanShort() const
{
    return t_lastOpenRanShort;
}

int LinuxFileSystem::LastOpenError() const
{
    return t_lastOpenError;
}

std::unique_ptr<FileReader> LinuxFileSystem::OpenFile(const std::string& path)
{
    KeptFolders::Opened opened = m_kept->MakingRoom([&] { return OpenLongPath(path, kReadFlags); });
    t_lastOpenRanShort = opened.outOfDescriptors;
    t_lastOpenError = opened.error;
    return RegularFileReader(std::move(opened.fd));
}

std::unique_ptr<FileReader> LinuxFileSystem::OpenFileIn(const FolderHandle* folder, const std::string& folderPath,
                                                        const char* name)
{
    const auto* handle = dynamic_cast<const LinuxFolderHandle*>(folder);
    if (!handle)
        return OpenFile(folderPath + name);
    // Until the file opens, fails for a reason of its own, or the folder itself is let go.
    while (const std::shared_ptr<const Fd> kept = handle->Descriptor()) {
        Fd fd(::openat(kept->get(), name, kReadFlags | O_CLOEXEC));
        const int error = fd ? 0 : errno;
        if (fd || !OutOfDescriptors(error)) {
            t_lastOpenRanShort = false;
            t_lastOpenError = error;
            return RegularFileReader(std::move(fd));
        }
        m_kept->LetOldestGo();  // while this folder holds its descriptor, some folder is kept
    }
    return OpenFile((folderPath.empty() ? handle->Path() : folderPath) + name);
}

bool LinuxFileSystem::FolderExists(const std::string& path)
{
    return static_cast<bool>(m_kept->MakingRoom([&] { return OpenLongPath(path, O_PATH | O_DIRECTORY); }).fd);
}

FileSystem::NamedPlace LinuxFileSystem::ExamineNamed(const std::string& path)
{
    NamedPlace place;
    // Opened rather than looked up, so a path of any length can be examined.
    const KeptFolders::Opened opened = m_kept->MakingRoom([&] { return OpenLongPath(path, O_PATH); });
    struct statx sx {};
    if (!opened.fd || ::statx(opened.fd.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kEntryMask, &sx) != 0) {
        place.error = opened.fd ? errno : opened.error;
        return place;
    }
    if (S_ISDIR(sx.stx_mode)) {
        place.kind = NamedPlace::Kind::Folder;
        return place;
    }
    if (!S_ISREG(sx.stx_mode)) {
        place.kind = NamedPlace::Kind::Other;
        return place;
    }
    place.kind = NamedPlace::Kind::File;
    place.filePath = path;
    const Fd named = m_kept->MakingRoom([&] { return OpenLongPath(path, O_PATH | O_NOFOLLOW); }).fd;
    struct statx link {};
    if (named && ::statx(named.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_TYPE, &link) == 0 &&
        S_ISLNK(link.stx_mode)) {
        // Where the link leads, as the system names the file it opened.
        const std::string self = "/proc/self/fd/" + std::to_string(opened.fd.get());
        std::string target(PATH_MAX, '\0');
        for (;;) {
            const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
            if (n < 0)
                break;  // then the link's own path, which a read refuses: the file is unreadable
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                place.filePath = std::move(target);
                break;
            }
            target.resize(target.size() * 2);
        }
    }
    const std::size_t slash = place.filePath.rfind('/');
    place.entry = EntryOf(sx, place.filePath.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    DescribeRegularFile(sx, place.entry);
    return place;
}

std::optional<FileSystem::Status> LinuxFileSystem::StatFile(const std::string& path)
{
    const Fd fd = m_kept->MakingRoom([&] { return OpenLongPath(path, O_PATH | O_NOFOLLOW); }).fd;
    if (!fd)
        return std::nullopt;
    struct statx sx {};
    if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx) != 0)
        return std::nullopt;
    Status s;
    s.id = FileId{DeviceOf(sx), sx.stx_ino};
    s.size = sx.stx_size;
    s.modified = ToFileTime(sx.stx_mtime);
    s.changed = ToFileTime(sx.stx_ctime);
    s.isRegularFile = S_ISREG(sx.stx_mode);
    return s;
}

std::optional<VolumeId> LinuxFileSystem::VolumeOf(const std::string& folderPath)
{
    // File systems whose own identity (statfs' f_fsid: from the file system's UUID, for XFS its
    // device) names them again at the next mount, and whose change time moves with every write,
    // to the nanosecond.
    // Others (FAT, NTFS through FUSE, network and overlay file systems) keep coarse or made-up
    // times, or identities that change with each mount: nothing is remembered of their files.
    constexpr std::uint64_t kTrusted[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // XFS
        0x9123683E,  // btrfs
        0xF2F52010,  // F2FS
        0x2FC12FC1,  // ZFS
        0xCA451A4E,  // bcachefs
    };
    struct statfs fs {};
    if (::statfs(folderPath.c_str(), &fs) != 0)
        return std::nullopt;
    const auto type = static_cast<std::uint64_t>(fs.f_type);
    if (std::find(std::begin(kTrusted), std::end(kTrusted), type) == std::end(kTrusted))
        return std::nullopt;
    std::uint32_t words[2];
    static_assert(sizeof words == sizeof fs.f_fsid);
    std::memcpy(words, &fs.f_fsid, sizeof words);
    const std::uint64_t id = (std::uint64_t{words[0]} << 32) | words[1];
    if (id == 0)
        return std::nullopt;
    return VolumeId{type, id};
}

std::string LinuxFileSystem::SystemFolder()
{
    return "/usr";
}

std::int64_t LocalUtcOffset(std::int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!::localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

}  // namespace twinsift
