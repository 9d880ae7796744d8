#include "deletion.h"

#include "faketrash.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "rowfacts.h"
#include "tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include "rowfacts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace twinsift {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testing::ReadFile;
using testing::WriteFile;

// Folders whose path together runs past what one system call takes, made through open handles.
std::string MakeLongFolder(const std::string& root, int levels)
{
    // 200 bytes stay below the 255 that Linux file systems commonly allow for one name; only the
    // sum of the levels gets long.
    const std::string name(200, 'L');
    std::string path = root;
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY);
    for (int i = 0; i < levels; ++i) {
        ::mkdirat(fd, name.c_str(), 0700);
        // The child is opened before its parent is closed, so two handles at most are held,
        // however many levels are asked for.
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return path;
}

// Opens an absolute path one name at a time, so no call sees more than one component. The flags
// and mode apply to the last name only; the folders before it are opened just to step through
// them. The caller owns the descriptor; a negative result means that a folder on the way or the
// last name could not be opened.
int OpenLong(const std::string& path, int flags, mode_t mode = 0)
{
    int fd = ::open("/", O_PATH | O_DIRECTORY);
    // Starts behind the leading slash, so the path must be absolute.
    std::size_t pos = 1;
    for (;;) {
        const std::size_t slash = path.find('/', pos);
        // For "/d/deep.txt" the first round has pos 1 and the slash at 2, giving "d"; the second
        // has pos 3 and no slash, giving "deep.txt", which is opened with the caller's flags.
        const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const int next = slash == std::string::npos ? ::openat(fd, part.c_str(), flags, mode)
                                                    : ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY);
        ::close(fd);
        if (slash == std::string::npos || next < 0)
            return next;
        fd = next;
        pos = slash + 1;
    }
}

// Removes a tree through open handles, however deep its paths run.
void RemoveTreeAt(int parentFd, const char* name)
{
    // O_DIRECTORY makes the open fail on a plain file and O_NOFOLLOW on a link, so both are
    // unlinked by name below and a link's target is left alone.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    // closedir closes the descriptor it was given, so it gets a duplicate: fd itself is still
    // needed as the parent in the calls for the entries.
    DIR* dir = ::fdopendir(::dup(fd));
    while (dirent* d = ::readdir(dir)) {
        // Without this test the function would call itself on the same folder, and on its parent,
        // without end.
        if (std::string(d->d_name) != "." && std::string(d->d_name) != "..")
            RemoveTreeAt(fd, d->d_name);
    }
    ::closedir(dir);
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Gives a test its own home folder, trash and file system, and builds rows stamped from files on
// disk.
class DeletionTest : public ::testing::Test {
protected:
    // Runs before m_tempDir is destroyed, as members go after the destructor's body, so the long
    // folders are already gone by then.
    ~DeletionTest() override
    {
        const int fd = ::open(m_tempDir.Path().c_str(), O_RDONLY | O_DIRECTORY);
        for (const auto& entry : fs::directory_iterator(m_dir))
            RemoveTreeAt(fd, entry.path().filename().c_str());
        ::close(fd);
    }

    // A file row for a file on disk, as the scan recorded it.
    TSearchResult FileRow(const std::string& file, bool marked)
    {
        // A file that is not there leaves the record's stamp at its defaults; the plan test relies
        // on this for rows whose files were never written.
        TScanResultBye record;
        if (const auto status = m_fs.StatFile(file))
            record.Stamp = status->Stamp();
        return m_made.File(file, record, 0, marked);
    }

    // A header row; its own mark never makes a file go.
    TSearchResult Header(bool marked = false) { return m_made.Header(m_dir.string() + "/opened", 0, marked); }

    // Plans and deletes in one step, so what is compared with the disk is the stamp stored in the
    // rows, not one taken now.
    DeletionReport Execute(const ResultRowList& rows, Trash& trash)
    {
        return ExecuteDeletion(PlanDeletion(rows), trash, m_control);
    }

    // Declaration order matters from here on: m_dir is built from m_tempDir, m_dataHome from
    // m_dir, m_homeTrash from m_dataHome and m_fs from m_homeTrash.
    testing::TempDir m_tempDir;
    fs::path m_dir = m_tempDir.Path();
    fs::path m_dataHome = m_dir / "home/.local/share";
    fs::path m_homeTrash = m_dataHome / "Trash";
    LinuxFileSystem m_fs{m_homeTrash.string()};
    DeletionControl m_control;
    testing::HandMadeRows m_made;
};

TEST_F(DeletionTest, PlanHoldsTheMarkedFileRowsOnly)
{
    WriteFile(m_dir / "b", "b");
    ResultRowList rows = {Header(true), FileRow(m_dir / "a", false), FileRow(m_dir / "b", true),
                          Header(false), FileRow(m_dir / "c", true), FileRow(m_dir / "d", false)};
    const DeletionPlan plan = PlanDeletion(rows);
    EXPECT_EQ(plan.found, 4);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].row, 2u);
    EXPECT_EQ(plan.files[0].path, (m_dir / "b").string());
    EXPECT_EQ(plan.files[0].stamp, rows[2].File()->Stamp);
    EXPECT_NE(plan.files[0].stamp.inode, 0u);
    EXPECT_EQ(plan.files[1].row, 4u);
}

