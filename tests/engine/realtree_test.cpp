// The engine on the real file system: links, hidden folders, read-only and unreadable files,
// FIFOs, hard links, and a tree deeper than any path the system takes in one piece.

#include "linuxfilesystem.h"
#include "randomcontent.h"
#include "scanhelpers.h"
#include "tempdir.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>

namespace twinsift {
namespace {

using testing::PathGroups;
using testing::PathsOf;
using testing::RunScan;
using testing::ScanOutcome;

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(RealTree, LinksHiddenFoldersReadOnlyFilesAndFifos)
{
    testing::TempDir dir;
    const std::string content(70000, 'd');
    dir.Write("top.dat", content);
    dir.Write(".hidden/inside.dat", content);  // a hidden folder is walked
    dir.Write("ro.dat", content);
    dir.Chmod("ro.dat", 0444);                 // read-only: still matched
    dir.Write("elsewhere/target.dat", "linked");
    dir.Symlink(dir.Path("elsewhere"), "folderlink");      // never followed
    dir.Symlink(dir.Path("top.dat"), "filelink.dat");      // never read as a file
    dir.HardLink("top.dat", "hardlink.dat");               // the same file: passed over
    ASSERT_EQ(::mkfifo(dir.Path("pipe.dat").c_str(), 0600), 0);  // must not block the scan
    dir.Write("other/target.dat", "linked");

    LinuxFileSystem fs;
    const auto groups = PathsOf(RunScan(fs, {}, {dir.Path()}).groups);
    ASSERT_EQ(groups.size(), 2u);
    std::vector<std::vector<std::string>> sortedGroups;
    for (const auto& g : groups)
        sortedGroups.push_back(Sorted(g));
    std::sort(sortedGroups.begin(), sortedGroups.end());
    const std::string p = dir.Path() + "/";
    std::vector<std::string> big = {p + ".hidden/inside.dat", p + "ro.dat"};
    // The hard link and the original are one file: whichever the listing gives first stands for both.
    const auto& first = sortedGroups[0].size() == 3 ? sortedGroups[0] : sortedGroups[1];
    const auto& second = sortedGroups[0].size() == 3 ? sortedGroups[1] : sortedGroups[0];
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [&](const std::string& s) { return s == p + "top.dat" || s == p + "hardlink.dat"; }),
              1);
    EXPECT_EQ(second, (std::vector<std::string>{p + "elsewhere/target.dat", p + "other/target.dat"}));
}

// The deletion's last look compares against these, so they must be the file's own, to the
// nanosecond, in a subfolder as much as at the top.
TEST(RealTree, GroupsKeepEachFilesIdentitySizeAndTimes)
{
    testing::TempDir dir;
    dir.Write("a.dat", "same content");
    dir.Write("sub/b.dat", "same content");
    LinuxFileSystem fs;
    const auto outcome = RunScan(fs, {}, {dir.Path()});
    ASSERT_EQ(outcome.groups.size(), 1u);
    ASSERT_EQ(outcome.groups[0].Items.size(), 2u);
    for (const TScanResultBye& item : outcome.groups[0].Items) {
        struct statx sx {};
        ASSERT_EQ(::statx(AT_FDCWD, (item.Path()).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx), 0);
        const FileStamp expected{(std::uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor, sx.stx_ino,
                                 sx.stx_size,
                                 PackedNanoseconds({sx.stx_mtime.tv_sec, static_cast<std::int32_t>(sx.stx_mtime.tv_nsec)}),
                                 PackedNanoseconds({sx.stx_ctime.tv_sec, static_cast<std::int32_t>(sx.stx_ctime.tv_nsec)})};
        EXPECT_EQ(item.Stamp, expected) << item.FileName;
    }
}

TEST(RealTree, UnreadableFilesJoinNoGroup)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    testing::TempDir dir;
    dir.Write("a.dat", "same");
    dir.Write("b.dat", "same");
    dir.Chmod("b.dat", 0);
    LinuxFileSystem fs;
    EXPECT_TRUE(PathsOf(RunScan(fs, {}, {dir.Path()}).groups).empty());
}

