#include "fakefilesystem.h"
#include "scanhelpers.h"
#include "walkrules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace twinsift {
namespace {

using testing::FakeFileSystem;
using testing::PathGroups;
using testing::PathsOf;
using testing::RunScan;

bool Opened(const FakeFileSystem& fs, const std::string& path)
{
    return std::find(fs.openedFolders.begin(), fs.openedFolders.end(), path) != fs.openedFolders.end();
}

TEST(Walk, DescendsOnlyPlainAndHiddenFolders)
{
    const struct {
        std::uint32_t word;
        bool walked;
    } cases[] = {{16, true},  {18, true},  {19, true},   {17, false},  {20, false},
                 {22, false}, {48, false}, {1040, false}, {1042, false}, {8208, false}};
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.Folder("/r/sub", c.word);
        fs.File("/r/sub/a.txt", "same");
        fs.File("/r/b.txt", "same");
        const auto out = RunScan(fs, {}, {"/r"});
        EXPECT_EQ(Opened(fs, "/r/sub/"), c.walked) << c.word;
        EXPECT_EQ(PathsOf(out.groups).size(), c.walked ? 1u : 0u) << c.word;
    }
}

TEST(Walk, NeverEntersTheSystemFolderInAnyLetterCase)
{
    const struct {
        const char* systemFolder;
        const char* folder;
        bool walked;
    } cases[] = {{"/usr", "/r/usr", true},     {"/r/usr", "/r/usr", false}, {"/R/Usr", "/r/uSR", false},
                 {"/r/usr", "/r/usr2", true},  {"", "/r/usr", true},        {"/r/us\xC3\x84", "/r/us\xC3\xA4", true}};
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.systemFolder = c.systemFolder;
        fs.Folder(c.folder);
        fs.File(std::string(c.folder) + "/x.txt", "x");
        RunScan(fs, {}, {"/r"});
        EXPECT_EQ(Opened(fs, std::string(c.folder) + "/"), c.walked) << c.systemFolder << " " << c.folder;
    }
}

