#pragma once

#include "matcher.h"
#include "records.h"
#include "rows.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace twinsift {

// The groups and rows of the duplicate list, built while a scan hands its groups over (see
// ContentMatcher::HandOverWhileScanning), so that its end, or a stop, has little left to do.
//
// The rows always stand in their final order: the groups by their first files' place in the
// walk, each a header row and its files in the list's order. A hand-over's new and changed
// groups get their rows made afresh and merged in, the rows after them moving along in one
// pass. The groups themselves are kept aside, in the order they were handed over, until
// ArrangeGroups moves them into the list of groups.
class LiveResultRows {
public:
    // A scan starts: `rows` is empty, and holds nothing else until Finish. `order` is that of
    // the list.
    void Start(const SortOrder& order);

    // Takes one hand-over into `rows`; the list shows none of the rows until Finish. The rows
    // refer to the groups kept here.
    void Take(GroupHandOver& handOver, ResultRowList& rows);

    // The rows as BuildResultRows makes them from the groups of the scan, handed over at its
    // end; returns the figures of the summary line. The groups are put in order by
    // ArrangeGroups, which the list may leave until its rows are on screen.
    RowCounts Finish(ResultRowList& rows);

    // After Finish: moves the groups into `groups`, which is empty, in the rows' order and their
    // files in the list's order, so they stand exactly as BuildResultRows leaves them, and
    // `rows`, those Finish made, then refer to them there. Does nothing when this is done
    // already.
    void ArrangeGroups(ScanGroupList& groups, ResultRowList& rows);

    // Forgets the scan, whose groups and rows the caller has let go: until the next Start, Take,
    // Finish and ArrangeGroups leave them as they are.
    void Reset();

private:
    struct Block {
        std::uint64_t order = 0;  // the group's first file's place in the walk
        std::uint32_t group = 0;  // in m_groups
        std::uint32_t rows = 0;   // header and files
    };

    void MergeRows(std::vector<std::uint32_t>& changed, ResultRowList& rows);
    void LayOutRows(ResultRowList& rows);

    bool m_taking = false;
    bool m_arranging = false;  // after Finish, until ArrangeGroups
    SortOrder m_order;
    std::deque<TSearchStatBye> m_groups;    // in hand-over order: never moved while they come
    std::vector<Block> m_blocks;            // as the rows stand
    std::vector<std::uint64_t> m_orderOf;   // by group
    std::vector<bool> m_changed;            // by group, during a Take
    std::vector<Block> m_made;              // the changed groups' blocks, in order
    ResultRowList m_madeRows;               // their rows
    std::vector<std::uint32_t> m_files;     // a group's files in the list's order
};

}  // namespace twinsift
