#pragma once

#include "filestamp.h"
#include "records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace twinsift {

// Kept to forward declarations: window headers that the meta-object compiler reads include this.
class Trash;

// Deleting the marked files is planned first and carried out after:
//
//   ResultRows --PlanDeletion--> DeletionPlan --ExecuteDeletion--> DeletionReport --ReportTexts
//
// The plan copies what it needs from the rows, so the rows may be shown (never changed) while
// the execution runs on another thread. Files only ever go to the trash.

// One file to delete, as the scan recorded it.
struct PlannedFile {
    std::size_t row = 0;  // its index in the rows the plan was made from
    std::string path;
    FileStamp stamp;
    std::int32_t root = -1;  // the folder given to the scan that the file was found below, in roots
};

struct DeletionPlan {
    std::vector<PlannedFile> files;  // the marked file rows, in row order
    std::vector<ScanRoot> roots;     // the folders the scan was given
    std::int32_t found = 0;          // file rows seen, marked or not
};

// The marked file rows. Header rows are never files, whatever their mark. Each file is reached
// later through the deepest of `roots` (the folders given to the scan that found the rows) that
// holds its path: the one the walk came down from.
DeletionPlan PlanDeletion(const ResultRowList& rows, const std::vector<ScanRoot>& roots = {});

// Succeeded only when the file the scan saw is in the trash.
enum class DeletionStatus { Succeeded, Failed };

// Why a file failed.
enum class DeletionReason {
    None,
    Vanished,
    Changed,
    LinkInPath,
    ReadOnlyDrive,
    TrashDriveFull,
    NoTrash,
    NoPermission,
    NoTrashPermission,
    NameTooLong,
    NotMoved,
    ReplacedJustBefore,  // a stranger that took its name went to the trash in its place
};

struct DeletionLine {
    std::string file;  // the "File" column: the path as the rows have it
    DeletionStatus status = DeletionStatus::Failed;
    DeletionReason reason = DeletionReason::None;
    std::string trashedPath;  // what now lies in the trash in its stead, when anything does

    // "Succeeded" or "Failed", the "Status" column.
    const char* StatusText() const;
    // The status in plain words, for the status cell's tooltip: why a file failed, or where it
    // lies in the trash.
    std::string Explanation() const;
};

struct DeletionReport {
    std::vector<DeletionLine> lines;  // one per file attempted, in plan order
    std::int32_t found = 0;
    std::int32_t selected = 0;
    std::int32_t succeeded = 0;
    std::int32_t failed = 0;
    bool stopped = false;  // stopped on request before every planned file was attempted
};

// What the running deletion shares with the window: the stop request and the progress. Any
// thread may read it while the deletion's own thread writes it.
class DeletionControl {
public:
    // Ready for a new run: no stop request, no progress.
    void Reset();

    // Asks the deletion to stop after the file in hand.
    void RequestStop() { m_stop.store(true, std::memory_order_release); }
    bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // Files of the plan handled so far, and in all.
    std::int64_t Done() const { return m_done.load(std::memory_order_relaxed); }
    std::int64_t Total() const { return m_total.load(std::memory_order_relaxed); }
    // The file in hand; empty before the first and after the last.
    std::string Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_current;
    }

    void Start(std::int64_t total);
    void Begin(std::string path);
    void Finish();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    mutable std::mutex m_mutex;
    std::string m_current;
};

// Moves the planned files to the trash one by one. The trash acts on a file only when it is still
// the file the scan saw (its stamp); a file that is not, or that the trash refuses, is left where
// it is and reported "Failed". The report says where each file really is. Between files it
// honours a stop request.
DeletionReport ExecuteDeletion(const DeletionPlan& plan, Trash& trash, DeletionControl& control);

// A colour as RGB.
struct ReportColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const ReportColour&) const = default;
};

inline constexpr ReportColour ReportBlack{0, 0, 0};
inline constexpr ReportColour ReportRed{255, 0, 0};

// The three lines under "Results" on the Report page, and the colour of the third.
struct ReportTexts {
    std::string status1;
    std::string status2;
    std::string status3;
    ReportColour status3Colour = ReportBlack;
};

ReportTexts ReportTextsAfterDeletion(const DeletionReport& report);

// The lines of a Report page with no deletion behind it.
ReportTexts ReportTextsAfterReset();

}  // namespace twinsift
