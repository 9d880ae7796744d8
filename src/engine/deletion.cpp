#include "deletion.h"

#include "trash.h"

#include <string>

namespace twinsift {
namespace {

// Without a default case, a result that matches no label leaves the switch just as NotMoved does,
// so it is reported as the general failure and never as None.
DeletionReason ReasonFor(TrashResult result)
{
    switch (result) {
    case TrashResult::Trashed:
        return DeletionReason::None;
    case TrashResult::ReplacementTrashed:
        return DeletionReason::ReplacedJustBefore;
    case TrashResult::Vanished:
        return DeletionReason::Vanished;
    case TrashResult::Changed:
        return DeletionReason::Changed;
    case TrashResult::LinkInPath:
        return DeletionReason::LinkInPath;
    case TrashResult::ReadOnlyDrive:
        return DeletionReason::ReadOnlyDrive;
    case TrashResult::TrashDriveFull:
        return DeletionReason::TrashDriveFull;
    case TrashResult::NoTrash:
        return DeletionReason::NoTrash;
    case TrashResult::NoPermission:
        return DeletionReason::NoPermission;
    case TrashResult::NoTrashPermission:
        return DeletionReason::NoTrashPermission;
    case TrashResult::NameTooLong:
        return DeletionReason::NameTooLong;
    case TrashResult::NotMoved:
        break;
    }
    return DeletionReason::NotMoved;
}

// The trash itself looks at the file right before its rename, against what the scan saw, and at
// what went to the trash right after: the file is reported deleted only when it lies there.
DeletionLine DeleteOne(const PlannedFile& file, const DeletionPlan& plan, Trash& trash)
{
    // A negative root means that no given folder holds the path, and the trash then gets a null
    // pointer. Other values index this same plan's roots, so a PlannedFile must not be paired with
    // another plan.
    const ScanRoot* given = file.root >= 0 ? &plan.roots[static_cast<std::size_t>(file.root)] : nullptr;
    const TrashOutcome outcome = trash.MoveToTrash(file.path, file.stamp, given);
    const DeletionStatus status = outcome.Trashed() ? DeletionStatus::Succeeded : DeletionStatus::Failed;
    // The trashed path is passed on for failures too, because Explanation names it when another
    // file was moved instead.
    return DeletionLine{file.path, status, ReasonFor(outcome.result), outcome.trashedPath};
}

// The deepest of the roots that holds `path`, or -1.
std::int32_t RootOf(const std::string& path, const std::vector<ScanRoot>& roots)
{
    std::int32_t found = -1;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::string& root = roots[i].path;
        // The closing slash keeps "/a/" from claiming "/ab/x", and a root without one never
        // matches. The longest match wins: for "/home/docs/a.txt", "/home/" (6 characters) gives
        // way to "/home/docs/" (11). Of equal roots the first stays.
        if (!root.empty() && root.back() == '/' && path.size() > root.size() && path.starts_with(root) &&
            (found < 0 || root.size() > roots[static_cast<std::size_t>(found)].path.size()))
            found = static_cast<std::int32_t>(i);
    }
    return found;
}

}  // namespace

DeletionPlan PlanDeletion(const ResultRowList& rows, const std::vector<ScanRoot>& roots)
{
    DeletionPlan plan;
    plan.roots = roots;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSearchResult& row = rows[i];
        if (row.Kind != 1)
            continue;
        ++plan.found;
        if (row.Marked) {
            std::string path = row.Path();
            const std::int32_t root = RootOf(path, roots);
            plan.files.push_back(PlannedFile{i, std::move(path), row.File()->Stamp, root});
        }
    }
    return plan;
}

const char* DeletionLine::StatusText() const
{
    return status == DeletionStatus::Succeeded ? "Succeeded" : "Failed";
}

std::string DeletionLine::Explanation() const
{
    switch (reason) {
    case DeletionReason::None:
        // Only here does the status decide the text: a line with no reason that did not succeed
        // gets an empty explanation.
        break;
    case DeletionReason::Vanished:
        return "The file is no longer there.";
    case DeletionReason::Changed:
        return "The file has changed since the scan, so it was left where it is.";
    case DeletionReason::LinkInPath:
        return "A link now stands in the file's path, so it was left where it is.";
    case DeletionReason::ReadOnlyDrive:
        return "The drive is read-only.";
    case DeletionReason::TrashDriveFull:
        return "The drive that holds the trash is full.";
    case DeletionReason::NoTrash:
        return "No trash can be made on this drive.";
    case DeletionReason::NoPermission:
        return "No permission to move the file to the trash.";
    case DeletionReason::NoTrashPermission:
        return "No permission to write to the trash.";
    case DeletionReason::NameTooLong:
        return "The name is too long for this drive.";
    case DeletionReason::NotMoved:
        return "The file could not be moved to the trash.";
    case DeletionReason::ReplacedJustBefore:
        return "Another file took its name in the instant of the move and went to the trash in its place (" +
               trashedPath + "); the file itself was not moved.";
    }
    return status == DeletionStatus::Succeeded ? "Moved to the trash: " + trashedPath : std::string();
}

void DeletionControl::Reset()
{
    m_stop.store(false, std::memory_order_release);
    Start(0);
}

// Leaves the stop flag alone, so a stop requested after Reset but before the run begins still
// takes effect.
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

DeletionReport ExecuteDeletion(const DeletionPlan& plan, Trash& trash, DeletionControl& control)
{
    DeletionReport report;
    report.found = plan.found;
    report.selected = static_cast<std::int32_t>(plan.files.size());
    control.Start(static_cast<std::int64_t>(plan.files.size()));

    for (const PlannedFile& file : plan.files) {
        // Looked at only before a file, so a request that arrives during the last one leaves
        // `stopped` false: every planned file was attempted.
        if (control.StopRequested()) {
            report.stopped = true;
            break;
        }
        control.Begin(file.path);
        DeletionLine line = DeleteOne(file, plan, trash);
        // The status is read before the line is moved into the report.
        if (line.status == DeletionStatus::Succeeded)
            ++report.succeeded;
        else
            ++report.failed;
        report.lines.push_back(std::move(line));
        // Failed files count as handled too, so progress reaches the total unless the run is
        // stopped.
        control.Finish();
    }
    // Clears the current path after a stop as well as after a full run.
    control.Begin({});
    return report;
}

ReportTexts ReportTextsAfterDeletion(const DeletionReport& report)
{
    ReportTexts texts;
    // After a stop the numbers need not add up: with 10 selected and 4 attempted, 3 may have
    // succeeded and 1 failed.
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
