// The digest cache across scans, on real files: a scan with it finds exactly the groups, in the
// order, of a scan without it, whatever changed between the scans; an unchanged tree is scanned
// again without opening a file; and a cache that cannot be used is set aside with one line while
// the scan goes on.

#include "digestcache.h"
#include "durablefiles.h"
#include "linuxfilesystem.h"
#include "scanhelpers.h"
#include "scratchmount.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

namespace twinsift {
namespace {

using testing::PathGroups;
using testing::PathsOf;
using testing::TempDir;

// The machine's file system, counting the files the scan opens.
class CountingFileSystem final : public FileSystem {
public:
    OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) override
    {
        return m_linux.OpenDirectory(parent, name, path);
    }
    std::unique_ptr<FileReader> OpenFile(const std::string& path) override
    {
        ++opens;
        return m_linux.OpenFile(path);
    }
    std::unique_ptr<FileReader> OpenFileIn(const FolderHandle* folder, const std::string& folderPath,
                                           const char* name) override
    {
        ++opens;
        if (onOpen)
            onOpen(name);
        return m_linux.OpenFileIn(folder, folderPath, name);
    }
    bool LastOpenRanShort() const override { return m_linux.LastOpenRanShort(); }
    std::size_t ReadersAtOnce() const override { return m_linux.ReadersAtOnce(); }
    bool FolderExists(const std::string& path) override { return m_linux.FolderExists(path); }
    std::optional<Status> StatFile(const std::string& path) override { return m_linux.StatFile(path); }
    std::optional<VolumeId> VolumeOf(const std::string& path) override { return m_linux.VolumeOf(path); }
    std::string SystemFolder() override { return "/nonexistent-system-folder"; }