// Small files are read in batches, through the kernel's io_uring where it grants one and one by
// one where it does not: either way a scan finds exactly the files of equal content.
TEST(RealTree, BatchesReadThroughARingOrOneByOneFindTheSameGroups)
{
    testing::TempDir dir;
    std::mt19937 rng(1789);
    std::map<std::string, std::vector<std::string>> byContent;
    for (int i = 0; i < 500; ++i) {
        const std::string content = testing::RandomContent(rng);
        if (content.empty())
            continue;
        byContent[content].push_back(dir.Write("f" + std::to_string(i % 7) + "/" + std::to_string(i) + ".dat", content));
    }
    std::vector<std::vector<std::string>> expected;
    for (auto& [content, paths] : byContent) {
        if (paths.size() > 1)
            expected.push_back(Sorted(paths));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 10u);
    for (const int ringRefusal : {0, ENOSYS}) {
        SCOPED_TRACE(ringRefusal ? "one by one" : "ring");
        LinuxFileSystem fs(dir.Path("trash"), ringRefusal);
        std::vector<std::vector<std::string>> groups;
        for (const auto& g : PathsOf(RunScan(fs, {}, {dir.Path()}).groups))
            groups.push_back(Sorted(g));
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, expected);
    }
}

// Kernels from 6.13 give a write that follows a look at a file a change time of its own, however
// soon it comes; older ones may give it the time of the look, to the clock's tick.
bool WritesAlwaysMoveTheChangeTime()
{
    utsname name {};
    int major = 0, minor = 0;
    return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 13));
}

// A writer keeps b different from c at every instant, moving its one different byte back and
// forth between two offsets, while scans run. A read of b from two moments could look like c;
// no scan may ever say so. c's true copy a is found whenever neither changes.
TEST(RealTree, AFileBeingRewrittenIsNeverGroupedWithAFileItNeverEqualled)
{
    if (!WritesAlwaysMoveTheChangeTime())
        GTEST_SKIP() << "this kernel may give a write within a clock tick of a look the change time that look saw";
    testing::TempDir dir;
    const std::size_t size = 1 << 20, early = 200'000, late = 600'000;
    const std::string c(size, 'c');
    std::string b = c;
    b[late] = 'B';
    const std::string cPath = dir.Write("c.dat", c);
    const std::string bPath = dir.Write("b.dat", b);
    const std::string aPath = dir.Write("a.dat", c);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        const int fd = ::open(bPath.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        while (!done) {
            // The new difference is made before the old one is undone.
            for (const auto& [set, clear] : {std::pair{early, late}, std::pair{late, early}}) {
                ASSERT_EQ(::pwrite(fd, "B", 1, static_cast<off_t>(set)), 1);
                ASSERT_EQ(::pwrite(fd, "c", 1, static_cast<off_t>(clear)), 1);
            }
        }
        ::close(fd);
    });
    LinuxFileSystem fs;
    int trueCopyFound = 0;
    for (int scan = 0; scan < 200; ++scan) {
        for (std::vector<std::string> group : PathsOf(RunScan(fs, {}, {dir.Path()}).groups)) {
            ASSERT_EQ(std::count(group.begin(), group.end(), bPath), 0) << "scan " << scan;
            trueCopyFound += Sorted(group) == Sorted({cPath, aPath});
        }
    }
    done = true;
    writer.join();
    EXPECT_EQ(trueCopyFound, 200);
}

