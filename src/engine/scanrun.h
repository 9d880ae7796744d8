#pragma once

#include "criteria.h"
#include "filesystem.h"
#include "records.h"
#include "matcher.h"
#include "scanstate.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace twinsift {

// One node of the drive and folder tree as the scan sees it: its depth (0 the root "My
// Computer", 1 a drive, 2 and more folders), its state picture (2 ticked) and its data.
struct TreeNodeState {
    int level = 0;
    int stateIndex = 1;
    TDirectoryInfo info;
};

inline constexpr int kStateTicked = 2;

// The folders a scan walks, in tree order: every ticked drive or folder but the system folder
// (compared in ASCII lower case). One below another in the list is still walked in its own turn
// when the other's walk did not reach it (a drive mounted inside another, a folder below the
// system folder); the scanner passes over a folder it has walked already. `nodes` is the tree
// in pre-order.
std::vector<std::string> TickedFolders(const std::vector<TreeNodeState>& nodes, std::string_view windowsDir);

// What a scan tells at its end: the folders it walked, as given and as found (Scanner::Roots).
using ScanEnded = std::function<void(std::vector<ScanRoot> roots)>;

// Walks the ticked folders in turn and hands the groups of two or more files found to `take`,
// one at a time as they are made, then calls `ended`. The caller sets the state to Running before
// the scan starts, so that a Stop pressed at once is not lost; the scan turns Running into
// Finished at its end (before `ended`) and leaves Stopped as it is. The scan's own records are
// freed after `ended` returns, so the groups can be shown meanwhile.
void ScanTickedFolders(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                       const std::vector<TreeNodeState>& nodes, const GroupSink& take, const ScanEnded& ended);

// The same, but the groups go to `take` while the walk goes on, as they are decided (see
// ContentMatcher::HandOverWhileScanning), so that a stop has little left to hand over.
void ScanTickedFoldersHandingOver(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                                  const std::vector<TreeNodeState>& nodes, const HandOverSink& take,
                                  const ScanEnded& ended, DigestCache* cache = nullptr);

// The same, returning the groups.
ScanGroupList ScanTickedFolders(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                                const std::vector<TreeNodeState>& nodes);

// The elapsed time of a scan as the Scanning page shows it, "hh:mm:ss" of the time of day of
// the difference, so 25 hours read 01:00:00. Times are TDateTime values (days).
std::string ElapsedTimeText(TDateTime start, TDateTime now);

}  // namespace twinsift
