// Scan, Select All and Delete, end to end, on the disks desktops really have: a folder shown again
// by a bind mount, a btrfs subvolume, a folder reached through a link. Whatever the disk, every
// content keeps a live copy and the report says what happened.

#include "deletion.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "marks.h"
#include "rows.h"
#include "scanner.h"
#include "scratchmount.h"
#include "tempdir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace twinsift {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchMount;
using testing::TempDir;

const std::string kUid = std::to_string(::getuid());

struct Scanned {
    ScanGroupList groups;  // the rows refer to them
    ResultRowList rows;
    std::vector<ScanRoot> roots;
};

class DesktopDisksTest : public ::testing::Test {
protected:
    // The scan of one folder, every group's copies but the first marked as Select All marks them.
    Scanned ScanAndSelectAll(const std::string& folder)
    {
        ScanControl control;
        control.SetState(ScanState::Running);
        Scanner scanner(m_fs, ScanCriteria{}, control);
        scanner.ScanFolder(folder);
        Scanned scanned{scanner.Finish(GroupSelection::DuplicatesOnly), {}, scanner.Roots()};
        scanned.rows = BuildResultRows(scanned.groups, SortOrder{}).rows;
        SelectAllRows(scanned.rows, true);
        return scanned;
    }

    DeletionReport Delete(const Scanned& scanned)
    {
        DeletionControl control;
        return ExecuteDeletion(PlanDeletion(scanned.rows, scanned.roots), m_trash, control);
    }

    static std::vector<std::string> FilePaths(const ResultRowList& rows)
    {
        std::vector<std::string> paths;
        for (const TSearchResult& row : rows)
            if (row.Kind == 1)
                paths.push_back(row.Path());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TempDir m_dir;
    std::string m_dataHome = m_dir.MakeDir("home/.local/share");
    LinuxFileSystem m_fs{m_dataHome + "/Trash"};
    LinuxTrash m_trash{m_dataHome};
};

// A copy trashed through another view of its folder lies in a trash that the folder itself now
// holds: it is never listed, so it never heads a group and never leaves the last live copy marked.
TEST_F(DesktopDisksTest, ACopyTrashedThroughABindMountOrInASubvolumeIsNeverListed)
{
    struct Disk {
        const char* what;
        // Makes the disk and returns the folder the copies x, y and z go in, and the path
        // through which x is trashed first.
        std::function<std::pair<std::string, std::string>(std::vector<ScratchMount>&)> make;
        const char* scanned;  // the folder scanned afterwards, relative to the test's folder
    };
    const Disk disks[] = {
        {"a bind mount",
         [&](std::vector<ScratchMount>& mounts) {
             const std::string src = m_dir.MakeDir("src");
             mounts.push_back(ScratchMount::Bind(src, m_dir.MakeDir("bind")));
             return std::make_pair(src, m_dir.Path("bind/x.txt"));
         },
         "src"},
        {"a btrfs subvolume",
         [&](std::vector<ScratchMount>& mounts) {
             mounts.push_back(ScratchMount::Btrfs(m_dir.Path("btrfs.img"), m_dir.MakeDir("disk")));
             std::string output;
             if (mounts.back().Mounted() &&
                 !testing::RunCommand("btrfs subvolume create " + testing::ShellQuoted(m_dir.Path("disk/sub")), &output))
                 ADD_FAILURE() << output;
             return std::make_pair(m_dir.Path("disk/sub"), m_dir.Path("disk/sub/x.txt"));
         },
         "disk"},
    };
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.what);
        std::vector<ScratchMount> mounts;
        const auto [folder, trashedThrough] = disk.make(mounts);
        TWINSIFT_SKIP_UNLESS_MOUNTED(mounts.back());
        for (const char* name : {"x.txt", "y.txt", "z.txt"})
            testing::WriteFile(folder + "/" + name, "the same words");

        const auto status = m_fs.StatFile(trashedThrough);
        ASSERT_TRUE(status);
        const TrashOutcome first = m_trash.MoveToTrash(trashedThrough, status->Stamp(), nullptr);
        ASSERT_EQ(first.result, TrashResult::Trashed);
        // A rename cannot leave a mount or a subvolume: the trash stands in the folder itself.
        ASSERT_EQ(ReadFile(folder + "/.Trash-" + kUid + "/files/x.txt"), "the same words");

