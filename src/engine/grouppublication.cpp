#include "grouppublication.h"

#include "datetime.h"

#include <algorithm>

namespace twinsift::matching {

void GroupPublication::Joined(std::int32_t index, const MatchGroup& g)
{
    if (g.count == 2) {
        m_control.AddDuplicateGroup();
        m_control.AddFilesInDuplicateGroups(2);
    } else {
        m_control.AddFilesInDuplicateGroups(1);
    }
    if (!m_keepChanges)
        return;
    Handed& handed = m_handed[index];
    if (!handed.changed) {
        handed.changed = true;
        m_changed.push_back(index);
    }
}

void GroupPublication::Dropped(std::int32_t index, const MatchGroup& g, const MatchFile& file)
{
    if (g.count == 2) {
        m_control.RemoveDuplicateGroup();
        m_control.AddFilesInDuplicateGroups(-2);
    } else {
        m_control.AddFilesInDuplicateGroups(-1);
    }
    if (!m_keepChanges)
        return;
    const auto it = m_handed.find(index);
    if (it == m_handed.end() || !it->second.last)
        return;  // none of its files went over yet
    // The files handed over are the group's first ones, up to `last`.
    Handed& handed = it->second;
    const MatchFile* before = nullptr;
    const MatchFile* f = g.first;
    for (; f && f != &file && f != handed.last; f = f->nextInGroup)
        before = f;
    if (f != &file)
        return;  // it joined after the last hand-over: it simply never goes over
    --handed.files;
    if (handed.last == &file)
        handed.last = before;
    m_left.push_back(Left{index, DroppedFile{handed.id, 0, file.folder->device, file.inode}});
}

GroupPublication::Changes GroupPublication::TakeChanges(std::deque<MatchGroup>& groups)
{
    Changes taken;
    std::vector<Change>& changes = taken.changed;
    changes.reserve(m_changed.size());
    for (const std::int32_t index : m_changed) {
        const MatchGroup& g = groups[static_cast<std::size_t>(index)];
        Handed& handed = m_handed[index];
        if (handed.id < 0 && g.count < 2) {
            handed.changed = false;  // back to one file before it ever went over
            continue;
        }
        Change change;
        change.id = handed.id;
        change.order = g.first->seq;
        change.from = handed.last ? handed.last->nextInGroup : g.first;
        change.files = g.count - handed.files;
        change.count = g.count;
        changes.push_back(change);
        if (handed.id < 0)
            handed.id = m_nextId++;
        handed.files = g.count;
        handed.last = g.last;
        handed.changed = false;
    }
    m_changed.clear();
    for (Left& left : m_left) {
        left.file.order = groups[static_cast<std::size_t>(left.index)].first->seq;
        taken.dropped.push_back(left.file);
    }
    m_left.clear();
    return taken;
}

const FolderPath& GroupRecords::PathOf(const WalkedFolder* folder)
{
    auto [it, added] = m_paths.try_emplace(folder);
    if (added)
        it->second = FolderPath(folder->Path());
    return it->second;
}

TScanResultBye GroupRecords::FileOf(const MatchFile& f)
{
    return TScanResultBye{
        f.name, PathOf(f.folder), InstantOf(f.Modified()), InstantOf(f.Created()),
        FileStamp{f.folder->device, f.inode, f.size, PackedNanoseconds(f.Modified()), f.changed}};
}

TSearchStatBye GroupRecords::GroupOf(std::vector<TScanResultBye> items, std::int32_t count)
{
    TSearchStatBye group;
    group.Count = count;
    group.Items = std::move(items);
    return group;
}

GroupHandOver GroupRecords::HandOver(GroupPublication::Changes changes)
{
    GroupHandOver handOver;
    handOver.dropped = std::move(changes.dropped);
    for (const GroupPublication::Change& change : changes.changed) {
        // Exactly `files` files are followed: the last one's link may be changing meanwhile.
        std::vector<TScanResultBye> items;
        items.reserve(static_cast<std::size_t>(change.files));
        const MatchFile* f = change.from;
        for (std::int32_t i = 0; i < change.files; ++i) {
            if (i > 0)
                f = f->nextInGroup;
            items.push_back(FileOf(*f));
        }
        if (change.id < 0) {
            handOver.started.push_back(StartedGroup{change.order, GroupOf(std::move(items), change.count)});
        } else {
            for (TScanResultBye& item : items)
                handOver.joined.push_back(JoinedFile{change.id, std::move(item)});
        }
    }
    return handOver;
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
    GroupRecords records;
    for (const MatchGroup* g : order) {
        // A file is never offered before its group's first: the files before this group's first
        // are done with. Letting them go keeps the records and the groups built from them from
        // peaking together.
        while (!files.empty() && files.front().seq < g->first->seq)
            files.pop_front();
        std::vector<TScanResultBye> items;
        items.reserve(static_cast<std::size_t>(g->count));
        for (const MatchFile* f = g->first; f; f = f->nextInGroup)
            items.push_back(records.FileOf(*f));
        take(GroupRecords::GroupOf(std::move(items), g->count));
    }
}

}  // namespace twinsift::matching
