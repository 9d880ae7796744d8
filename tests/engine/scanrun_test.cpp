/*
 * Checks how ticked rows of the folder tree turn into the list of folders to walk, how a running
 * time is written as text, and how a whole scan over ticked folders ends. The first tests call the
 * plain functions with hand-built rows. The ScanTickedFolders tests fill an in-memory file system,
 * pass it to the scan with a ScanControl and a tree, then compare the returned groups with the
 * state and counts left in the control. The control has to be set running, or asked to stop,
 * before the scan is called.
 */
#include "scanrun.h"

#include "fakefilesystem.h"
#include "scanhelpers.h"

#include <gtest/gtest.h>

namespace twinsift {
namespace {

// One row of a tree. Rows stand in pre-order, so the level places a row below the nearest earlier
// row with a smaller one. The same path fills both fields of TDirectoryInfo.
TreeNodeState Node(int level, bool ticked, std::string path)
{
    return TreeNodeState{level, ticked ? kStateTicked : 1, TDirectoryInfo{path, path}};
}

// A row counts by its own tick, whatever its parent's: "/mnt/x/y/" is listed although "/mnt/x/" is
// not ticked. Ten of the rows are ticked; without the root and "/USR/" eight are left, in tree
// order.
TEST(TickedFoldersTest, EveryTickedNodeButTheSystemFolder)
{
    const std::vector<TreeNodeState> tree{
        Node(0, true, ""),                  // the root is never walked itself
        Node(1, true, "/"),                 // a drive, ticked with its loaded subtree
        Node(2, true, "/home/"),            // listed too: the scanner passes it over once walked
        Node(3, true, "/home/me/"),
        Node(1, false, "/data/"),
        Node(2, true, "/data/Photos/"),     // ticked alone: walked
        Node(3, true, "/data/Photos/2020/"),
        Node(2, true, "/data/USR/"),
        Node(1, false, "/mnt/"),
        Node(2, true, "/USR/"),             // the system folder in another letter case
        Node(3, true, "/USR/share/"),       // below it, walked: only the folder itself is left out
        Node(2, false, "/mnt/x/"),
        Node(3, true, "/mnt/x/y/"),
    };
    // The system folder is given without the closing slash that the rows carry, and must match all
    // the same. It is matched as a whole path, so "/data/USR/" stays in the list.
    EXPECT_EQ(TickedFolders(tree, "/usr"),
              (std::vector<std::string>{"/", "/home/", "/home/me/", "/data/Photos/", "/data/Photos/2020/", "/data/USR/",
                                        "/USR/share/", "/mnt/x/y/"}));
}

TEST(TickedFoldersTest, OnlyTheRootTickedWalksNothing)
{
    EXPECT_TRUE(TickedFolders({Node(0, true, "")}, "/usr").empty());
}

TEST(ElapsedTimeTextTest, HoursOfTheTimeOfDay)
{
    // Times are counted in days, so a second is 1/86400.
    const double second = 1.0 / 86400;
    // Fractions are cut, not rounded (9.999 gives 9 seconds), and whole days drop out: 25 hours
    // leave 01:00:00. 3930 seconds are 3600 + 5 * 60 + 30.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},       {9, "00:00:09"},     {9.999, "00:00:09"},
                 {3930, "01:05:30"},    {86399, "23:59:59"}, {25 * 3600, "01:00:00"},
                 {36000 + 600 + 10, "10:10:10"}};
    // Near 46000 a double can be off by a fraction of a microsecond once counted in seconds, so
    // the difference may fall just short of a whole second. The text must still show that second,
    // without lifting 9.999 to 10.
    const double start = 46000.25;  // some afternoon
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ElapsedTimeText(start, start + c.seconds * second), c.text);
    }
}