// Each marked file has a keeper of the same content beside it. Whatever happened to the file
// after the scan, the report says where it is, and no keeper is ever touched.
TEST_F(DeletionTest, OnlyTheFileTheScanSawGoesToTheTrash)
{
    const fs::path keepers = m_dir / "home/keep";
    const fs::path copies = m_dir / "home/copies";
    struct Case {
        const char* name;
        // Gets both paths, since a change may need the keeper's times once the copy's own are
        // lost.
        std::function<void(const fs::path& copy, const fs::path& keeper)> change;  // after the scan
        DeletionStatus status;
        DeletionReason reason;
    };
    // Copies the access and last-write times. The inode change time cannot be set this way; the
    // kernel moves it forward instead.
    const auto setTimes = [](const fs::path& f, const fs::path& from) {
        struct stat st {};
        ::stat(from.c_str(), &st);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, f.c_str(), times, 0);
    };
    const Case cases[] = {
        {"unchanged.txt", [](const fs::path&, const fs::path&) {}, DeletionStatus::Succeeded, DeletionReason::None},
        {"vanished.txt", [](const fs::path& c, const fs::path&) { fs::remove(c); }, DeletionStatus::Failed,
         DeletionReason::Vanished},
        {"grown.txt", [](const fs::path& c, const fs::path&) { WriteFile(c, "grown.txt, and then some"); },
         DeletionStatus::Failed, DeletionReason::Changed},
        // New bytes of the same length under the old times, moved over the file.
        {"replaced.txt",
         [&](const fs::path& c, const fs::path&) {
             // Twelve bytes, like "replaced.txt", so the size gives nothing away.
             WriteFile(c.string() + ".new", "REPLACED.TXT");
             // Has to come before the rename, while the old copy is still there to take the times
             // from.
             setTimes(c.string() + ".new", c);
             fs::rename(c.string() + ".new", c);
         },
         DeletionStatus::Failed, DeletionReason::Changed},
        // Rewritten in place, its last-write time set back.
        {"rewritten.txt",
         [&](const fs::path& c, const fs::path& k) {
             // Thirteen bytes, like "rewritten.txt", so again the size stays the same.
             WriteFile(c, "REWRITTEN.TXT");
             // Writing has just changed the copy's own time, so the old one comes from the keeper,
             // which was given the same times during setup.
             setTimes(c, k);
         },
         DeletionStatus::Failed, DeletionReason::Changed},
        {"now a folder",
         [](const fs::path& c, const fs::path&) {
             fs::remove(c);
             fs::create_directory(c);
         },
         DeletionStatus::Failed, DeletionReason::Changed},
    };

    ResultRowList rows;
    for (const Case& c : cases) {
        WriteFile(keepers / c.name, c.name);
        WriteFile(copies / c.name, c.name);
        // Before the rows are made, so that the stamp recorded for the copy already holds the
        // keeper's times.
        setTimes(copies / c.name, keepers / c.name);
        rows.push_back(Header());
        rows.push_back(FileRow(keepers / c.name, false));
        rows.push_back(FileRow(copies / c.name, true));
    }
    // A second loop, so that all rows are recorded before the first file changes.
    for (const Case& c : cases)
        c.change(copies / c.name, keepers / c.name);

    LinuxTrash trash(m_dataHome.string());
    const DeletionReport report = Execute(rows, trash);
    // One line for each marked file, in row order, so lines[i] belongs to cases[i]; headers and
    // keepers get none.
    ASSERT_EQ(report.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const DeletionLine& line = report.lines[i];
        EXPECT_EQ(line.file, (copies / c.name).string());
        EXPECT_EQ(line.status, c.status);
        EXPECT_EQ(line.reason, c.reason);
        EXPECT_EQ(ReadFile(keepers / c.name), c.name);
        // A failure must leave neither the file nor a stray .trashinfo in the trash, so both are
        // tested in both directions.
        EXPECT_EQ(fs::exists(m_homeTrash / "files" / c.name), c.status == DeletionStatus::Succeeded);
        EXPECT_EQ(fs::exists(m_homeTrash / "info" / (std::string(c.name) + ".trashinfo")),
                  c.status == DeletionStatus::Succeeded);
        // Leaves the three files that were altered but still exist: the vanished one has another
        // reason, and the folder is no regular file. Their new content must have survived the
        // refused deletion.
        if (c.reason == DeletionReason::Changed && fs::is_regular_file(copies / c.name)) {
            const std::string name = c.name;
            EXPECT_EQ(ReadFile(copies / c.name), name == "grown.txt"      ? "grown.txt, and then some"
                                                 : name == "replaced.txt" ? "REPLACED.TXT"
                                                                          : "REWRITTEN.TXT");
        }
    }
    EXPECT_EQ(report.succeeded, 1);
    EXPECT_EQ(report.failed, 5);
}

