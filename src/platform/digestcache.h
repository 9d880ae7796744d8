#pragma once

#include "filetypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace twinsift {

// What scans learnt of a file's content: the keys the matcher read (16 bytes each), and a mark
// shared by files whose whole contents were compared equal, byte for byte, in one scan. Never
// any of the content itself.
struct CachedDigests {
    enum Part : std::uint8_t { Head = 1, Tail = 2, Whole = 4, Same = 8 };
    using Digest = std::array<std::uint8_t, 16>;
    std::uint8_t has = 0;  // Part bits
    Digest head{};
    Digest tail{};
    Digest whole{};
    Digest same{};
};

// A file of a folder as a scan met it, and what was learnt of its content. Times are
// PackedNanoseconds. A write to the file moves its change time, which nobody can set back, so
// digests kept under this identity are the file's for as long as the identity holds.
struct CachedFile {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    CachedDigests digests;
};

// A folder, by the file system that holds it and its inode there: the cache keeps its files'
// digests together, so a scan asks once per folder.
struct CachedFolder {
    VolumeId volume;
    std::uint64_t inode = 0;
};

// The digests of files met by earlier scans, kept across runs in an SQLite file under the user's
// cache folder. One scan holds it at a time. Whatever goes wrong with it (missing, unreadable,
// corrupt, written by a newer version, held by another scan, a full disk) the scan goes on
// without it: `warn` is told once, in one line, and from then on nothing is found or kept.
// Every method may be called from any thread.
class DigestCache {
public:
    using Warn = std::function<void(const std::string&)>;

    // $XDG_CACHE_HOME/twinsift, or ~/.cache/twinsift.
    static std::string DefaultFolder();
    // Opens (or makes) the cache in `folder`; nothing when it cannot be used, after `warn`.
    static std::unique_ptr<DigestCache> Open(const std::string& folder, Warn warn);
    // Empties the cache in `folder` (its files go); false with the reason when it could not.
    static bool Clear(const std::string& folder, std::string& problem);

    ~DigestCache();
    DigestCache(const DigestCache&) = delete;
    DigestCache& operator=(const DigestCache&) = delete;

    // The files kept for the folder, ordered by inode; false when there are none.
    bool FindFolder(const CachedFolder& folder, std::vector<CachedFile>& files);
    // Keeps the folder's files (ordered by inode), in place of what was kept for it; written in
    // batches.
    void KeepFolder(const CachedFolder& folder, std::span<const CachedFile> files);
    // Writes what was kept so far.
    void Commit();
    // Whether it is still in use: no problem was met since it was opened.
    bool Usable() const;

    // Today, as the cache counts days.
    static std::int32_t Today();

    // How long before a scan's start a file's change time must lie for its digests to be kept:
    // a write in the same tick of the file system's clock as the one before may leave the
    // change time as it was. Two seconds, unless a test that makes its files and scans them at
    // once asks for less.
    std::int64_t TrustMarginNanoseconds() const { return m_trustMargin; }
    void SetTrustMarginNanoseconds(std::int64_t margin) { m_trustMargin = margin; }

private:
    DigestCache(sqlite3* db, std::unique_ptr<class FileLock> lock, std::string path, Warn warn);
    bool Prepare();
    void Expire();
    // A problem with the database: said once, and the cache is set aside. Under m_mutex.
    void Fail(const std::string& what);

    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::unique_ptr<class FileLock> m_lock;
    std::string m_path;
    Warn m_warn;
    bool Begin();
    void Written();

    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_keep = nullptr;
    sqlite3_stmt* m_touch = nullptr;
    std::vector<unsigned char> m_blob;  // a folder's files, as kept
    int m_pending = 0;  // rows kept in the open transaction
    std::int64_t m_trustMargin = 2'000'000'000;
    bool m_failed = false;
};

}  // namespace twinsift
