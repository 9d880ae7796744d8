#pragma once

// Runs a whole scan in one call and turns its groups into plain path lists for comparisons.

#include "liverows.h"
#include "scanner.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace twinsift::testing {

struct ScanOutcome {
    ScanGroupList groups;
    std::int64_t duplicateGroups = 0;  // the counters as the window would last have read them
    std::int64_t filesInDuplicateGroups = 0;
    std::int64_t unreadableFolders = 0;
    std::int64_t unreadableFiles = 0;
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
    out.unreadableFolders = control.UnreadableFolders();
    out.unreadableFiles = control.UnreadableFiles();
    out.lastMessage = control.Message();
    return out;
}

// A scan whose groups are handed over while it runs, as the window takes them.
struct HandedOverScan {
    ScanGroupList groups;  // gathered from the hand-overs alone, in walk order, files as found
    ScanGroupList liveGroups;  // LiveResultRows's, once finished
    ResultRowList liveRows;
    RowCounts liveCounts;
    std::int64_t duplicateGroups = 0;
    std::int64_t filesInDuplicateGroups = 0;
    int handOvers = 0;
    int joinedLater = 0;  // files that joined groups handed over before
};

// Hands over at every chance, so that groups grow across hand-overs. `watch` sees each hand-over
// once it is taken.
inline HandedOverScan RunScanHandingOver(FileSystem& fs, const ScanCriteria& criteria,
                                         const std::vector<std::string>& folders, const SortOrder& order,
                                         ScanControl* externalControl = nullptr,
                                         const std::function<void(const HandedOverScan&)>& watch = {})
{
    ScanControl ownControl;
    ScanControl& control = externalControl ? *externalControl : ownControl;
    if (!externalControl)
        control.SetState(ScanState::Running);
    HandedOverScan out;
    std::vector<std::uint64_t> orderOf;
    LiveResultRows live;
    live.Start(order);
    Scanner scanner(fs, criteria, control);
    scanner.HandOverWhileScanning(
        [&](GroupHandOver handOver) {
            ++out.handOvers;
            for (const StartedGroup& started : handOver.started) {
                out.groups.push_back(started.group);
                orderOf.push_back(started.order);
            }
            out.joinedLater += static_cast<int>(handOver.joined.size());
            for (const JoinedFile& joined : handOver.joined) {
                auto& g = out.groups.at(static_cast<std::size_t>(joined.group));
                g.Items.push_back(joined.file);
                ++g.Count;
            }
            for (const DroppedFile& dropped : handOver.dropped) {
                auto& g = out.groups.at(static_cast<std::size_t>(dropped.group));
                std::erase_if(g.Items, [&](const TScanResultBye& item) {
                    return item.Stamp.device == dropped.device && item.Stamp.inode == dropped.inode;
                });
                g.Count = static_cast<std::int32_t>(g.Items.size());
                orderOf.at(static_cast<std::size_t>(dropped.group)) = dropped.order;
            }
            live.Take(handOver, out.liveRows);
            if (watch)
                watch(out);
        },
        std::chrono::milliseconds(0));
    for (const auto& folder : folders)
        scanner.ScanFolder(folder);
    scanner.FinishHandingOver();
    out.liveCounts = live.Finish(out.liveRows);
    live.ArrangeGroups(out.liveGroups, out.liveRows);
    std::vector<std::size_t> byOrder(out.groups.size());
    for (std::size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::sort(byOrder.begin(), byOrder.end(), [&](std::size_t a, std::size_t b) { return orderOf[a] < orderOf[b]; });
    ScanGroupList inOrder;
    for (const std::size_t i : byOrder)
        inOrder.push_back(std::move(out.groups[i]));
    out.groups = std::move(inOrder);
    out.duplicateGroups = control.DuplicateGroups();
    out.filesInDuplicateGroups = control.FilesInDuplicateGroups();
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
            paths.push_back(item.Path());
        out.push_back(std::move(paths));
    }
    return out;
}

using PathGroups = std::vector<std::vector<std::string>>;

}  // namespace twinsift::testing
