#pragma once

#include "matcher.h"
#include "matchrecords.h"
#include "scanstate.h"

#include <deque>

namespace twinsift::matching {

// What the window sees of the decisions: the counters move with every file that joins a group,
// so they always tell exactly the groups decided so far.
class GroupPublication {
public:
    explicit GroupPublication(ScanControl& control) : m_control(control) {}

    // A file joined a group, which now holds `count` files.
    void Joined(std::int32_t count);

private:
    ScanControl& m_control;
};

// Hands over the groups one at a time, in the order their first files were offered, members in
// offer order. Consumes the file records as it goes; called once every decision is made (or the
// scan was stopped: the undecided files are in no group, so the groups are those of the decided
// files alone).
void BuildGroups(std::deque<MatchGroup>& groups, std::deque<MatchFile>& files, GroupSelection selection,
                 const GroupSink& take);

}  // namespace twinsift::matching
