#pragma once

#include "matcher.h"
#include "matchrecords.h"
#include "scanstate.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace twinsift::matching {

// What the window sees of the decisions: the counters move with every file that joins a group,
// so they always tell exactly the groups decided so far. When the groups are handed over while
// the scan runs, it also notes which groups changed since the last hand-over.
class GroupPublication {
public:
    explicit GroupPublication(ScanControl& control) : m_control(control) {}

    // From now on, the groups of two or more files are handed over as they change (see
    // TakeChanges).
    void KeepChanges() { m_keepChanges = true; }

    // A file joined group `index`, which now holds g.count files. Under the matcher's lock.
    void Joined(std::int32_t index, const MatchGroup& g);
    // `file` is about to leave group `index`, which holds g.count files until it has. Under the
    // matcher's lock.
    void Dropped(std::int32_t index, const MatchGroup& g, const MatchFile& file);
    // A file turned out unreadable, so it equals no other: the user is told how many did, and
    // which where the front asks for it.
    void Unreadable(const MatchFile& file)
    {
        if (!m_control.KeepsUnreadablePlaces()) {
            m_control.AddUnreadableFile();
            return;
        }
        m_control.AddUnreadable(UnreadablePlace{file.folder->Path() + file.name, false,
                                                file.openError.load(std::memory_order_relaxed)});
    }

    // The groups that changed since the last call, as found in `groups`: for each, the files
    // that joined since it was last handed over. Under the matcher's lock; the files' own fields
    // never change, so the hand-over can be built from them once the lock is let go.
    struct Change {
        std::int32_t id = -1;      // the group's number among those handed over before; -1: new
        std::uint64_t order = 0;   // the group's first file's place in the walk
        const MatchFile* from = nullptr;  // the first file not handed over yet
        std::int32_t files = 0;    // how many files, chained from `from`
        std::int32_t count = 0;    // the group's files in all
    };
    // And the files handed over before that left their groups since: group numbers and files'
    // identities, each group's place as it stands now.
    struct Changes {
        std::vector<Change> changed;
        std::vector<DroppedFile> dropped;
    };
    Changes TakeChanges(std::deque<MatchGroup>& groups);

private:
    struct Handed {
        std::int32_t id = -1;
        std::int32_t files = 0;
        const MatchFile* last = nullptr;
        bool changed = false;
    };

    ScanControl& m_control;
    bool m_keepChanges = false;
    std::vector<std::int32_t> m_changed;  // group indexes, each once
    struct Left {
        std::int32_t index = 0;
        DroppedFile file;
    };
    std::vector<Left> m_left;  // handed over, then left their groups
    std::unordered_map<std::int32_t, Handed> m_handed;
    std::int32_t m_nextId = 0;
};

// Builds the file records of the groups from the matcher's records; a folder's path is built
// from its parents once, and shared by all of its files that are grouped.
class GroupRecords {
public:
    TScanResultBye FileOf(const MatchFile& f);
    // A group of these files, in the order found: the first started it.
    static TSearchStatBye GroupOf(std::vector<TScanResultBye> items, std::int32_t count);
    // The changes taken from GroupPublication, as handed over.
    GroupHandOver HandOver(GroupPublication::Changes changes);

private:
    const FolderPath& PathOf(const WalkedFolder* folder);

    std::unordered_map<const WalkedFolder*, FolderPath> m_paths;
};

// Hands over the groups one at a time, in the order their first files were offered, members in
// offer order. Consumes the file records as it goes; called once every decision is made (or the
// scan was stopped: the undecided files are in no group, so the groups are those of the decided
// files alone).
void BuildGroups(std::deque<MatchGroup>& groups, std::deque<MatchFile>& files, GroupSelection selection,
                 const GroupSink& take);

}  // namespace twinsift::matching
