#include "digestcache.h"

#include "basefolders.h"
#include "durablefiles.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace twinsift {
namespace {

constexpr const char* kFileName = "digests.sqlite";
constexpr const char* kLockName = "digests.lock";
// Marks the file as this program's, and the layout of its tables. Layout 2 holds the same tables
// as 1, with small files' digests of another hash: what a file of layout 1 holds is dropped.
constexpr int kApplicationId = 0x54775366;  // "TwSf"
constexpr int kLayout = 2;
constexpr int kRowsPerTransaction = 8192;
// What scans write goes to the file's log, copied into the file when a scan closes it once it is
// past 16 MiB, or at the commit that takes it past 256 MiB during a scan.
constexpr std::int64_t kLogBytesKept = 16 << 20;
constexpr int kLogPagesDuringAScan = 4096;  // of 64 KiB
constexpr std::int32_t kForgetAfterDays = 180;  // folders not met for this long are dropped
constexpr std::int64_t kSizeCap = 256LL << 20;  // past this, the folders met longest ago go
constexpr std::int32_t kSeenRefreshDays = 30;     // how often a folder met again is noted so

std::string Joined(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

// Makes the folder and the folders above it, for this user alone.
bool MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The one number a "PRAGMA name" query gives; -1 on an error.
std::int64_t PragmaNumber(sqlite3* db, const char* sql, int& code)
{
    sqlite3_stmt* st = nullptr;
    std::int64_t value = -1;
    code = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(st);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return value;
}

bool Damaged(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::int64_t Signed(std::uint64_t v)
{
    return std::bit_cast<std::int64_t>(v);
}

void BindFolder(sqlite3_stmt* st, const CachedFolder& folder)
{
    sqlite3_bind_int64(st, 1, Signed(folder.volume.type));
    sqlite3_bind_int64(st, 2, Signed(folder.volume.id));
    sqlite3_bind_int64(st, 3, Signed(folder.inode));
}

// A folder's files, as kept: one after another, each its inode, size, last-write and change
// times (8 bytes each, in the machine's order: the cache never leaves it), a byte telling which
// digests follow, and those, 16 bytes each, in the order head, tail, whole, same.
template <typename T>
void Put(std::vector<unsigned char>& out, const T& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

void EncodeFiles(std::span<const CachedFile> files, std::vector<unsigned char>& out)
{
    out.clear();
    for (const CachedFile& f : files) {
        Put(out, f.inode);
        Put(out, f.size);
        Put(out, f.modified);
        Put(out, f.changed);
        const CachedDigests& d = f.digests;
        out.push_back(d.has);
        for (const auto& [bit, digest] : {std::pair{CachedDigests::Head, &d.head}, std::pair{CachedDigests::Tail, &d.tail},
                                          std::pair{CachedDigests::Whole, &d.whole}, std::pair{CachedDigests::Same, &d.same}})
            if (d.has & bit)
                out.insert(out.end(), digest->begin(), digest->end());
    }
}

// False when the bytes are not such a list, in inode order.
bool DecodeFiles(const unsigned char* at, std::size_t size, std::vector<CachedFile>& files)
{
    const unsigned char* end = at + size;
    const auto take = [&](void* into, std::size_t n) {
        if (static_cast<std::size_t>(end - at) < n)
            return false;
        std::memcpy(into, at, n);
        at += n;
        return true;
    };
    while (at < end) {
        CachedFile& f = files.emplace_back();
        CachedDigests& d = f.digests;
        if (!take(&f.inode, 8) || !take(&f.size, 8) || !take(&f.modified, 8) || !take(&f.changed, 8) ||
            !take(&d.has, 1) || (d.has & ~0xF) != 0)
            return false;
        for (const auto& [bit, digest] : {std::pair{CachedDigests::Head, &d.head}, std::pair{CachedDigests::Tail, &d.tail},
                                          std::pair{CachedDigests::Whole, &d.whole}, std::pair{CachedDigests::Same, &d.same}})
            if ((d.has & bit) && !take(digest->data(), digest->size()))
                return false;
        if (files.size() > 1 && files[files.size() - 2].inode >= f.inode)
            return false;
    }
    return true;
}

}  // namespace

std::string DigestCache::DefaultFolder()
{
    return UserBaseFolder("XDG_CACHE_HOME", ".cache") + "/twinsift";
}

std::int32_t DigestCache::Today()
{
    using namespace std::chrono;
    return static_cast<std::int32_t>(duration_cast<days>(system_clock::now().time_since_epoch()).count());
}

std::unique_ptr<DigestCache> DigestCache::Open(const std::string& folder, Warn warn)
{
    const std::string path = Joined(folder, kFileName);
    const auto without = [&](const std::string& why) {
        warn("the digest cache " + path + " " + why + "; this scan goes on without it");
        return nullptr;
    };
    if (!MakeFolders(folder))
        return without("cannot be made (" + std::string(std::strerror(errno)) + ")");
    int error = 0;
    auto lock = FileLock::TryTake(Joined(folder, kLockName), &error);
    if (!lock)
        return without(error == EWOULDBLOCK ? "is in use by another scan"
                                            : "cannot be locked (" + std::string(std::strerror(error)) + ")");
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    if (code != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return without("cannot be opened (" + why + ")");
    }
    std::unique_ptr<DigestCache> cache(new DigestCache(db, std::move(lock), path, warn));
    if (sqlite3_db_readonly(db, "main") == 1)
        return without("cannot be written");
    // A scan holds the lock, so nobody else writes meanwhile: no waiting. Nor need the file's own
    // locks be taken more than once, before it is first read: each look-up then reads no more
    // than the pages it needs, with no system call to make sure the file did not change under it
    // since the last.
    sqlite3_busy_timeout(db, 0);
    if (!Exec(db, "PRAGMA locking_mode=EXCLUSIVE"))
        return without("cannot be locked (" + std::string(sqlite3_errmsg(db)) + ")");
    const std::int64_t application = PragmaNumber(db, "PRAGMA application_id", code);
    const std::int64_t layout = code == SQLITE_OK ? PragmaNumber(db, "PRAGMA user_version", code) : -1;
    if (code != SQLITE_OK) {
        if (!Damaged(code))
            return without("cannot be read (" + std::string(sqlite3_errstr(code)) + ")");
        // A damaged file would be found so at every scan: it goes aside, and the next scan
        // starts a new one.
        cache.reset();
        const std::string aside = path + ".damaged";
        ::rename(path.c_str(), aside.c_str());
        ::unlink((path + "-wal").c_str());
        ::unlink((path + "-shm").c_str());
        return without("is damaged (" + std::string(sqlite3_errstr(code)) + "), and was moved to " + aside);
    }
    if (application != 0 && application != kApplicationId)
        return without("is not a digest cache of this program");
    if (layout > kLayout)
        return without("was written by a newer version of the program");
    // A new file gets large pages: a scan writes and reads each folder's entries whole, and a
    // page is a system call (two, in the log), so 16 times fewer calls for the same bytes.
    if (layout < kLayout && !Exec(db, "PRAGMA page_size=65536"))
        return without("cannot be written (" + std::string(sqlite3_errmsg(db)) + ")");
    // A new file is made without waiting for the disk: until its tables are there it holds
    // nothing to lose, and a file left half made by a crash is found damaged, or empty, next
    // time. Then NORMAL: a commit to the log waits for nothing, a checkpoint for the disk.
    if (!Exec(db, layout < kLayout ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL") ||
        !Exec(db, "PRAGMA journal_mode=WAL"))
        return without("cannot be written (" + std::string(sqlite3_errmsg(db)) + ")");
    if (layout < kLayout) {
        const std::string create =
            std::string("BEGIN;") + (layout > 0 ? "DROP TABLE IF EXISTS folders;" : "") +
            "CREATE TABLE IF NOT EXISTS folders("
            " volume_type INTEGER NOT NULL, volume INTEGER NOT NULL, inode INTEGER NOT NULL,"
            " seen INTEGER NOT NULL, files BLOB NOT NULL,"
            " PRIMARY KEY(volume_type, volume, inode)) WITHOUT ROWID;"
            "CREATE TABLE IF NOT EXISTS facts(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;"
            "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
            "PRAGMA user_version=" + std::to_string(kLayout) + ";"
            "COMMIT;";
        if (!Exec(db, create.c_str())) {
            const std::string why = sqlite3_errmsg(db);
            Exec(db, "ROLLBACK");
            return without("cannot be written (" + why + ")");
        }
    }
    if (layout < kLayout && !Exec(db, "PRAGMA synchronous=NORMAL"))
        return without("cannot be written (" + std::string(sqlite3_errmsg(db)) + ")");
    // The log is copied into the file when it has grown past a bound, not at every close: a scan
    // that wrote little leaves without waiting for the disk, and one that wrote nothing never
    // copies a page.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const std::string bound = "PRAGMA wal_autocheckpoint=" + std::to_string(kLogPagesDuringAScan) +
                              "; PRAGMA journal_size_limit=" + std::to_string(kLogBytesKept);
    if (!Exec(db, bound.c_str()))
        return without("cannot be written (" + std::string(sqlite3_errmsg(db)) + ")");
    if (!cache->Prepare())
        return without("cannot be read (" + std::string(sqlite3_errmsg(db)) + ")");
    cache->Expire();
    if (!cache->Usable())
        return nullptr;  // said already
    return cache;
}

bool DigestCache::Clear(const std::string& folder, std::string& problem)
{
    int error = 0;
    const auto lock = FileLock::TryTake(Joined(folder, kLockName), &error);
    if (!lock) {
        if (error == ENOENT)
            return true;  // never made
        problem = error == EWOULDBLOCK ? "it is in use by another scan" : std::strerror(error);
        return false;
    }
    const std::string path = Joined(folder, kFileName);
    for (const std::string& file : {path + "-wal", path + "-shm", path}) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            problem = file + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

DigestCache::DigestCache(sqlite3* db, std::unique_ptr<FileLock> lock, std::string path, Warn warn)
    : m_db(db), m_lock(std::move(lock)), m_path(std::move(path)), m_warn(std::move(warn))
{
}

DigestCache::~DigestCache()
{
    Commit();
    struct stat log {};
    if (Usable() && ::stat((m_path + "-wal").c_str(), &log) == 0 && log.st_size > kLogBytesKept)
        Exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_finalize(m_find);
    sqlite3_finalize(m_keep);
    sqlite3_finalize(m_touch);
    sqlite3_close(m_db);
}

bool DigestCache::Prepare()
{
    const auto prepare = [this](const char* sql, sqlite3_stmt** st) {
        return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
    };
    return prepare("SELECT seen, files FROM folders WHERE volume_type = ?1 AND volume = ?2 AND inode = ?3", &m_find) &&
           prepare("INSERT OR REPLACE INTO folders VALUES (?1, ?2, ?3, ?4, ?5)", &m_keep) &&
           prepare("UPDATE folders SET seen = ?4 WHERE volume_type = ?1 AND volume = ?2 AND inode = ?3", &m_touch);
}

// Once a day at most: the files not met for long go, and when the file has grown past its cap,
// the half met longest ago.
void DigestCache::Expire()
{
    std::lock_guard lock(m_mutex);
    const std::int32_t today = Today();
    int code = SQLITE_OK;
    std::string sql = "SELECT coalesce((SELECT value FROM facts WHERE name = 'expired'), 0)";
    if (PragmaNumber(m_db, sql.c_str(), code) >= today || code != SQLITE_OK) {
        if (code != SQLITE_OK)
            Fail(sqlite3_errmsg(m_db));
        return;
    }
    const std::int64_t bytes = PragmaNumber(m_db, "PRAGMA page_count", code) * PragmaNumber(m_db, "PRAGMA page_size", code);
    sql = "BEGIN; DELETE FROM folders WHERE seen < " + std::to_string(today - kForgetAfterDays) + ";";
    if (bytes > kSizeCap)
        sql += "DELETE FROM folders WHERE seen <= (SELECT seen FROM folders ORDER BY seen"
               " LIMIT 1 OFFSET (SELECT count(*) / 2 FROM folders));";
    sql += "INSERT OR REPLACE INTO facts VALUES ('expired', " + std::to_string(today) + "); COMMIT;";
    if (!Exec(m_db, sql.c_str())) {
        const std::string why = sqlite3_errmsg(m_db);
        Exec(m_db, "ROLLBACK");
        Fail(why);
        return;
    }
    if (bytes > kSizeCap)
        Exec(m_db, "VACUUM");
}

bool DigestCache::FindFolder(const CachedFolder& folder, std::vector<CachedFile>& files)
{
    files.clear();
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    BindFolder(m_find, folder);
    const int code = sqlite3_step(m_find);
    std::int64_t seen = 0;
    if (code == SQLITE_ROW) {
        seen = sqlite3_column_int64(m_find, 0);
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(m_find, 1));
        if (!DecodeFiles(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_find, 1)), files)) {
            files.clear();
            sqlite3_reset(m_find);
            Fail("a folder's record is damaged");
            return false;
        }
    } else if (code != SQLITE_DONE) {
        sqlite3_reset(m_find);
        Fail(sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3_reset(m_find);
    // Met again: a folder met now and then is never dropped as forgotten. Written seldom, so an
    // unchanged tree is scanned again without writing.
    if (!files.empty() && seen < Today() - kSeenRefreshDays && Begin()) {
        BindFolder(m_touch, folder);
        sqlite3_bind_int64(m_touch, 4, Today());
        const int touched = sqlite3_step(m_touch);
        sqlite3_reset(m_touch);
        if (touched != SQLITE_DONE)
            Fail(sqlite3_errmsg(m_db));
        else
            Written();
    }
    return !files.empty();
}

void DigestCache::KeepFolder(const CachedFolder& folder, std::span<const CachedFile> files)
{
    std::lock_guard lock(m_mutex);
    if (m_failed || !Begin())
        return;
    EncodeFiles(files, m_blob);
    BindFolder(m_keep, folder);
    sqlite3_bind_int64(m_keep, 4, Today());
    if (m_blob.empty())  // a folder whose files are all gone: an empty record, not a missing one
        sqlite3_bind_zeroblob(m_keep, 5, 0);
    else
        sqlite3_bind_blob(m_keep, 5, m_blob.data(), static_cast<int>(m_blob.size()), SQLITE_STATIC);
    const int code = sqlite3_step(m_keep);
    sqlite3_reset(m_keep);
    if (code != SQLITE_DONE) {
        Fail(sqlite3_errmsg(m_db));
        return;
    }
    Written();
}

// Under m_mutex: a transaction is open for the next write.
bool DigestCache::Begin()
{
    if (m_pending == 0 && !Exec(m_db, "BEGIN")) {
        Fail(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

// Under m_mutex, after a write in the open transaction.
void DigestCache::Written()
{
    if (++m_pending >= kRowsPerTransaction) {
        m_pending = 0;
        if (!Exec(m_db, "COMMIT"))
            Fail(sqlite3_errmsg(m_db));
    }
}

void DigestCache::Commit()
{
    std::lock_guard lock(m_mutex);
    if (m_failed || m_pending == 0)
        return;
    m_pending = 0;
    if (!Exec(m_db, "COMMIT"))
        Fail(sqlite3_errmsg(m_db));
}

bool DigestCache::Usable() const
{
    std::lock_guard lock(m_mutex);
    return !m_failed;
}

void DigestCache::Fail(const std::string& what)
{
    if (m_failed)
        return;
    m_failed = true;
    if (m_pending > 0)
        Exec(m_db, "ROLLBACK");
    m_pending = 0;
    m_warn("the digest cache " + m_path + " was set aside (" + what + "); this scan goes on without it");
}

}  // namespace twinsift
