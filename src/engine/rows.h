#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace twinsift {

// The keys by which the files inside every group can be ordered. Path is the window's "Name and
// Path" column, which orders by the folder alone (its ends trimmed); WholePath, which no column
// offers, orders by folder and name together, byte by byte.
enum class SortKey : std::uint8_t { Path = 1, Size = 2, Modified = 3, Created = 4, WholePath = 5 };
inline constexpr std::uint8_t kLastSortKey = static_cast<std::uint8_t>(SortKey::WholePath);

// The ordering the duplicate list shows: a key and a direction. A reset gives newest first.
struct SortOrder {
    std::uint8_t SortColumn = static_cast<std::uint8_t>(SortKey::Modified);
    bool SortDescending = true;
    bool operator==(const SortOrder&) const = default;
};

// The columns of the duplicate list, by index.
enum class DuplicateColumn : int { NameAndPath = 0, FileSize = 1, Modified = 2, Created = 3, Group = 4 };

// Orders the Items of every group in place. Groups never move, and the group's own header
// fields keep naming the file that started it.
//
// The order is exactly that of a selection pass that swaps each strictly better key into place
// as it meets it, so files with equal keys end in a well-defined, if unstable, order: keys B, B'
// and A (B equal to B') ordered ascending end as A, B', B. Callers and stored expectations rely
// on that order, so it is reproduced exactly, in O(n log n) for a group of n files.
void SortGroupFiles(ScanGroupList& groups, std::uint8_t sortColumn, bool sortDescending);
// The same for one group.
void SortGroupFiles(TSearchStatBye& group, std::uint8_t sortColumn, bool sortDescending);

// The order SortGroupFiles would leave a group's files in, as indexes into its Items, which stay
// as they are.
void GroupFileOrder(const TSearchStatBye& group, const SortOrder& order, std::vector<std::uint32_t>& files);

// Writes the header row and the file rows of one group of two or more files from `at` on, the
// files in the order given, every field as BuildResultRows sets it; returns the row after them.
TSearchResult* WriteGroupRows(const TSearchStatBye& group, const std::vector<std::uint32_t>& files, std::int32_t id,
                              TSearchResult* at);

// The rows of the duplicate list and the figures of its summary line.
struct ResultRowsBuild {
    ResultRowList rows;
    std::int32_t groups = 0;
    std::int32_t files = 0;
    std::string summary;
};

// Orders the groups' files, then flattens every group of two or more files into a header row
// followed by its file rows. Every row comes back unmarked, and refers to `groups`, which stay
// as they are while the rows are read. The rows of the previous build may be handed in as
// `reuse`: their storage is used again, their contents are not.
ResultRowsBuild BuildResultRows(ScanGroupList& groups, const SortOrder& order, ResultRowList reuse = {});

// The figures of the summary line, counted as the rows are made.
struct RowCounts {
    std::int32_t groups = 0;
    std::int32_t files = 0;
};

// The same rows for a list of groups that grows as a scan hands them over: orders the files of
// groups[from] onwards and appends their rows, numbering the groups on from `counts`.
void AppendResultRows(ScanGroupList& groups, std::size_t from, const SortOrder& order, ResultRowList& rows,
                      RowCounts& counts);

// "%d duplicate groups found where %d files are contained within.", "1 duplicate group" when
// there is one.
std::string SummaryLine(std::int32_t groups, std::int32_t files);

// What a scan could not read, as the window and twinsift-cli both say it: "3 folders and 12
// files could not be read", or of one kind alone. Empty when everything was read.
std::string UnreadableLine(std::int64_t folders, std::int64_t files);

// What a click on a column header of the duplicate list makes of the current ordering: a new
// column orders ascending, a further click on it reverses the direction, and "Group" reverses
// the direction of the current key.
SortOrder DuplicatesListViewColumnClick(const SortOrder& current, int column);

}  // namespace twinsift