// The folder of a marked copy is swapped for a link to the keeper's folder: the same name
// now leads to the only copy left, which must stay.
TEST_F(DeletionTest, AFolderSwappedForALinkIsNeverFollowed)
{
    WriteFile(m_dir / "c/photos/img.jpg", "picture");
    WriteFile(m_dir / "c/photos_copy/img.jpg", "picture");
    const ResultRowList rows = {Header(), FileRow(m_dir / "c/photos/img.jpg", false),
                                FileRow(m_dir / "c/photos_copy/img.jpg", true)};
    fs::remove_all(m_dir / "c/photos_copy");
    // The target is relative to the folder that holds the link, so c/photos_copy/img.jpg now opens
    // c/photos/img.jpg, the unmarked file.
    fs::create_directory_symlink("photos", m_dir / "c/photos_copy");

    LinuxTrash trash(m_dataHome.string());
    const DeletionReport report = Execute(rows, trash);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Failed);
    EXPECT_EQ(report.lines[0].reason, DeletionReason::LinkInPath);
    EXPECT_EQ(ReadFile(m_dir / "c/photos/img.jpg"), "picture");
    EXPECT_FALSE(fs::exists(m_homeTrash / "files/img.jpg"));
}

// A file replaced in the instant between the trash's last look and its move: what went to the
// trash is put back, and the report says the file was not deleted, which is where it is.
TEST_F(DeletionTest, AFileReplacedInTheInstantOfTheMoveIsPutBack)
{
    const fs::path copy = m_dir / "home/copy.txt";
    WriteFile(copy, "meant");
    const ResultRowList rows = {Header(), FileRow(copy, true)};
    LinuxTrash trash(m_dataHome.string());
    // The hook runs inside the trash's own work, which lets the test change the file at a moment
    // it could not hit from outside.
    trash.SetBeforeMove([&](const std::string&) {
        // "other" is as long as "meant", so the swap does not show in the size. Renaming puts a
        // different inode under the name.
        WriteFile(copy.string() + ".new", "other");
        fs::rename(copy.string() + ".new", copy);
    });

    const DeletionReport report = Execute(rows, trash);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Failed);
    EXPECT_EQ(report.lines[0].reason, DeletionReason::Changed);
    EXPECT_EQ(ReadFile(copy), "other");
    // is_empty throws if the folder does not exist, so these two checks also show that the trash
    // had been set up before the file was put back.
    EXPECT_TRUE(fs::is_empty(m_homeTrash / "files"));
    EXPECT_TRUE(fs::is_empty(m_homeTrash / "info"));
}