    std::atomic<int> opens{0};
    std::function<void(const char* name)> onOpen;  // before each open of a file in a folder

private:
    LinuxFileSystem m_linux;
};

PathGroups Scan(const std::string& root, DigestCache* cache, int* opens = nullptr, ScanCriteria criteria = {},
                std::function<void(const char*)> onOpen = {})
{
    CountingFileSystem fs;
    fs.onOpen = std::move(onOpen);
    ScanControl control;
    control.SetState(ScanState::Running);
    Scanner scanner(fs, criteria, control, cache);
    scanner.ScanFolder(root);
    PathGroups groups = PathsOf(scanner.Finish(GroupSelection::DuplicatesOnly));
    if (opens)
        *opens = fs.opens;
    return groups;
}

// Opens the cache in `folder` for files made a moment ago; the lines it says go to `said`.
std::unique_ptr<DigestCache> OpenCache(const std::string& folder, std::vector<std::string>* said = nullptr)
{
    auto cache = DigestCache::Open(folder, [said](const std::string& line) {
        if (said)
            said->push_back(line);
        else
            ADD_FAILURE() << "unexpected: " << line;
    });
    if (cache)
        cache->SetTrustMarginNanoseconds(10'000'000);
    return cache;
}

// Lets the trust margin pass, so that files just written count as settled.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::string ReadBytes(const std::string& path)
{
    return testing::ReadFile(path);
}

// Rewrites a file with other bytes of the same size and puts its last-write time back, as a tool
// that hides its work would: only the change time tells.
void RewriteKeepingTime(const std::string& path, const std::string& bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

// Trees whose files meet at every stage of the matcher: equal heads with other tails, equal heads
// and tails with other middles, small files that are their own proof, and hard links.
struct RandomTree {
    std::mt19937 rng;
    explicit RandomTree(unsigned seed) : rng(seed) {}
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string Content()
    {
        static const std::size_t sizes[] = {100, 4096, 5000, 70000, 200000};
        const std::size_t size = sizes[Pick(5)];
        std::string c(size, '\0');
        std::mt19937 base(static_cast<unsigned>(size));
        for (auto& ch : c)
            ch = static_cast<char>(base() % 5);
        switch (Pick(5)) {
        case 0: c[0] ^= 1; break;
        case 1: c[size / 2] ^= 1; break;
        case 2: c[size - 1] ^= 1; break;
        default: break;  // most files have a twin
        }
        return c;
    }

    std::vector<std::string> Make(const std::string& root)
    {
        std::vector<std::string> files;
        const int count = 20 + Pick(30);
        for (int i = 0; i < count; ++i) {
            const std::string path = root + "/d" + std::to_string(Pick(4)) + "/f" + std::to_string(i) + ".dat";
            if (!files.empty() && Pick(12) == 0) {
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                std::filesystem::create_hard_link(files[static_cast<std::size_t>(Pick(static_cast<int>(files.size())))], path);
            } else {
                WriteBytes(path, Content());
            }
            files.push_back(path);
        }
        return files;
    }

    // One change of each kind a file can undergo between two scans.
    void Change(std::vector<std::string>& files, const std::string& root)
    {
        const auto any = [&]() -> std::string& { return files[static_cast<std::size_t>(Pick(static_cast<int>(files.size())))]; };
        for (int n = 0; n < 6; ++n) {
            std::string& path = any();
            if (!std::filesystem::exists(path))
                continue;
            std::string bytes = ReadBytes(path);
            switch (Pick(6)) {
            case 0:  // content rewritten, size and last-write time put back
                bytes[bytes.size() / 2] ^= 2;
                RewriteKeepingTime(path, bytes);
                break;
            case 1:  // made equal to another file of its size, time put back
                for (const std::string& other : files)
                    if (other != path && std::filesystem::exists(other) && std::filesystem::file_size(other) == bytes.size()) {
                        RewriteKeepingTime(path, ReadBytes(other));
                        break;
                    }
                break;
            case 2:  // deleted and another made in its place (the inode number is often reused)
                std::filesystem::remove(path);
                bytes[0] ^= 4;
                WriteBytes(path, bytes);
                break;
            case 3: {  // renamed into another folder
                const std::string moved = root + "/d" + std::to_string(Pick(4)) + "/moved" + std::to_string(n) + ".dat";
                std::filesystem::create_directories(std::filesystem::path(moved).parent_path());
                std::filesystem::rename(path, moved);
                path = moved;
                break;
            }
            case 4:  // a new copy
                WriteBytes(root + "/d9/copy" + std::to_string(n) + ".dat", bytes);
                break;
            default:  // gone
                std::filesystem::remove(path);
                break;
            }
        }
    }
};

TEST(DigestCache, AScanWithTheCacheFindsWhatOneWithoutItFinds)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string root = dir.Path("tree");
        RandomTree tree(seed);
        std::vector<std::string> files = tree.Make(root);
        Settle();
        ScanCriteria criteria;
        criteria.sameDate = seed % 3 == 0;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            {
                const auto cache = OpenCache(dir.Path("cache"));
                ASSERT_TRUE(cache);
                const PathGroups with = Scan(root, cache.get(), nullptr, criteria);
                EXPECT_EQ(with, Scan(root, nullptr, nullptr, criteria));
            }
            tree.Change(files, root);
            Settle();
        }
        // Once more on a tree a file of which is rewritten while the scan reads it: what the
        // cache keeps from that scan must not change the next one.
        const std::string victim = std::filesystem::path(files.front()).filename().string();
        {
            const auto cache = OpenCache(dir.Path("cache"));
            Scan(root, cache.get(), nullptr, criteria, [&](const char* name) {
                if (name == victim && std::filesystem::exists(files.front())) {
                    std::string bytes = ReadBytes(files.front());
                    bytes[bytes.size() - 1] ^= 8;
                    RewriteKeepingTime(files.front(), bytes);
                }
            });
        }
        Settle();
        const auto cache = OpenCache(dir.Path("cache"));
        EXPECT_EQ(Scan(root, cache.get(), nullptr, criteria), Scan(root, nullptr, nullptr, criteria));
    }
}

TEST(DigestCache, AnUnchangedTreeIsScannedAgainWithoutOpeningAFile)
{
    TempDir dir;
    const std::string big(300000, 'b');
    std::string otherTail = big;
    otherTail.back() = 'c';
    dir.Write("t/a.dat", big);
    dir.Write("t/b.dat", big);
    dir.Write("t/c.dat", otherTail);
    dir.Write("t/small1.txt", "small");
    dir.Write("t/small2.txt", "small");
    // Alike but for a byte inside: only reading them through tells them apart.
    std::string middle(10000, 'm');
    dir.Write("t/m1.dat", middle);
    middle[6000] = 'n';
    dir.Write("t/m2.dat", middle);
    Settle();
    int first = 0;
    int again = 0;
    PathGroups before;
    {
        const auto cache = OpenCache(dir.Path("cache"));
        before = Scan(dir.Path("t"), cache.get(), &first);
    }
    {
        const auto cache = OpenCache(dir.Path("cache"));
        EXPECT_EQ(Scan(dir.Path("t"), cache.get(), &again), before);
    }
    ASSERT_EQ(before.size(), 2u);
    EXPECT_GT(first, 0);
    EXPECT_EQ(again, 0);

    // A file changed in the last instant is not kept: its change time may not move with a write
    // in the same tick of the clock.
    dir.Write("t/d.dat", big);
    {
        const auto cache = OpenCache(dir.Path("cache"));
        cache->SetTrustMarginNanoseconds(3'600'000'000'000);
        Scan(dir.Path("t"), cache.get());
    }
    const auto cache = OpenCache(dir.Path("cache"));
    Scan(dir.Path("t"), cache.get(), &again);
    EXPECT_GT(again, 0);
}