TEST(Walk, CollapsesDoubledSlashesAndEndsFoldersWithOne)
{
    EXPECT_EQ(NormaliseFolderPath("//data//sub"), "/data/sub/");
    EXPECT_EQ(NormaliseFolderPath("/data/"), "/data/");
    EXPECT_EQ(NormaliseFolderPath("/data///x"), "/data//x/");  // one pass over non-overlapping pairs
    EXPECT_EQ(NormaliseFolderPath("rel"), "rel/");

    FakeFileSystem fs;
    fs.File("/data/sub/a.txt", "x");
    fs.File("/data/sub/b.txt", "x");
    const auto out = RunScan(fs, {}, {"//data//sub"});
    EXPECT_EQ(fs.openedFolders, std::vector<std::string>{"/data/sub/"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/data/sub/a.txt", "/data/sub/b.txt"}}));
}

TEST(Walk, DepthFirstInListingOrderAndDotEntriesPassedOver)
{
    FakeFileSystem fs;
    fs.listDotEntries = true;
    fs.File("/r/1.txt", "one");
    fs.File("/r/d/2.txt", "two");
    fs.File("/r/d/e/1.txt", "one");
    fs.File("/r/d/3.txt", "two");
    fs.File("/r/2.txt", "two");
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(fs.openedFolders, (std::vector<std::string>{"/r/", "/r/d/", "/r/d/e/"}));
    EXPECT_EQ(PathsOf(out.groups),
              (PathGroups{{"/r/1.txt", "/r/d/e/1.txt"}, {"/r/d/2.txt", "/r/d/3.txt", "/r/2.txt"}}));
    // Only the files started groups: no group for ".", "..", or the folders.
    EXPECT_EQ(out.groups.size(), 2u);
}

TEST(Walk, MessageShowsOnlyEntriesWithThePlainWords)
{
    FakeFileSystem fs;
    fs.File("/r/shown.txt", "a");
    fs.File("/r/hidden.txt", "b", Attr::Archive | Attr::Hidden);
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(out.lastMessage, "/r/shown.txt");
}

// The walk hands the message only the part past the folder it shares with the last one: after
// coming back up, and in the next folder ticked, the message is still the entry's whole path.
TEST(Walk, MessageIsTheWholePathOfTheLastEntryAtAnyDepth)
{
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> ticked;
        const char* last;
    } cases[] = {
        {{"/r/a-long-name.txt", "/r/d/e/x.txt", "/r/y.txt"}, {"/r"}, "/r/y.txt"},
        {{"/r/a.txt", "/r/d/e/f.txt"}, {"/r"}, "/r/d/e/f.txt"},
        {{"/r/deep/er/a.txt", "/s/b.txt"}, {"/r", "/s"}, "/s/b.txt"},
        {{"/s/b.txt", "/r/d/a.txt"}, {"/r/d", "/s"}, "/s/b.txt"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        for (const std::string& file : c.files)
            fs.File(file, "x");
        EXPECT_EQ(RunScan(fs, {}, c.ticked).lastMessage, c.last);
    }
}

TEST(Walk, FolderTickedTwiceOrNestedIsWalkedOnce)
{
    FakeFileSystem fs;
    fs.File("/r/a.txt", "same");
    fs.File("/r/in/b.txt", "same");
    for (const auto& order : {std::vector<std::string>{"/r", "/r/in"}, std::vector<std::string>{"/r/in", "/r"},
                              std::vector<std::string>{"/r", "/r/"}}) {
        const auto out = RunScan(fs, {}, order);
        ASSERT_EQ(PathsOf(out.groups).size(), 1u) << order[0];
        EXPECT_EQ(PathsOf(out.groups)[0].size(), 2u) << order[0] << " then " << order[1];
    }
}

// What could not be read is counted, so that the user is told: a folder listed but gone by the
// time the walk opens it, a folder given that is not there, files that cannot be opened or read
// through. What the walk passes over by its rules (a link, the system folder) is no failure.
TEST(Walk, CountsWhatCouldNotBeRead)
{
    FakeFileSystem fs;
    fs.systemFolder = "/r/system";
    fs.File("/r/a.txt", "same");
    fs.File("/r/b.txt", "same");
    fs.File("/r/gone/c.txt", "same");
    fs.At("/r/gone").unreadable = true;
    fs.File("/r/locked.txt", "same").unreadable = true;
    fs.File("/r/whole.dat", std::string(300000, 'x'));
    fs.File("/r/broken.dat", std::string(300000, 'x')).failReadAfter = 1000;
    fs.File("/r/link/d.txt", "same");
    fs.At("/r/link").attributes = Attr::Directory | Attr::ReparsePoint;
    fs.File("/r/system/e.txt", "same");
    ScanControl control;
    control.SetState(ScanState::Running);
    control.KeepUnreadablePlaces();
    const auto out = RunScan(fs, {}, {"/r", "/missing"}, &control);
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/a.txt", "/r/b.txt"}}));
    EXPECT_EQ(out.unreadableFolders, 2);
    EXPECT_EQ(out.unreadableFiles, 2);

    // A front that names each one is told its path and the reason, once.
    std::vector<UnreadablePlace> places = control.TakeUnreadablePlaces();
    std::sort(places.begin(), places.end(), [](const auto& x, const auto& y) { return x.path < y.path; });
    EXPECT_EQ(places, (std::vector<UnreadablePlace>{{"/missing/", true, ENOENT},
                                                     {"/r/broken.dat", false, 0},
                                                     {"/r/gone/", true, EACCES},
                                                     {"/r/locked.txt", false, EACCES}}));
    EXPECT_TRUE(control.TakeUnreadablePlaces().empty());
}

TEST(Walk, MissingFolderContributesNothing)
{
    FakeFileSystem fs;
    fs.File("/r/a.txt", "x");
    const auto out = RunScan(fs, {}, {"/nowhere", "/r/a.txt"});
    EXPECT_TRUE(out.groups.empty());
}

// Paths named to a scan as a user names them: folders and files alike.
ScanGroupList ScanNamed(FileSystem& fs, const ScanCriteria& criteria, const std::vector<std::string>& paths,
                        ScanControl& control)
{
    control.SetState(ScanState::Running);
    Scanner scanner(fs, criteria, control);
    for (const auto& path : paths)
        scanner.ScanNamed(path);
    return scanner.Finish();
}

// A file named on its own takes part as if the walk had found it in its folder: the same rules
// (a dot in the name to start a group, nothing empty, the filters), and once only however it is
// met again: named twice, inside a folder named before or after it, or by another name.
TEST(Walk, AFileNamedOnItsOwnTakesPartUnderTheWalksRules)
{
    const struct {
        const char* what;
        std::vector<std::string> named;
        PathGroups groups;
        ScanCriteria criteria = {};
    } cases[] = {
        {"a file and a folder", {"/a/one.txt", "/b"}, {{"/a/one.txt", "/b/two.txt"}}},
        {"two files", {"/b/two.txt", "/a/one.txt"}, {{"/b/two.txt", "/a/one.txt"}}},
        {"without a dot it only joins", {"/d/plain", "/b/two.txt"}, {}},
        {"without a dot, joining a group found before", {"/b", "/d/plain"}, {{"/b/two.txt", "/d/plain"}}},
        {"empty", {"/a/empty.txt", "/b/empty.txt"}, {}},
        {"named twice", {"/a/one.txt", "/a/one.txt"}, {}},
        {"inside a folder named before", {"/a", "/a/one.txt"}, {}},
        {"inside a folder named after", {"/a/one.txt", "/a"}, {}},
        {"by another name", {"/a/one.txt", "/c/hard.txt"}, {}},
        {"another name inside a folder", {"/c/hard.txt", "/a"}, {}},
        {"left out by the category", {"/a/one.txt", "/b/two.txt"}, {}, ScanCriteria{.category = Category::Pictures}},
        {"left out by the size", {"/a/one.txt", "/b/two.txt"}, {}, ScanCriteria{.leaveOutSmall = true, .smallerThanKB = 1}},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.File("/a/one.txt", "same");
        fs.File("/d/plain", "same");
        fs.File("/a/empty.txt", "");
        fs.File("/b/two.txt", "same");
        fs.File("/b/empty.txt", "");
        fs.HardLink("/c/hard.txt", "/a/one.txt");
        ScanControl control;
        EXPECT_EQ(PathsOf(ScanNamed(fs, c.criteria, c.named, control)), c.groups) << c.what;
    }
}

}  // namespace
}  // namespace twinsift