// What the trash answers is what the report says, and only the file meant lying in the trash is
// a success: a stranger that took its name and went there in its place is a failure.
TEST_F(DeletionTest, TheReportFollowsWhereTheTrashSaysTheFileIs)
{
    FakeTrash trash;
    // The position in this table is part of the expected text: case 0 is /data/file0 and case 1 is
    // /data/file1, and their tooltips name those files in the trash. A case added ahead of them
    // would shift the numbers.
    const struct {
        TrashResult answer;
        DeletionStatus status;
        const char* tooltip;
    } cases[] = {
        {TrashResult::Trashed, DeletionStatus::Succeeded, "Moved to the trash: /trash/files/file0"},
        {TrashResult::ReplacementTrashed, DeletionStatus::Failed,
         "Another file took its name in the instant of the move and went to the trash in its place "
         "(/trash/files/file1); the file itself was not moved."},
        {TrashResult::Vanished, DeletionStatus::Failed, "The file is no longer there."},
        {TrashResult::Changed, DeletionStatus::Failed, "The file has changed since the scan, so it was left where it is."},
        {TrashResult::LinkInPath, DeletionStatus::Failed, "A link now stands in the file's path, so it was left where it is."},
        {TrashResult::ReadOnlyDrive, DeletionStatus::Failed, "The drive is read-only."},
        {TrashResult::TrashDriveFull, DeletionStatus::Failed, "The drive that holds the trash is full."},
        {TrashResult::NoTrash, DeletionStatus::Failed, "No trash can be made on this drive."},
        {TrashResult::NoPermission, DeletionStatus::Failed, "No permission to move the file to the trash."},
        {TrashResult::NoTrashPermission, DeletionStatus::Failed, "No permission to write to the trash."},
        {TrashResult::NameTooLong, DeletionStatus::Failed, "The name is too long for this drive."},
        {TrashResult::NotMoved, DeletionStatus::Failed, "The file could not be moved to the trash."},
    };
    ResultRowList rows = {Header()};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = "/data/file" + std::to_string(i);
        trash.Answer(path, cases[i].answer);
        // These files do not exist and their records are empty; the outcome comes from the
        // prepared answer alone.
        rows.push_back(m_made.File(path, {}, 0, true));
    }
    const DeletionReport report = Execute(rows, trash);
    ASSERT_EQ(report.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.lines[i].status, cases[i].status) << i;
        EXPECT_EQ(report.lines[i].Explanation(), cases[i].tooltip);
    }
    EXPECT_EQ(report.succeeded, 1);
    // Twelve answers, of which only Trashed counts as a success; ReplacementTrashed is among the
    // eleven failures although something did reach the trash.
    EXPECT_EQ(report.failed, 11);
}

