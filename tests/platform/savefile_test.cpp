// Saving a file the user chose: over a link the target gets the bytes and the link stays; over
// an existing file its mode and owner stay; a failed save leaves what was there.

#include "savefile.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace twinsift {
namespace {

using testing::ReadFile;
using testing::TempDir;

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Nothing but the saved files is left in the folder: no temporary file stays behind.
std::vector<std::string> NamesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveWholeFile, WritesThroughLinksToTheFileTheyName)
{
    struct Case {
        const char* name;
        const char* link;    // what "list.csv" points to
        const char* target;  // the file that must hold the bytes
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", "real.csv", "real.csv", true},
        {"link to a link", "hop.csv", "real.csv", true},
        {"link into a subfolder", "sub/real.csv", "sub/real.csv", true},
        {"link to a file not made yet", "sub/new.csv", "sub/new.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.MakeDir("sub");
        if (c.targetExists)
            dir.Write(c.target, "old");
        if (std::string(c.link) == "hop.csv")
            dir.Symlink("real.csv", "hop.csv");
        dir.Symlink(c.link, "list.csv");

        const SaveResult saved = SaveWholeFile(dir.Path("list.csv"), "new bytes");
        ASSERT_TRUE(saved.saved) << saved.error;
        EXPECT_TRUE(S_ISLNK(StatOf(dir.Path("list.csv")).st_mode));
        EXPECT_EQ(ReadFile(dir.Path(c.target)), "new bytes");
        EXPECT_EQ(ReadFile(dir.Path("list.csv")), "new bytes");
    }
}

TEST(SaveWholeFile, KeepsTheModeAndOwnerOfTheFileItReplaces)
{
    TempDir dir;
    const std::string path = dir.Write("list.csv", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }

    const SaveResult saved = SaveWholeFile(path, "new");
    ASSERT_TRUE(saved.saved) << saved.error;
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"list.csv"});
}

TEST(SaveWholeFile, ANewFileTakesTheUmaskAndALinkLoopSavesNothing)
{
    TempDir dir;
    const mode_t old = ::umask(022);
    const SaveResult fresh = SaveWholeFile(dir.Path("list.csv"), "bytes");
    ::umask(old);
    ASSERT_TRUE(fresh.saved) << fresh.error;
    EXPECT_EQ(StatOf(dir.Path("list.csv")).st_mode & 0777, 0644u);

    dir.Symlink("b", "a");
    dir.Symlink("a", "b");
    const SaveResult looped = SaveWholeFile(dir.Path("a"), "bytes");
    EXPECT_FALSE(looped.saved);
    EXPECT_FALSE(looped.error.empty());
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"a", "b", "list.csv"}));
}

}  // namespace
}  // namespace twinsift