// b.txt can be reached through "/data/" and again through "/data/sub/"; the second meeting must
// not add it to the group again.
TEST(ScanTickedFoldersTest, NestedTickedFoldersNeverGroupAFileWithItself)
{
    testing::FakeFileSystem fs;
    fs.File("/data/a.txt", "same words");
    fs.File("/data/sub/b.txt", "same words");
    fs.File("/data/sub/c.txt", "other words");
    const std::vector<TreeNodeState> tree{Node(0, false, ""), Node(1, true, "/data/"), Node(2, true, "/data/sub/")};

    ScanControl control;
    // Starting from Running shows that the Finished expected below is set by the scan itself.
    control.SetState(ScanState::Running);
    const ScanGroupList groups = ScanTickedFolders(fs, ScanCriteria{}, control, tree);
    EXPECT_EQ(testing::PathsOf(groups), (std::vector<std::vector<std::string>>{{"/data/a.txt", "/data/sub/b.txt"}}));
    EXPECT_EQ(control.State(), ScanState::Finished);
    EXPECT_EQ(control.DuplicateGroups(), 1);
    EXPECT_EQ(control.FilesInDuplicateGroups(), 2);
    EXPECT_EQ(control.Message(), "");
}

TEST(ScanTickedFoldersTest, NestedDrivesSubvolumesAndFoldersBelowTheSystemFolderAreEachWalkedOnce)
{
    testing::FakeFileSystem fs;
    fs.File("/a.txt", "one");
    // The reparse flag keeps the walk of "/" out of this folder, so it is opened only when its own
    // row comes up, after "/usr/local/".
    fs.Folder("/home", Attr::Directory | Attr::ReparsePoint);  // another drive is mounted there
    fs.File("/home/me/c.txt", "one");
    fs.File("/usr/bin/d.txt", "one");  // in the system folder, which is never walked
    fs.File("/usr/local/b.txt", "one");
    fs.Folder("/@snap").id = FileId{2, 256};  // a subvolume: a device of its own, mounted nowhere
    fs.File("/@snap/e.txt", "one");
    const std::vector<TreeNodeState> tree{
        Node(0, false, ""),          Node(1, true, "/"),     Node(2, true, "/usr/"), Node(3, true, "/usr/local/"),
        Node(2, true, "/@snap/"),    Node(1, true, "/home/"), Node(2, true, "/home/me/"),
    };
    ScanControl control;
    control.SetState(ScanState::Running);
    const ScanGroupList groups = ScanTickedFolders(fs, ScanCriteria{}, control, tree);
    EXPECT_EQ(testing::PathsOf(groups),
              (testing::PathGroups{{"/a.txt", "/@snap/e.txt", "/usr/local/b.txt", "/home/me/c.txt"}}));
    // "/@snap/" is opened during the walk of "/", ahead of "/usr/local/", and its own later row
    // opens nothing more. "/home/me/" is likewise opened just once, and "/usr/" not at all.
    EXPECT_EQ(fs.openedFolders, (std::vector<std::string>{"/", "/@snap/", "/usr/local/", "/home/", "/home/me/"}));
}

TEST(ScanTickedFoldersTest, StopBeforeTheWalkStaysStoppedAndWalksNothing)
{
    testing::FakeFileSystem fs;
    fs.File("/data/a.txt", "same");
    fs.File("/data/b.txt", "same");
    ScanControl control;
    // The scan must respect a request made before it starts: clearing it on entry would walk the
    // folder and end as Finished.
    control.RequestStop();  // pressed between Scan Now and the first folder
    const ScanGroupList groups = ScanTickedFolders(fs, ScanCriteria{}, control, {Node(1, true, "/data/")});
    EXPECT_TRUE(testing::PathsOf(groups).empty());
    EXPECT_EQ(control.State(), ScanState::Stopped);
    EXPECT_TRUE(fs.openedFolders.empty());
}

// With its only ticked row left out the scan has nothing to walk, yet it must still end as
// Finished and not stay Running.
TEST(ScanTickedFoldersTest, TheSystemFolderIsNeverWalked)
{
    testing::FakeFileSystem fs;
    fs.File("/usr/a.txt", "same");
    fs.File("/usr/b.txt", "same");
    ScanControl control;
    control.SetState(ScanState::Running);
    const ScanGroupList groups = ScanTickedFolders(fs, ScanCriteria{}, control, {Node(1, true, "/USR/")});
    EXPECT_TRUE(testing::PathsOf(groups).empty());
    EXPECT_EQ(control.State(), ScanState::Finished);
}

}  // namespace
}  // namespace twinsift