// A scan that leaves some files out by its filters rewrites a folder it learnt something new in;
// what the cache knew of the files it left out stays for the next full scan.
TEST(DigestCache, ANarrowScanKeepsWhatItDidNotLookAt)
{
    TempDir dir;
    const std::string big(300000, 'b');
    dir.Write("t/a.dat", big);
    dir.Write("t/b.dat", big);
    dir.Write("t/small1.txt", "small");
    dir.Write("t/small2.txt", "small");
    Settle();
    const auto scan = [&](ScanCriteria criteria) {
        int opens = 0;
        const auto cache = OpenCache(dir.Path("cache"));
        Scan(dir.Path("t"), cache.get(), &opens, criteria);
        return opens;
    };
    ScanCriteria narrow;
    narrow.leaveOutSmall = true;
    narrow.smallerThanKB = 1;
    EXPECT_GT(scan({}), 0);
    std::string other = big;
    other.back() = 'c';
    dir.Write("t/c.dat", other);  // something new to learn in the folder
    Settle();
    EXPECT_GT(scan(narrow), 0);
    EXPECT_EQ(scan({}), 0);
}

// A scan leaves what it wrote in the cache's log: copied into the file, and the log gone, the
// file holds it all.
void CopyLogIntoFile(const std::string& folder)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/digests.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ::unlink((folder + "/digests.sqlite-wal").c_str());
    ::unlink((folder + "/digests.sqlite-shm").c_str());
}