// A memory file system mounted on a folder while the test runs, where the test may mount one.
class TmpfsMount {
public:
    explicit TmpfsMount(std::string folder) : m_folder(std::move(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    explicit operator bool() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

TEST(RealTree, AMountedDriveIsLeftByItsParentsWalkAndWalkedInItsOwnTurn)
{
    testing::TempDir dir;
    const std::string outer = dir.Write("outer.dat", "mounted twins");
    const std::string mnt = dir.MakeDir("mnt");
    const TmpfsMount mounted(mnt);
    if (!mounted)
        GTEST_SKIP() << "mounting is not permitted here: " << std::strerror(errno);
    const std::string inner = mnt + "/inner.dat";
    testing::WriteFile(inner, "mounted twins");

    LinuxFileSystem fs;
    auto listing = fs.OpenDirectory(nullptr, {}, dir.Path() + "/").listing;
    ASSERT_TRUE(listing);
    std::uint32_t mntWord = 0;
    while (auto entry = listing->Next())
        if (entry->name == "mnt")
            mntWord = entry->attributes;
    EXPECT_EQ(mntWord, Attr::Directory | Attr::ReparsePoint);

    EXPECT_TRUE(PathsOf(RunScan(fs, {}, {dir.Path()}).groups).empty());
    EXPECT_EQ(PathsOf(RunScan(fs, {}, {dir.Path(), mnt}).groups), (PathGroups{{outer, inner}}));
}

// A chain of `depth` folders named `name` below `top`, made and removed through open handles
// (its full path is far past what one system call takes) and one level at a time, so that neither
// the stack nor the descriptors grow with its depth. The files written along the way go with it.
class FolderChain {
public:
    FolderChain(const std::string& top, int depth, std::string name = "d")
        : m_name(std::move(name)), m_bottom(::open(top.c_str(), O_RDONLY | O_DIRECTORY))
    {
        m_made = Deepen(depth);
    }

    ~FolderChain()
    {
        for (int fd = m_bottom; fd >= 0; m_depth--) {
            for (; !m_files.empty() && m_files.back().first == m_depth; m_files.pop_back())
                ::unlinkat(fd, m_files.back().second.c_str(), 0);
            const int up = m_depth > 0 ? ::openat(fd, "..", O_RDONLY | O_DIRECTORY) : -1;
            ::close(fd);
            fd = up;
            if (fd >= 0)
                ::unlinkat(fd, m_name.c_str(), AT_REMOVEDIR);
        }
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    bool Made() const { return m_made; }
    int Depth() const { return m_depth; }

    // Adds `levels` folders below the bottom; false when one could not be made (the empty one
    // left goes with the test's folder).
    bool Deepen(int levels)
    {
        for (const int to = m_depth + levels; m_bottom >= 0 && m_depth < to; ++m_depth) {
            if (::mkdirat(m_bottom, m_name.c_str(), 0700) != 0)
                return false;
            const int next = ::openat(m_bottom, m_name.c_str(), O_RDONLY | O_DIRECTORY);
            if (next < 0)
                return false;
            ::close(m_bottom);
            m_bottom = next;
        }
        return m_bottom >= 0;
    }

    void WriteAtBottom(const std::string& name, const std::string& content)
    {
        const int file = ::openat(m_bottom, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        m_files.emplace_back(m_depth, name);
        EXPECT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(file);
    }

private:
    std::string m_name;
    int m_bottom;
    int m_depth = 0;
    bool m_made = false;
    std::vector<std::pair<int, std::string>> m_files;  // by depth, the deepest last
};

// Deeper than the descriptors a process may hold and than any stack a recursive walk would have.
// The chain goes on a memory file system of the test's own where it may mount one: a disk that
// discards each freed block as it goes (mounted with "discard") takes minutes to remove a
// hundred thousand folders, and nothing in the walk depends on the disk.
TEST(RealTree, AHundredThousandLevelsDeep)
{
    constexpr int kDepth = 100'000;
    testing::TempDir dir;
    const std::string top = dir.MakeDir("top");
    const TmpfsMount memory(top);
    {
        FolderChain chain(top, kDepth);
        ASSERT_TRUE(chain.Made()) << std::strerror(errno);
        chain.WriteAtBottom("a.dat", "bottom twins");
        chain.WriteAtBottom("b.dat", "bottom twins");
        chain.WriteAtBottom("deep.dat", "deep and near the top");
        const std::string near = top + "/near.dat";
        testing::WriteFile(near, "deep and near the top");

        LinuxFileSystem fs;
        PathGroups groups;
        for (auto& group : PathsOf(RunScan(fs, {}, {top}).groups))
            groups.push_back(Sorted(std::move(group)));
        std::sort(groups.begin(), groups.end());
        std::string bottom = top + "/";
        for (int i = 0; i < kDepth; ++i)
            bottom += "d/";
        EXPECT_EQ(groups, (PathGroups{{bottom + "a.dat", bottom + "b.dat"}, {bottom + "deep.dat", near}}));
        ::unlink(near.c_str());
    }
    // Every level is gone, so the folder's own removal has nothing deep left to meet.
    struct stat st {};
    EXPECT_NE(::fstatat(AT_FDCWD, (top + "/d").c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
}

// A home trash inside the scanned folder holds a copy of a live file: the copy is never listed,
// so Select All, which spares each group's first file, can never mark the last live copy.
TEST(RealTree, TheTrashIsNeverScanned)
{
    testing::TempDir dir;
    dir.Write("home/.local/share/Trash/files/photo.jpg", "picture");
    dir.Write("home/Pictures/photo.jpg", "picture");
    dir.Write("home/a.txt", "twin");
    dir.Write("home/b.txt", "twin");
    LinuxFileSystem fs(dir.Path("home/.local/share/Trash"));
    const auto groups = PathsOf(RunScan(fs, {}, {dir.Path("home")}).groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Sorted(groups[0]), (std::vector<std::string>{dir.Path("home/a.txt"), dir.Path("home/b.txt")}));
}

// A scan's outcome as text: its groups, one path a line and a blank line after each group, then
// what could not be read. What two scans are compared by.
std::string OutcomeText(const ScanOutcome& outcome)
{
    std::string text;
    for (const auto& group : PathsOf(outcome.groups)) {
        for (const std::string& path : group)
            text += path + "\n";
        text += "\n";
    }
    return text + "unreadable: " + std::to_string(outcome.unreadableFolders) + " folders, " +
           std::to_string(outcome.unreadableFiles) + " files\n";
}

// The groups of OutcomeText counted by their number of files, as "3000 of 2", and the rest as it
// is: for a failure to say what went wrong without printing every path.
std::string GroupCounts(const std::string& text)
{
    std::map<int, int> groupsBySize;
    int files = 0;
    std::size_t rest = 0;  // where the lines no blank line closed start
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) {
            ++files;
            continue;
        }
        ++groupsBySize[files];
        files = 0;
        rest = end + 1;
    }
    std::string counts;
    for (const auto& [size, groups] : groupsBySize)
        counts += std::to_string(groups) + " of " + std::to_string(size) + ", ";
    return counts + text.substr(rest);
}

// Runs `scan` in a child process that may hold no more than `limit` descriptors, `taken` of them
// held all along as the rest of a program holds its own (the window's toolkit does), and gives
// back the text it returned. The hard limit goes down too, so that nothing in the child can
// raise the limit again.
std::string InChildWithDescriptorLimit(rlim_t limit, int taken, const std::function<std::string()>& scan)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const struct rlimit low {limit, limit};
        std::string text = "the limit could not be set";
        if (::setrlimit(RLIMIT_NOFILE, &low) == 0) {
            for (int i = 0; i < taken; ++i)
                [[maybe_unused]] const int held = ::dup(channel[1]);  // kept open until the child ends
            text = scan();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "(the scan's process failed)";
    return text;
}

// Descriptors running short decide no group and leave nothing unread: a folder or a file that
// could not be opened for want of one is opened again once some are let go. The same scan with and without a limit of
// 64 descriptors, 28 of them taken, far fewer than the folders the walk goes through.
// `groupSizes`: the files of each group, from the smallest group up.
// `beforeLimited` runs just before the scan with few descriptors.
void ExpectTheSameGroupsWithFewDescriptors(const std::string& folder, const std::vector<std::size_t>& groupSizes,
                                           const std::function<void()>& beforeLimited = {})
{
    LinuxFileSystem fs;
    const ScanOutcome unlimited = RunScan(fs, {}, {folder});
    std::vector<std::size_t> sizes;
    for (const auto& group : PathsOf(unlimited.groups))
        sizes.push_back(group.size());
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(sizes, groupSizes);
    if (beforeLimited)
        beforeLimited();
    const std::string limited = InChildWithDescriptorLimit(64, 28, [&] {
        LinuxFileSystem few;
        return OutcomeText(RunScan(few, {}, {folder}));
    });
    EXPECT_TRUE(limited == OutcomeText(unlimited))
        << "with few descriptors: " << GroupCounts(limited) << "instead of " << GroupCounts(OutcomeText(unlimited));
}

TEST(RealTree, FewDescriptorsChangeNoGroupOfADeepChainOfLongNames)
{
    testing::TempDir dir;
    const std::string top = dir.MakeDir("top");
    FolderChain chain(top, 0, std::string(200, 'n'));
    for (int level = 0;; ++level) {
        if (level % 20 == 0)
            chain.WriteAtBottom("a.dat", "at every twentieth level");
        if (level % 100 == 0)
            chain.WriteAtBottom("b.dat", "at every hundredth level");
        if (level % 70 == 0)
            chain.WriteAtBottom("c.dat", "at every seventieth level");
        if (level == 700)
            break;
        ASSERT_TRUE(chain.Deepen(1)) << std::strerror(errno);
    }
    ExpectTheSameGroupsWithFewDescriptors(top, {8, 11, 36});
}

TEST(RealTree, FewDescriptorsChangeNoGroupOfThousandsOfSiblingFolders)
{
    testing::TempDir dir;
    constexpr int kFolders = 6000;
    for (int i = 0; i < kFolders; ++i) {
        char name[32], content[32];
        std::snprintf(name, sizeof name, "f%04d/copy.dat", i);
        std::snprintf(content, sizeof content, "copy %04d", i % (kFolders / 2));  // one size for all
        dir.Write(name, content);
    }
    ExpectTheSameGroupsWithFewDescriptors(dir.Path(), std::vector<std::size_t>(kFolders / 2, 2));
    // Cold: no file is in memory, so every file read waits for the disk and the readers hand
    // open files on to each other.
    ExpectTheSameGroupsWithFewDescriptors(dir.Path(), std::vector<std::size_t>(kFolders / 2, 2), [&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            if (!entry.is_regular_file())
                continue;
            const int fd = ::open(entry.path().c_str(), O_RDONLY);
            ::fdatasync(fd);  // written pages stay until they are on the disk
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    });
}

}  // namespace
}  // namespace twinsift
