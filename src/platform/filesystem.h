#pragma once

#include "filestamp.h"
#include "filetypes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twinsift {

// A folder kept open after its listing, so that files in it can be opened by name alone, without
// the kernel looking up every folder of their path again.
class FolderHandle {
public:
    virtual ~FolderHandle() = default;
};

// An open folder being listed. Entries come in the order the file system returns them. The
// Linux listing leaves out "." and ".." (the walk passes them over anyway); a fake may list them.
class Directory {
public:
    virtual ~Directory() = default;
    // The next entry, or nothing at the end of the listing (or on a read error).
    virtual std::optional<DirEntry> Next() = 0;
    // Keeps the folder open for FileSystem::OpenFileIn after this listing is gone; nothing when
    // the file system keeps no handles, or already keeps as many as it can afford. Should it have
    // to let the folder go later, to make room for other opens, `path` gives the folder's full
    // path, by which its files are opened then.
    virtual std::unique_ptr<FolderHandle> KeepOpen(std::function<std::string()> /*path*/) { return nullptr; }
    // A deep walk parks the folders far above the one it lists: a parked listing lets its
    // descriptor go (the entries still to come are read first) and is resumed through `child`,
    // a folder opened in it, when the walk comes back. A folder opened in a parked listing that
    // could not be resumed is reached by its full path.
    virtual void Park() {}
    virtual void Resume(const Directory& /*child*/) {}
};

// A file open for reading.
class FileReader {
public:
    virtual ~FileReader() = default;
    // Reads up to buffer.size() bytes; returns the count read, 0 at the end, -1 on an error.
    virtual std::ptrdiff_t Read(std::span<std::byte> buffer) = 0;
    // Reads at an absolute offset without moving the read position; same results as Read.
    virtual std::ptrdiff_t ReadAt(std::span<std::byte> buffer, std::uint64_t offset) = 0;
    // Like ReadAt, but returns kNotCached instead of waiting for the disk when the bytes are not
    // in memory yet (a part already in memory may be returned first).
    static constexpr std::ptrdiff_t kNotCached = -2;
    virtual std::ptrdiff_t ReadAtIfCached(std::span<std::byte> buffer, std::uint64_t offset)
    {
        return ReadAt(buffer, offset);
    }
    // The size the file had when it was opened, known from the open itself at no further cost.
    virtual std::uint64_t SizeWhenOpened() const = 0;
    // The file's size, last-write and change times now, through the open file itself (so a name
    // given to another file meanwhile cannot answer); nothing when the system cannot tell. What
    // was read is only the file's content if these are still what the listing saw after the
    // last read: a write changes them.
    struct State {
        std::uint64_t size = 0;
        FileTime modified;
        FileTime changed;
    };
    virtual std::optional<State> StateNow() { return std::nullopt; }
    // Tells the kernel the file will be read from start to end (read-ahead); a hint only.
    virtual void AdviseSequential() {}
    // Tells the kernel the cached pages of the file are not needed again; a hint only.
    virtual void AdviseDone() {}
};

class FileSystem;

// Reads parts of many small files in one go: each file is opened as OpenFileIn opens it, its parts
// read as ReadAtIfCached reads them (never waiting for the disk), its state taken as StateNow
// takes it after the last read, and closed. Where the system takes a whole batch in one request,
// a file costs a fraction of a system call rather than five. One per thread; never shared.
class BatchReader {
public:
    virtual ~BatchReader() = default;

    // Bytes to read from `offset` into `into`; `got` is then what ReadAtIfCached would have
    // given, taken up to the end: the count read (fewer only at the end of the file),
    // FileReader::kNotCached, or -1 on an error.
    struct Part {
        std::uint64_t offset = 0;
        std::span<std::byte> into;
        std::ptrdiff_t got = -1;
    };
    // What became of one file.
    struct Outcome {
        bool opened = false;    // opened as a regular file, and its parts read
        bool ranShort = false;  // not opened, only for want of descriptors (LastOpenRanShort)
        int error = 0;          // why not opened (LastOpenError)
        std::uint64_t sizeWhenOpened = 0;
        std::optional<FileReader::State> stateAfter;  // StateNow after the last read
    };

    // Queues a file, named as for OpenFileIn, with the parts to read (which must outlive the next
    // Run). Whatever the batch needs of the folder and name is taken now: Run touches nothing of
    // the caller's but the parts, so a caller may leave a Run that hangs behind.
    virtual void Add(const FolderHandle* folder, const std::string& folderPath, const char* name,
                     std::span<Part> parts) = 0;
    // Reads every file queued since the last Run; the outcomes come in the order of Add and hold
    // until the next Add.
    virtual std::span<const Outcome> Run() = 0;

    // One file's parts and state, through a reader already open.
    static Outcome ReadOne(FileReader& reader, std::span<Part> parts);
};

