#include "grouppublication.h"

#include "datetime.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace twinsift::matching {

void GroupPublication::Joined(std::int32_t count)
{
    if (count == 2) {
        m_control.AddDuplicateGroup();
        m_control.AddFilesInDuplicateGroups(2);
    } else {
        m_control.AddFilesInDuplicateGroups(1);
    }
}

void BuildGroups(std::deque<MatchGroup>& groups, std::deque<MatchFile>& files, GroupSelection selection,
                 const GroupSink& take)
{
    // Groups are started in the order of decisions, which differs from the offer order across
    // sizes.
    std::vector<const MatchGroup*> order;
    order.reserve(groups.size());
    for (const MatchGroup& g : groups)
        if (selection == GroupSelection::All || g.count >= 2)
            order.push_back(&g);
    std::sort(order.begin(), order.end(),
              [](const MatchGroup* a, const MatchGroup* b) { return a->first->seq < b->first->seq; });
    // A folder's path is built from its parents once, however many of its files are grouped.
    std::unordered_map<const WalkedFolder*, std::string> paths;
    auto pathOf = [&](const WalkedFolder* folder) -> const std::string& {
        auto [it, added] = paths.try_emplace(folder);
        if (added)
            it->second = folder->Path();
        return it->second;
    };
    for (const MatchGroup* g : order) {
        // A file is never offered before its group's first: the files before this group's first
        // are done with. Letting them go keeps the records and the groups built from them from
        // peaking together.
        while (!files.empty() && files.front().seq < g->first->seq)
            files.pop_front();
        TSearchStatBye group;
        group.Items.reserve(static_cast<std::size_t>(g->count));
        for (const MatchFile* f = g->first; f; f = f->nextInGroup)
            group.Items.push_back(TScanResultBye{
                f->name, pathOf(f->folder), f->size, InstantOf(f->Modified()), InstantOf(f->Created()),
                FileStamp{f->folder->device, f->inode, f->size, PackedNanoseconds(f->Modified()), f->changed}});
        const TScanResultBye& first = group.Items.front();
        group.FileName = first.FileName;
        group.FilePath = first.FilePath;
        group.FileSize = first.FileSize;
        group.Modified = first.Modified;
        group.Count = g->count;
        take(std::move(group));
    }
}

}  // namespace twinsift::matching
