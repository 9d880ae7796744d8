#include "deletion.h"

#include "datetime.h"
#include "filesystem.h"
#include "trash.h"

#include <string>

namespace twinsift {
namespace {

DeletionLine Failed(const PlannedFile& file, FailureReason reason)
{
    return DeletionLine{file.path, DeletionStatus::Failed, reason, {}};
}

FailureReason ReasonFor(TrashResult result)
{
    switch (result) {
    case TrashResult::Trashed:
        return FailureReason::None;
    case TrashResult::Vanished:
        return FailureReason::Vanished;
    case TrashResult::NotRegularFile:
        return FailureReason::NotRegularFile;
    case TrashResult::Changed:
        return FailureReason::Changed;
    case TrashResult::NoTrashFolder:
    case TrashResult::InfoNotWritten:
    case TrashResult::NotMoved:
        break;
    }
    return FailureReason::NotTrashed;
}

// Looks at the file again and trashes it only if it is still what the user reviewed: the
// content was compared at scan time, and a file changed since is no longer known to be a copy.
DeletionLine DeleteOne(const PlannedFile& file, FileSystem& fs, Trash& trash)
{
    const auto status = fs.StatFile(file.path);
    if (!status)
        return Failed(file, FailureReason::Vanished);
    if (!status->isRegularFile)
        return Failed(file, FailureReason::NotRegularFile);
    if (status->size != file.size || InstantOf(status->modified) != file.modified)
        return Failed(file, FailureReason::Changed);

    // The trash looks once more, right before its rename, against this very status.
    const TrashOutcome outcome = trash.MoveToTrash(file.path, *status);
    if (!outcome.Trashed())
        return Failed(file, ReasonFor(outcome.result));
    return DeletionLine{file.path, DeletionStatus::Succeeded, FailureReason::None, outcome.trashedPath};
}

}  // namespace

DeletionPlan PlanDeletion(const ResultRowList& rows)
{
    DeletionPlan plan;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSearchResult& row = rows[i];
        if (row.Kind != 1)
            continue;
        ++plan.found;
        if (row.Marked)
            plan.files.push_back(PlannedFile{i, row.FullPath, row.FileSize, row.Modified, row.Stamp});
    }
    return plan;
}

const char* DeletionLine::StatusText() const
{
    return status == DeletionStatus::Succeeded ? "Succeeded" : "Failed";
}

void DeletionControl::Reset()
{
    m_stop.store(false, std::memory_order_release);
    Start(0);
}

void DeletionControl::Start(std::int64_t total)
{
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(total, std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    m_current.clear();
}

void DeletionControl::Begin(std::string path)
{
    std::lock_guard lock(m_mutex);
    m_current = std::move(path);
}

void DeletionControl::Finish()
{
    m_done.fetch_add(1, std::memory_order_relaxed);
}

DeletionReport ExecuteDeletion(const DeletionPlan& plan, FileSystem& fs, Trash& trash, DeletionControl& control)
{
    DeletionReport report;
    report.found = plan.found;
    report.selected = static_cast<std::int32_t>(plan.files.size());
    control.Start(static_cast<std::int64_t>(plan.files.size()));

    for (const PlannedFile& file : plan.files) {
        if (control.StopRequested()) {
            report.stopped = true;
            break;
        }
        control.Begin(file.path);
        DeletionLine line = DeleteOne(file, fs, trash);
        if (line.status == DeletionStatus::Succeeded)
            ++report.succeeded;
        else
            ++report.failed;
        report.lines.push_back(std::move(line));
        control.Finish();
    }
    control.Begin({});
    return report;
}

ReportTexts ReportTextsAfterDeletion(const DeletionReport& report)
{
    ReportTexts texts;
    texts.status1 = std::to_string(report.found) + " files have been found. " + std::to_string(report.selected) +
                    " files were selected for deletion.";
    texts.status2 = std::to_string(report.succeeded) + " files have been deleted successfully.";
    texts.status3 = "Fail to delete " + std::to_string(report.failed) + " files.";
    texts.status3Colour = report.failed > 0 ? ReportRed : ReportBlack;
    return texts;
}

ReportTexts ReportTextsAfterReset()
{
    return ReportTexts{"0 files have been scanned. 0 files were selected for deletion.",
                       "0 files have been deleted successfully", "Fail to delete 0 files", ReportBlack};
}

}  // namespace twinsift
