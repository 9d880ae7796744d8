// The engine on the real file system: links, hidden folders, read-only and unreadable files,
// FIFOs, hard links, and a tree deeper than any path the system takes in one piece.

#include "linuxfilesystem.h"
#include "scanhelpers.h"
#include "tempdir.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace twinsift {
namespace {

using testing::PathGroups;
using testing::PathsOf;
using testing::RunScan;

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
        ASSERT_EQ(::statx(AT_FDCWD, (item.FilePath + item.FileName).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx), 0);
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

TEST(RealTree, AMountedDriveIsLeftByItsParentsWalkAndWalkedInItsOwnTurn)
{
    testing::TempDir dir;
    const std::string outer = dir.Write("outer.dat", "mounted twins");
    const std::string mnt = dir.MakeDir("mnt");
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting is not permitted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const std::string inner = mnt + "/inner.dat";
    testing::WriteFile(inner, "mounted twins");

    LinuxFileSystem fs;
    auto listing = fs.OpenDirectory(nullptr, {}, dir.Path() + "/");
    ASSERT_TRUE(listing);
    std::uint32_t mntWord = 0;
    while (auto entry = listing->Next())
        if (entry->name == "mnt")
            mntWord = entry->attributes;
    EXPECT_EQ(mntWord, Attr::Directory | Attr::ReparsePoint);

    EXPECT_TRUE(PathsOf(RunScan(fs, {}, {dir.Path()}).groups).empty());
    EXPECT_EQ(PathsOf(RunScan(fs, {}, {dir.Path(), mnt}).groups), (PathGroups{{outer, inner}}));
}

// Builds `depth` nested folders "d" under `root` through open handles (the full path is far
// past what one system call takes), with `name` holding `content` at the bottom.
void BuildDeepTree(const std::string& root, int depth, const std::string& name, const std::string& content)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0700), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(file);
    ::close(fd);
}

void RemoveDeepTree(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    // Only "d" and the one file live in each level.
    RemoveDeepTree(fd, "d");
    ::unlinkat(fd, "deep.dat", 0);
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

TEST(RealTree, TwoThousandLevelsDeep)
{
    testing::TempDir dir;
    dir.Write("top.dat", "deep twins");
    BuildDeepTree(dir.Path(), 2000, "deep.dat", "deep twins");
    LinuxFileSystem fs;
    const auto groups = PathsOf(RunScan(fs, {}, {dir.Path()}).groups);
    std::string deepFolder = dir.Path() + "/";
    for (int i = 0; i < 2000; ++i)
        deepFolder += "d/";
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_TRUE(groups[0][0] == deepFolder + "deep.dat" || groups[0][1] == deepFolder + "deep.dat");
    const int root = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    RemoveDeepTree(root, "d");
    ::close(root);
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

}  // namespace
}  // namespace twinsift