// Paths of any length that the scan found, and names whose bytes are no UTF-8, reach the trash
// with their bytes and a .trashinfo that says where they were.
TEST_F(DeletionTest, LongPathsAndNamesOfAnyBytesReachTheTrash)
{
    fs::create_directories(m_dir / "home");
    const std::string deep = MakeLongFolder((m_dir / "home").string(), 25);
    ASSERT_GT(deep.size(), 5000u);
    const std::string deepFile = deep + "/deep.txt";
    const int fd = OpenLong(deepFile, O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "deep", 4), 4);
    ::close(fd);
    const std::string odd = (m_dir / "home/").string() + std::string(250, '\x80');
    WriteFile(odd, "odd");

    const ResultRowList rows = {Header(), FileRow(deepFile, true), FileRow(odd, true)};
    ASSERT_NE(rows[1].File()->Stamp.inode, 0u);
    LinuxTrash trash(m_dataHome.string());
    const DeletionReport report = Execute(rows, trash);
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Succeeded) << report.lines[0].Explanation();
    EXPECT_EQ(report.lines[1].status, DeletionStatus::Succeeded) << report.lines[1].Explanation();
    EXPECT_LT(OpenLong(deepFile, O_RDONLY), 0);
    EXPECT_EQ(ReadFile(m_homeTrash / "files/deep.txt"), "deep");
    EXPECT_THAT(ReadFile(m_homeTrash / "info/deep.txt.trashinfo"),
                HasSubstr("\nPath=" + trashformat::EscapePath(deepFile) + "\n"));

    // Cut to fit beside ".trashinfo", but neither emptied nor hidden.
    const std::string stored = fs::path(report.lines[1].trashedPath).filename().string();
    EXPECT_EQ(stored, std::string(245, '\x80'));
    EXPECT_EQ(ReadFile(report.lines[1].trashedPath), "odd");
    std::string escaped;
    for (int i = 0; i < 250; ++i)
        escaped += "%80";
    EXPECT_THAT(ReadFile(m_homeTrash / "info" / (stored + ".trashinfo")), HasSubstr("/home/" + escaped + "\n"));
}

TEST_F(DeletionTest, StopFinishesTheFileInHandAndGoesNoFurther)
{
    ResultRowList rows = {Header()};
    for (const char* name : {"one", "two", "three"}) {
        WriteFile(m_dir / name, name);
        rows.push_back(FileRow(m_dir / name, true));
    }
    FakeTrash trash;
    std::string currentSeen;
    // Tells a hook that never ran from one that ran and saw 0 files done.
    std::int64_t doneSeen = -1;
    trash.SetHook([&](const std::string&) {
        currentSeen = m_control.Current();
        doneSeen = m_control.Done();
        m_control.RequestStop();  // the window closes while the first file is in hand
    });

    const DeletionReport report = Execute(rows, trash);
    EXPECT_EQ(currentSeen, (m_dir / "one").string());
    EXPECT_EQ(doneSeen, 0);
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Succeeded);
    // The trash was asked for "one" only; "two" and "three" were never handed to it.
    EXPECT_THAT(trash.Calls(), ElementsAre((m_dir / "one").string()));
    // The file during which the stop came still counts as done, the total stays at what was
    // planned, and no current file is left showing.
    EXPECT_EQ(m_control.Done(), 1);
    EXPECT_EQ(m_control.Total(), 3);
    EXPECT_EQ(m_control.Current(), "");
}