        const Scanned scanned = ScanAndSelectAll(m_dir.Path(disk.scanned));
        EXPECT_EQ(FilePaths(scanned.rows), (std::vector<std::string>{folder + "/y.txt", folder + "/z.txt"}));
        const DeletionReport report = Delete(scanned);
        ASSERT_EQ(report.lines.size(), 1u);
        EXPECT_EQ(report.lines[0].status, DeletionStatus::Succeeded) << report.lines[0].Explanation();
        EXPECT_EQ(fs::exists(folder + "/y.txt") + fs::exists(folder + "/z.txt"), 1);
        for (const char* name : {"y.txt", "z.txt"}) {
            if (fs::exists(folder + "/" + name)) {
                EXPECT_EQ(ReadFile(folder + "/" + name), "the same words");
            }
        }
    }
}

// The folder the user gave may lie behind a link (/home -> /var/home): the deletion follows the
// path as given, checks that it is still the folder the scan saw, and below it follows nothing.
TEST_F(DesktopDisksTest, AFolderReachedThroughALinkCanBeDeletedFrom)
{
    testing::WriteFile(m_dir.Path("var/home/user/a.txt"), "twins");
    testing::WriteFile(m_dir.Path("var/home/user/b.txt"), "twins");
    m_dir.Symlink(m_dir.Path("var/home"), "linkedhome");

    const Scanned scanned = ScanAndSelectAll(m_dir.Path("linkedhome/user"));
    ASSERT_EQ(FilePaths(scanned.rows),
              (std::vector<std::string>{m_dir.Path("linkedhome/user/a.txt"), m_dir.Path("linkedhome/user/b.txt")}));
    const DeletionReport report = Delete(scanned);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Succeeded) << report.lines[0].Explanation();
    EXPECT_EQ(report.lines[0].file.rfind(m_dir.Path("linkedhome/user/"), 0), 0u);  // shown as given
    const std::string name = fs::path(report.lines[0].file).filename();
    EXPECT_FALSE(fs::exists(m_dir.Path("var/home/user/" + name)));
    EXPECT_EQ(ReadFile(m_dataHome + "/Trash/files/" + name), "twins");
    // Where it goes back to is where it really was.
    EXPECT_NE(ReadFile(m_dataHome + "/Trash/info/" + name + ".trashinfo")
                  .find("\nPath=" + trashformat::EscapePath(fs::canonical(m_dir.Path("var/home/user")).string() + "/" + name) +
                        "\n"),
              std::string::npos);
}

// What changed after the scan is refused with its own reason, and nothing is touched: a link put
// in the place of a folder below the given one, or the given path now leading to another folder.
TEST_F(DesktopDisksTest, ALinkSwappedInBelowOrAGivenPathThatLeadsElsewhereIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& markedFolder, const std::string& keptFolder)> change;
        DeletionReason reason;
    };
    const Case cases[] = {
        {"a link below",
         [](const std::string& marked, const std::string& kept) {
             fs::rename(marked, marked + ".old");
             fs::create_directory_symlink(kept, marked);
         },
         DeletionReason::LinkInPath},
        {"the given path retargeted",
         [&](const std::string&, const std::string&) {
             fs::copy(m_dir.Path("real"), m_dir.Path("copy"), fs::copy_options::recursive);
             fs::remove(m_dir.Path("given"));
             m_dir.Symlink(m_dir.Path("copy"), "given");
         },
         DeletionReason::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir.Path("real"));
        fs::remove_all(m_dir.Path("copy"));
        fs::remove(m_dir.Path("given"));
        testing::WriteFile(m_dir.Path("real/one/c.txt"), "copies");
        testing::WriteFile(m_dir.Path("real/two/c.txt"), "copies");
        m_dir.Symlink(m_dir.Path("real"), "given");

        const Scanned scanned = ScanAndSelectAll(m_dir.Path("given"));
        const auto marked = std::find_if(scanned.rows.begin(), scanned.rows.end(),
                                         [](const TSearchResult& r) { return r.Kind == 1 && r.Marked; });
        ASSERT_NE(marked, scanned.rows.end());
        const std::string markedFolder = fs::path(marked->Path()).parent_path().string();
        const bool oneMarked = fs::path(markedFolder).filename() == "one";
        c.change(m_dir.Path(oneMarked ? "real/one" : "real/two"), m_dir.Path(oneMarked ? "real/two" : "real/one"));

        const DeletionReport report = Delete(scanned);
        ASSERT_EQ(report.lines.size(), 1u);
        EXPECT_EQ(report.lines[0].status, DeletionStatus::Failed);
        EXPECT_EQ(report.lines[0].reason, c.reason);
        EXPECT_TRUE(!fs::exists(m_dataHome + "/Trash/files") || fs::is_empty(m_dataHome + "/Trash/files"));
    }
}

}  // namespace
}  // namespace twinsift