// The batch reader of a file system that has no better way: each file opened on Add, through
// OpenFileIn, and read on Run.
class OneByOneBatchReader final : public BatchReader {
public:
    explicit OneByOneBatchReader(FileSystem& fs) : m_fs(fs) {}
    void Add(const FolderHandle* folder, const std::string& folderPath, const char* name,
             std::span<Part> parts) override;
    std::span<const Outcome> Run() override;

private:
    struct Queued {
        std::unique_ptr<FileReader> reader;
        std::span<Part> parts;
    };
    FileSystem& m_fs;
    std::vector<Queued> m_queued;
    std::vector<Outcome> m_outcomes;
};

// The file-system services of the operating system: the only door through which the engine
// reaches the disk. One implementation talks to Linux, tests hand the engine a fake.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A folder opened for listing, or why not.
    struct OpenedFolder {
        std::unique_ptr<Directory> listing;  // nothing when it could not be opened
        // It could not be opened only for want of descriptors: the process, or the system,
        // holds as many as it may. Opened again once some are let go, it may well open.
        bool outOfDescriptors = false;
        int error = 0;  // why it could not be opened: the system's error number, 0 when unknown
    };

    // Opens a folder for listing. `parent` is the open folder that holds it and `name` its
    // entry there (so deep trees are reached relative to open handles); with no parent,
    // `path` alone names the folder. `path` is always the folder's full path. Kept folders
    // (FolderHandle) may be let go to make room for it.
    virtual OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) = 0;

    // Opens a file for reading by its full path, with no length limit; nothing when it cannot
    // be opened or is not a regular file. Kept folders may be let go to make room for it.
    virtual std::unique_ptr<FileReader> OpenFile(const std::string& path) = 0;

    // Opens the file `name` (zero-terminated) of a folder, through its handle when there is one
    // (which must come from this file system), else by the full path `folderPath` + `name`; a
    // handle whose folder was let go gives that path itself when `folderPath` is empty. Same
    // results as OpenFile.
    virtual std::unique_ptr<FileReader> OpenFileIn(const FolderHandle* /*folder*/, const std::string& folderPath,
                                                   const char* name)
    {
        return OpenFile(folderPath + name);
    }

    // Whether the last OpenFile or OpenFileIn on the calling thread failed only for want of
    // descriptors: the file may well open once other files are closed.
    virtual bool LastOpenRanShort() const { return false; }
    // Why the last OpenFile or OpenFileIn on the calling thread failed: the system's error number,
    // 0 when it opened or the reason is not known (it is no regular file now, say).
    virtual int LastOpenError() const { return 0; }

    // How many files the readers of a scan may hold open at once, beside the walk's folders: a
    // share of the descriptors the process may have.
    virtual std::size_t ReadersAtOnce() const { return 256; }

    // A batch reader for the calling thread.
    virtual std::unique_ptr<BatchReader> NewBatchReader();

    // Whether the path names an existing folder (links followed).
    virtual bool FolderExists(const std::string& path) = 0;

    // What a path the user named leads to, links followed: the user chose them, as for a folder
    // given to a scan. A regular file comes with what a listing of its folder would say of it,
    // and the path its content is read by: the one named, or where its last link leads, as files
    // are never read through a link.
    struct NamedPlace {
        enum class Kind { Missing, Folder, File, Other };
        Kind kind = Kind::Missing;
        int error = 0;         // Missing: why it could not be looked at (the system's error number)
        std::string filePath;  // File
        DirEntry entry;        // File: named as the last part of filePath
    };
    // This one asks FolderExists and StatFile, for file systems that keep no links.
    virtual NamedPlace ExamineNamed(const std::string& path);

    // The current identity, size, last-write and change times of a file (links not followed).
    struct Status {
        FileId id;
        std::uint64_t size = 0;
        FileTime modified;
        bool isRegularFile = false;
        FileTime changed;

        FileStamp Stamp() const
        {
            return FileStamp{id.device, id.inode, size, PackedNanoseconds(modified), PackedNanoseconds(changed)};
        }
    };
    virtual std::optional<Status> StatFile(const std::string& path) = 0;

    // What a file's properties show (links not followed).
    struct Details {
        std::uint64_t size = 0;
        FileTime modified;
        std::optional<FileTime> created;  // where the file system keeps a birth time
        FileTime changed;                 // the last change of the file's status
        std::uint32_t permissions = 0;    // the mode's permission bits, 07777
        std::string owner;                // user name, or the number when it has no name
        std::string group;
        std::uint64_t links = 0;
    };
    // Nothing when the file is gone or cannot be examined.
    virtual std::optional<Details> DescribeFile(const std::string& /*path*/) { return std::nullopt; }

    // The file system that holds a folder, named so that it is known again after a reboot or a
    // re-plug; nothing where it cannot be told so, or where its files' change times cannot be
    // trusted to move with every write (then nothing may be remembered of its files).
    virtual std::optional<VolumeId> VolumeOf(const std::string& /*folderPath*/) { return std::nullopt; }

    // The folder that holds the operating system's own programs and libraries, without a
    // trailing slash; empty when it cannot be told.
    virtual std::string SystemFolder() = 0;
};

// Seconds to add to a UTC time to get the local time at that instant (time zone and daylight
// saving as the system has them then); 0 when the system cannot tell.
std::int64_t LocalUtcOffset(std::int64_t unixSeconds);

}  // namespace twinsift
