#pragma once

// Runs a whole scan in one call and turns its groups into plain path lists for comparisons.

#include "scanner.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace twinsift::testing {

struct ScanOutcome {
    ScanGroupList groups;
    std::int64_t duplicateGroups = 0;  // the counters as the window would last have read them
    std::int64_t filesInDuplicateGroups = 0;
    std::string lastMessage;
};

inline ScanOutcome RunScan(FileSystem& fs, const ScanCriteria& criteria, const std::vector<std::string>& folders,
                           ScanControl* externalControl = nullptr)
{
    ScanControl ownControl;
    ScanControl& control = externalControl ? *externalControl : ownControl;
    if (!externalControl)
        control.SetState(ScanState::Running);
    Scanner scanner(fs, criteria, control);
    for (const auto& folder : folders)
        scanner.ScanFolder(folder);
    ScanOutcome out;
    out.groups = scanner.Finish();
    out.duplicateGroups = control.DuplicateGroups();
    out.filesInDuplicateGroups = control.FilesInDuplicateGroups();
    out.lastMessage = control.Message();
    return out;
}

// Every group as the full paths of its files, in order; with `duplicatesOnly`, groups of one
// file are left out.
inline std::vector<std::vector<std::string>> PathsOf(const ScanGroupList& groups, bool duplicatesOnly = true)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        if (duplicatesOnly && g.Count < 2)
            continue;
        std::vector<std::string> paths;
        for (const auto& item : g.Items)
            paths.push_back(item.FilePath + item.FileName);
        out.push_back(std::move(paths));
    }
    return out;
}

using PathGroups = std::vector<std::vector<std::string>>;

}  // namespace twinsift::testing
