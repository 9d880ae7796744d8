#include "deletion.h"

#include "datetime.h"

#include "faketrash.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace twinsift {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testing::ReadFile;
using testing::WriteFile;

TSearchResult Header(bool marked = false)
{
    TSearchResult row;
    row.Kind = 0;
    row.Marked = marked;
    return row;
}

class DeletionTest : public ::testing::Test {
protected:
    // A file row for a file on disk, as the scan would have recorded it.
    TSearchResult FileRow(const fs::path& file, bool marked)
    {
        TSearchResult row;
        row.Kind = 1;
        row.Marked = marked;
        row.FullPath = file.string();
        if (const auto status = m_fs.StatFile(file.string())) {
            row.FileSize = status->size;
            row.Modified = InstantOf(status->modified);
        }
        return row;
    }

    DeletionReport Execute(const ResultRowList& rows, Trash& trash)
    {
        return ExecuteDeletion(PlanDeletion(rows), m_fs, trash, m_control);
    }

    testing::TempDir m_tempDir;
    fs::path m_dir = m_tempDir.Path();
    LinuxFileSystem m_fs;
    DeletionControl m_control;
};

TEST_F(DeletionTest, PlanHoldsTheMarkedFileRowsOnly)
{
    ResultRowList rows = {Header(true), FileRow(m_dir / "a", false), FileRow(m_dir / "b", true),
                          Header(false), FileRow(m_dir / "c", true), FileRow(m_dir / "d", false)};
    rows[0].FullPath.clear();  // a header row never names a file, marked or not
    const DeletionPlan plan = PlanDeletion(rows);
    EXPECT_EQ(plan.found, 4);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].row, 2u);
    EXPECT_EQ(plan.files[0].path, (m_dir / "b").string());
    EXPECT_EQ(plan.files[1].row, 4u);
}

TEST_F(DeletionTest, FilesNoLongerAsScannedAreLeftAndReportedFailed)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;  // after the scan, before the deletion
        DeletionStatus status;
        FailureReason reason;
        bool reachesTrash;
    };
    const Case cases[] = {
        {"unchanged", [](const fs::path&) {}, DeletionStatus::Succeeded, FailureReason::None, true},
        {"vanished", [](const fs::path& f) { fs::remove(f); }, DeletionStatus::Failed, FailureReason::Vanished, false},
        {"grown", [](const fs::path& f) { WriteFile(f, "content, and then some"); }, DeletionStatus::Failed,
         FailureReason::Changed, false},
        {"touched",
         [](const fs::path& f) { fs::last_write_time(f, fs::last_write_time(f) - std::chrono::seconds(2)); },
         DeletionStatus::Failed, FailureReason::Changed, false},
        {"now a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         DeletionStatus::Failed, FailureReason::NotRegularFile, false},
        {"refused by the trash", [](const fs::path&) {}, DeletionStatus::Failed, FailureReason::NotTrashed, true},
    };

    FakeTrash trash;
    ResultRowList rows = {Header()};
    for (const Case& c : cases) {
        const fs::path file = m_dir / c.name;
        WriteFile(file, "content");
        rows.push_back(FileRow(file, true));
        c.change(file);
    }
    trash.Refuse((m_dir / "refused by the trash").string());

    const DeletionReport report = Execute(rows, trash);
    ASSERT_EQ(report.lines.size(), std::size(cases));
    std::vector<std::string> expectedCalls;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(report.lines[i].file, (m_dir / cases[i].name).string());
        EXPECT_EQ(report.lines[i].status, cases[i].status);
        EXPECT_EQ(report.lines[i].reason, cases[i].reason);
        EXPECT_STREQ(report.lines[i].StatusText(), cases[i].status == DeletionStatus::Succeeded ? "Succeeded" : "Failed");
        if (cases[i].reachesTrash)
            expectedCalls.push_back(report.lines[i].file);
    }
    // A changed file never even reaches the trash.
    EXPECT_EQ(trash.Calls(), expectedCalls);
    EXPECT_EQ(report.succeeded, 1);
    EXPECT_EQ(report.failed, 5);
    EXPECT_FALSE(report.stopped);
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
    EXPECT_THAT(trash.Calls(), ElementsAre((m_dir / "one").string()));
    EXPECT_EQ(m_control.Done(), 1);
    EXPECT_EQ(m_control.Total(), 3);
    EXPECT_EQ(m_control.Current(), "");
}

TEST_F(DeletionTest, RealDeletionLandsInTheHomeTrashAndTouchesNothingUnmarked)
{
    const fs::path dataHome = m_dir / "home/.local/share";
    const fs::path keep = m_dir / "home/docs/keep.txt";
    const fs::path copy = m_dir / "home/docs/copy of keep.txt";
    const fs::path other = m_dir / "home/more/copy.txt";
    const fs::path gone = m_dir / "home/more/gone.txt";
    for (const auto& f : {keep, copy, other, gone})
        WriteFile(f, "same bytes");
    const ResultRowList rows = {Header(true), FileRow(keep, false), FileRow(copy, true), FileRow(other, true),
                                FileRow(gone, true)};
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
    EXPECT_THAT(ReadFile(dataHome / "Trash/info/copy of keep.txt.trashinfo"),
                HasSubstr("\nPath=" + trashformat::EscapePath(copy.string()) + "\nDeletionDate="));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/info/copy.txt.trashinfo"));

    const ReportTexts texts = ReportTextsAfterDeletion(report);
    EXPECT_EQ(texts.status1, "4 files have been found. 3 files were selected for deletion.");
    EXPECT_EQ(texts.status2, "2 files have been deleted successfully.");
    EXPECT_EQ(texts.status3, "Fail to delete 1 files.");
    EXPECT_EQ(texts.status3Colour, ReportRed);
}

TEST(DeletionReportTexts, CountsAndColours)
{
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
        EXPECT_EQ(texts.status3Colour, c.colour);
    }

    const ReportTexts reset = ReportTextsAfterReset();
    EXPECT_EQ(reset.status1, "0 files have been scanned. 0 files were selected for deletion.");
    EXPECT_EQ(reset.status2, "0 files have been deleted successfully");
    EXPECT_EQ(reset.status3, "Fail to delete 0 files");
    EXPECT_EQ(reset.status3Colour, ReportBlack);
}

TEST_F(DeletionTest, NothingMarkedTouchesNothing)
{
    WriteFile(m_dir / "a", "x");
    WriteFile(m_dir / "b", "x");
    const ResultRowList rows = {Header(true), FileRow(m_dir / "a", false), FileRow(m_dir / "b", false)};
    FakeTrash trash;
    const DeletionReport report = Execute(rows, trash);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_TRUE(trash.Calls().empty());
    EXPECT_EQ(report.found, 2);
    EXPECT_EQ(report.selected, 0);
    EXPECT_EQ(m_control.Total(), 0);
}

}  // namespace
}  // namespace twinsift