// The digests a cache of the first layout holds were made by another hash: a scan drops them
// all, says nothing, and reads every file again, once.
TEST(DigestCache, ACacheOfTheFirstLayoutIsEmptiedAndFilledAgain)
{
    TempDir dir;
    dir.Write("t/small1.txt", "small");
    dir.Write("t/small2.txt", "small");
    dir.Write("t/other.txt", "smell");
    Settle();
    const std::string folder = dir.Path("cache");
    PathGroups before;
    {
        const auto cache = OpenCache(folder);
        before = Scan(dir.Path("t"), cache.get());
    }
    ASSERT_EQ(before.size(), 1u);
    CopyLogIntoFile(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/digests.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    for (const bool readsAgain : {true, false}) {
        SCOPED_TRACE(readsAgain ? "the first scan after" : "the next");
        std::vector<std::string> said;
        int opened = 0;
        const auto cache = OpenCache(folder, &said);
        ASSERT_TRUE(cache);
        EXPECT_EQ(Scan(dir.Path("t"), cache.get(), &opened), before);
        EXPECT_EQ(opened > 0, readsAgain);
        EXPECT_TRUE(said.empty());
    }
}

// Opens the cache as `make` leaves it, scans with whatever came of it, and tells what was said.
struct SetAside {
    const char* name;
    std::function<void(const std::string& folder)> make;  // spoils the cache, made by a scan
    std::function<void(const std::string& folder)> undo;  // what the test must put back
};

TEST(DigestCache, ACacheThatCannotBeUsedIsSetAsideWithOneLine)
{
    TempDir dir;
    dir.Write("t/a.dat", std::string(9000, 'a'));
    dir.Write("t/b.dat", std::string(9000, 'a'));
    Settle();
    const PathGroups expected = Scan(dir.Path("t"), nullptr);
    ASSERT_EQ(expected.size(), 1u);

    std::unique_ptr<FileLock> held;
    const SetAside cases[] = {
        {"not a database",
         [](const std::string& folder) { WriteBytes(folder + "/digests.sqlite", std::string(8192, 'x')); }, {}},
        {"cut short",
         [](const std::string& folder) { ASSERT_EQ(::truncate((folder + "/digests.sqlite").c_str(), 3000), 0); }, {}},
        {"written by a newer version",
         [](const std::string& folder) {
             sqlite3* db = nullptr;
             sqlite3_open((folder + "/digests.sqlite").c_str(), &db);
             sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         {}},
        {"held by another scan",
         [&held](const std::string& folder) { held = FileLock::TryTake(folder + "/digests.lock"); },
         [&held](const std::string&) { held.reset(); }},
        {"read-only",
         [](const std::string& folder) { testing::RunCommand("chattr +i " + testing::ShellQuoted(folder + "/digests.sqlite")); },
         [](const std::string& folder) { testing::RunCommand("chattr -i " + testing::ShellQuoted(folder + "/digests.sqlite")); }},
    };
    for (const SetAside& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cacheDir;
        const std::string folder = cacheDir.Path("cache");
        {
            const auto cache = OpenCache(folder);
            ASSERT_TRUE(cache);
            EXPECT_EQ(Scan(dir.Path("t"), cache.get()), expected);
        }
        CopyLogIntoFile(folder);
        c.make(folder);
        std::vector<std::string> said;
        {
            const auto cache = OpenCache(folder, &said);
            EXPECT_EQ(Scan(dir.Path("t"), cache.get()), expected);
            if (cache)
                cache->Commit();
        }
        if (c.undo)
            c.undo(folder);
        EXPECT_EQ(said.size(), 1u);
        for (const std::string& line : said) {
            EXPECT_EQ(line.find('\n'), std::string::npos);
            EXPECT_NE(line.find("goes on without it"), std::string::npos) << line;
        }
    }
}

// The log a scan leaves is read by the next; cut short by a crash or spoilt, what it held is lost
// and the scan goes on as if it had never been written.
TEST(DigestCache, ALogCutShortOrSpoiltLosesOnlyWhatItHeld)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        dir.Write("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat",
                  std::string(7000, 'a') + std::to_string(i / 2));
    Settle();
    const PathGroups expected = Scan(dir.Path("t"), nullptr);
    ASSERT_EQ(expected.size(), 20u);
    const std::string log = dir.Path("cache/digests.sqlite-wal");
    const std::function<void()> spoil[] = {
        [] {},
        [&] { ASSERT_EQ(::truncate(log.c_str(), 40000), 0); },
        [&] {
            std::string bytes = ReadBytes(log);
            for (std::size_t at = 32; at < bytes.size(); at += 997)
                bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
            WriteBytes(log, bytes);
        },
    };
    for (std::size_t c = 0; c < std::size(spoil); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        std::filesystem::remove_all(dir.Path("cache"));
        {
            const auto cache = OpenCache(dir.Path("cache"));
            ASSERT_TRUE(cache);
            EXPECT_EQ(Scan(dir.Path("t"), cache.get()), expected);
        }
        ASSERT_TRUE(std::filesystem::exists(log));
        spoil[c]();
        std::vector<std::string> said;
        const auto cache = OpenCache(dir.Path("cache"), &said);
        int opens = -1;
        EXPECT_EQ(Scan(dir.Path("t"), cache.get(), &opens), expected);
        EXPECT_LE(said.size(), 1u);
        if (c == 0) {
            EXPECT_EQ(opens, 0);  // the log alone tells the next scan all
        }
    }
}

TEST(DigestCache, AFullDiskSetsTheCacheAsideAndTheScanGoesOn)
{
    TempDir dir;
    // Room for the new cache, not for what the scan writes into it: its entries outgrow the drive.
    for (int i = 0; i < 6000; ++i) {
        const std::string bytes = std::string(5000, 'a') + std::to_string(i / 2);
        dir.Write("t/f" + std::to_string(i) + ".dat", bytes);
    }
    const std::string folder = dir.MakeDir("small");
    testing::ScratchMount drive = testing::ScratchMount::Tmpfs(folder, "512k");
    TWINSIFT_SKIP_UNLESS_MOUNTED(drive);
    Settle();
    const PathGroups expected = Scan(dir.Path("t"), nullptr);
    std::vector<std::string> said;
    {
        const auto cache = OpenCache(folder + "/cache", &said);
        EXPECT_EQ(Scan(dir.Path("t"), cache.get()), expected);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("set aside"), std::string::npos) << said[0];
}

TEST(DigestCache, TwoScansAtOnceLeaveItWhole)
{
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.Write("t/f" + std::to_string(i) + ".dat", std::string(6000, 'a') + std::to_string(i / 3));
    Settle();
    const PathGroups expected = Scan(dir.Path("t"), nullptr);
    const std::string folder = dir.Path("cache");
    std::vector<std::string> said[2];
    PathGroups found[2];
    std::vector<std::thread> scans;
    for (int i = 0; i < 2; ++i)
        scans.emplace_back([&, i] {
            const auto cache = OpenCache(folder, &said[i]);
            found[i] = Scan(dir.Path("t"), cache.get());
        });
    for (auto& t : scans)
        t.join();
    EXPECT_EQ(found[0], expected);
    EXPECT_EQ(found[1], expected);
    EXPECT_LE(said[0].size() + said[1].size(), 1u);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/digests.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    // And it is used by the next scan.
    const auto cache = OpenCache(folder);
    int opens = -1;
    EXPECT_EQ(Scan(dir.Path("t"), cache.get(), &opens), expected);
    EXPECT_EQ(opens, 0);
}

}  // namespace
}  // namespace twinsift