TEST_F(DeletionTest, RealDeletionLandsInTheHomeTrashAndTouchesNothingUnmarked)
{
    const fs::path dataHome = m_dir / "home/.local/share";
    const fs::path keep = m_dir / "home/docs/keep.txt";
    // The spaces make the name differ from its escaped form, so the Path line checked below has
    // something to escape.
    const fs::path copy = m_dir / "home/docs/copy of keep.txt";
    const fs::path other = m_dir / "home/more/copy.txt";
    const fs::path gone = m_dir / "home/more/gone.txt";
    for (const auto& f : {keep, copy, other, gone})
        WriteFile(f, "same bytes");
    const ResultRowList rows = {Header(true), FileRow(keep, false), FileRow(copy, true), FileRow(other, true),
                                FileRow(gone, true)};
    // Removed after its row was made, so it is still planned and then fails.
    fs::remove(gone);

    LinuxTrash trash(dataHome.string());
    const DeletionReport report = Execute(rows, trash);

    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[0].status, DeletionStatus::Succeeded);
    EXPECT_EQ(report.lines[1].status, DeletionStatus::Succeeded);
    EXPECT_EQ(report.lines[2].status, DeletionStatus::Failed);
    EXPECT_EQ(ReadFile(keep), "same bytes");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(other));

    const fs::path trashed = dataHome / "Trash/files/copy of keep.txt";
    EXPECT_EQ(report.lines[0].trashedPath, trashed.string());
    EXPECT_EQ(ReadFile(trashed), "same bytes");
    // DeletionDate has to follow directly on the line after Path for this to match.
    EXPECT_THAT(ReadFile(dataHome / "Trash/info/copy of keep.txt.trashinfo"),
                HasSubstr("\nPath=" + trashformat::EscapePath(copy.string()) + "\nDeletionDate="));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/info/copy.txt.trashinfo"));

    const ReportTexts texts = ReportTextsAfterDeletion(report);
    // Both counts come from the rows, so the file that had already gone is among the 4 found and
    // the 3 selected; it appears again as the 1 failure.
    EXPECT_EQ(texts.status1, "4 files have been found. 3 files were selected for deletion.");
    EXPECT_EQ(texts.status2, "2 files have been deleted successfully.");
    EXPECT_EQ(texts.status3, "Fail to delete 1 files.");
    EXPECT_EQ(texts.status3Colour, ReportRed);
}

TEST(DeletionReportTexts, CountsAndColours)
{
    // The braces fill a report in order: lines, found, selected, succeeded, failed, stopped. The
    // texts are made from the counts, so the lines can stay empty.
    const struct {
        DeletionReport report;
        const char* status1;
        const char* status2;
        const char* status3;
        ReportColour colour;
    } cases[] = {
        {{{}, 6, 0, 0, 0, false}, "6 files have been found. 0 files were selected for deletion.",
         "0 files have been deleted successfully.", "Fail to delete 0 files.", ReportBlack},
        {{{}, 6, 3, 3, 0, false}, "6 files have been found. 3 files were selected for deletion.",
         "3 files have been deleted successfully.", "Fail to delete 0 files.", ReportBlack},
        {{{}, 1, 1, 0, 1, false}, "1 files have been found. 1 files were selected for deletion.",
         "0 files have been deleted successfully.", "Fail to delete 1 files.", ReportRed},
    };
    for (const auto& c : cases) {
        const ReportTexts texts = ReportTextsAfterDeletion(c.report);
        EXPECT_EQ(texts.status1, c.status1);
        EXPECT_EQ(texts.status2, c.status2);
        EXPECT_EQ(texts.status3, c.status3);
        // Red appears as soon as one file failed; with no failures the line is black, whether or
        // not anything was deleted.
        EXPECT_EQ(texts.status3Colour, c.colour);
    }

    const ReportTexts reset = ReportTextsAfterReset();
    // After a reset the wording is its own: "scanned" in place of "found", and no full stop at the
    // end of the second and third texts.
    EXPECT_EQ(reset.status1, "0 files have been scanned. 0 files were selected for deletion.");
    EXPECT_EQ(reset.status2, "0 files have been deleted successfully");
    EXPECT_EQ(reset.status3, "Fail to delete 0 files");
    EXPECT_EQ(reset.status3Colour, ReportBlack);
}

TEST_F(DeletionTest, NothingMarkedTouchesNothing)
{
    WriteFile(m_dir / "a", "x");
    WriteFile(m_dir / "b", "x");
    // The header is the only marked row, and a header's mark selects no file.
    const ResultRowList rows = {Header(true), FileRow(m_dir / "a", false), FileRow(m_dir / "b", false)};
    FakeTrash trash;
    const DeletionReport report = Execute(rows, trash);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_TRUE(trash.Calls().empty());
    // The unmarked files are still counted as found even though the plan is empty.
    EXPECT_EQ(report.found, 2);
    EXPECT_EQ(report.selected, 0);
    EXPECT_EQ(m_control.Total(), 0);
}

}  // namespace
}  // namespace twinsift
