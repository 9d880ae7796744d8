#include "sizedecisions.h"

#include "datetime.h"
#include "grouppublication.h"
#include "matcher.h"
#include "wholeproof.h"

#include <algorithm>

// Within a size, files are decided strictly in offer order, so that the decided files of a size
// are always a prefix of its files: that is what a stopped scan keeps. A file is hashed only when
// a group of its size exists before it; the keys of later files are read ahead of their turn, so
// that when a file comes up its keys are usually known already. Only the first undecided file of
// a size can need a proof, so a size has at most one under way; sizes never wait for each other.

namespace twinsift::matching {

SizeDecisions::SizeDecisions(const ScanCriteria& criteria, MatchWork& work, GroupPublication& publication)
    : m_criteria(criteria), m_work(work), m_publication(publication)
{
}

void SizeDecisions::Add(OfferedFile& offered)
{
    MatchFile& f = m_files.emplace_back();
    f.seq = m_nextSeq++;
    f.size = offered.size;
    f.folder = offered.folder;
    f.name = m_names.Add(offered.name);
    f.modifiedSeconds = offered.modified.seconds;
    f.modifiedNanoseconds = offered.modified.nanoseconds;
    f.createdSeconds = offered.created.seconds;
    f.createdNanoseconds = offered.created.nanoseconds;
    f.inode = offered.inode;
    f.changed = PackedNanoseconds(offered.changed);
    f.mayStart = offered.mayStart;
    if (!offered.comparable) {
        // An empty file (or folder, or link) is never compared: it may only start a group that
        // nothing will join.
        if (f.mayStart)
            StartGroup(f, nullptr);
        return;
    }
    SizeClass& cls = m_classes[f.size];
    cls.files.push_back(&f);
    ++m_undecided;
    if (cls.groupCount > 0) {
        Request(f, Head);
        for (MatchFile* first : cls.unindexedFirsts)
            Request(*first, Head);
    }
    Advance(cls);
}

// The rules, for each file in turn:
//   - no group of its size yet: the file starts one if it may, else it is dropped;
//   - else it is compared; equal to a group: it joins when the filters pass there, else it is
//     dropped (final); equal to none: it starts a group if it may, else it is dropped.
void SizeDecisions::Advance(SizeClass& cls)
{
    while (cls.cursor < cls.files.size()) {
        MatchFile& f = *cls.files[cls.cursor];
        if (cls.groupCount == 0) {
            if (f.mayStart)
                StartGroup(f, &cls);
        } else {
            bool wait = false;
            const std::int32_t match = MatchExistingGroups(f, cls, wait);
            if (wait)
                return;
            if (match >= 0) {
                MatchGroup& g = GroupAt(match);
                if (!m_criteria.sameDate || InstantOf(f.Modified()) == g.firstModified) {
                    g.last->nextInGroup = &f;
                    g.last = &f;
                    ++g.count;
                    f.group = match;
                    m_publication.Joined(g.count);
                }
            } else if (f.mayStart) {
                StartGroup(f, &cls);
            }
        }
        ++cls.cursor;
        --m_undecided;
    }
}

// The group of equal content, -1 for none; `wait` when a key or the proof is still to come. The
// category and size filters were passed when the file was offered.
std::int32_t SizeDecisions::MatchExistingGroups(MatchFile& f, SizeClass& cls, bool& wait)
{
    for (MatchFile* first : cls.unindexedFirsts) {
        if (!first->Has(Head) && !first->unreadable) {
            Request(*first, Head);
            wait = true;
        }
    }
    if (!f.Has(Head) && !f.unreadable) {
        Request(f, Head);
        wait = true;
    }
    if (wait || f.unreadable)
        return -1;
    const auto it = cls.K().groupsByHead.find(f.Key(Head));
    if (it == cls.K().groupsByHead.end())
        return -1;
    std::vector<std::int32_t>& candidates = m_candidates;
    candidates.clear();
    for (std::int32_t g = it->second; g >= 0; g = GroupAt(g).nextSameHead)
        if (!GroupAt(g).first->unreadable)
            candidates.push_back(g);
    for (Stage s = NextStage(Head, f.size); s != NoStage; s = NextStage(s, f.size)) {
        if (!f.Has(s) && !f.unreadable) {
            Request(f, s);
            wait = true;
        }
        for (std::int32_t g : candidates) {
            MatchFile& first = *GroupAt(g).first;
            if (!first.Has(s) && !first.unreadable) {
                Request(first, s);
                wait = true;
            }
        }
        if (wait || f.unreadable)
            return -1;
        std::erase_if(candidates, [&](std::int32_t g) {
            const MatchFile& first = *GroupAt(g).first;
            return first.unreadable || first.Key(s) != f.Key(s);
        });
    }
    if (candidates.empty())
        return -1;
    if (!NeedsProof(f.size))
        return *std::min_element(candidates.begin(), candidates.end());  // the head was the whole content
    return Proven(f, cls, wait);
}

// Equal keys only make a candidate: the whole contents decide.
std::int32_t SizeDecisions::Proven(MatchFile& f, SizeClass& cls, bool& wait)
{
    Proof& proof = cls.K().proof;
    if (proof.file == &f && proof.done)
        return proof.equalGroup;
    wait = true;
    if (proof.file == &f)
        return -1;  // under way
    proof = Proof{&f, m_candidates, false, -1};
    std::sort(proof.groups.begin(), proof.groups.end());
    std::vector<MatchFile*> firsts;
    firsts.reserve(proof.groups.size());
    for (std::int32_t g : proof.groups)
        firsts.push_back(GroupAt(g).first);
    m_work.RequestProof(f, std::move(firsts));
    return -1;
}

void SizeDecisions::ProofDone(MatchFile& f, const ProofResult& result)
{
    SizeClass& cls = m_classes.find(f.size)->second;
    Proof& proof = cls.K().proof;
    if (proof.file != &f)
        return;
    for (std::size_t i = 0; i < result.candidateUnreadable.size(); ++i)
        if (result.candidateUnreadable[i])
            GroupAt(proof.groups[i]).first->unreadable = true;
    if (result.fileUnreadable)
        f.unreadable = true;
    proof.done = true;
    proof.equalGroup = result.equal >= 0 ? proof.groups[static_cast<std::size_t>(result.equal)] : -1;
    Advance(cls);
}

void SizeDecisions::StartGroup(MatchFile& f, SizeClass* cls)
{
    const auto index = static_cast<std::int32_t>(m_groups.size());
    MatchGroup& g = m_groups.emplace_back();
    g.first = &f;
    g.last = &f;
    if (m_criteria.sameDate)
        g.firstModified = InstantOf(f.Modified());
    f.group = index;
    if (!cls)
        return;
    ++cls->groupCount;
    if (f.Has(Head))
        IndexByHead(*cls, index);
    else if (!f.unreadable)
        cls->unindexedFirsts.push_back(&f);
}

void SizeDecisions::IndexByHead(SizeClass& cls, std::int32_t index)
{
    MatchGroup& g = GroupAt(index);
    const auto [it, added] = cls.K().groupsByHead.try_emplace(g.first->head, index);
    if (!added) {
        g.nextSameHead = it->second;
        it->second = index;
    }
}

void SizeDecisions::Request(MatchFile& f, Stage s)
{
    if (f.unreadable || (f.requested & Bit(s)))
        return;
    f.requested |= Bit(s);
    m_work.RequestKey(f, s);
}

void SizeDecisions::KeyDone(MatchFile& f, Stage s, bool readable, const ContentDigest& key)
{
    SizeClass& cls = m_classes.find(f.size)->second;
    if (!readable) {
        f.unreadable = true;
    } else {
        f.SetKey(s, key);
        f.done |= Bit(s);
        if (s == Head) {
            const auto it = std::find(cls.unindexedFirsts.begin(), cls.unindexedFirsts.end(), &f);
            if (it != cls.unindexedFirsts.end()) {
                cls.unindexedFirsts.erase(it);
                IndexByHead(cls, f.group);
            }
        }
        if (NextStage(s, f.size) != NoStage)
            Partition(cls, f, s);
    }
    if (f.unreadable && s == Head) {
        const auto it = std::find(cls.unindexedFirsts.begin(), cls.unindexedFirsts.end(), &f);
        if (it != cls.unindexedFirsts.end())
            cls.unindexedFirsts.erase(it);
    }
    Advance(cls);
}

// Reads the tail ahead of a file's turn once another file shares its head: a file before it
// that may start a group is one it may be compared with.
void SizeDecisions::Partition(SizeClass& cls, MatchFile& f, Stage s)
{
    Part& p = cls.K().heads[f.Key(s)];
    const std::uint64_t oldMin = p.eligibleMin;
    const bool wasOpen = oldMin != UINT64_MAX && p.maxSeq > oldMin;
    p.members.push_back(&f);
    p.maxSeq = std::max(p.maxSeq, f.seq);
    if (f.mayStart)
        p.eligibleMin = std::min(p.eligibleMin, f.seq);
    const bool open = p.eligibleMin != UINT64_MAX && p.maxSeq > p.eligibleMin;
    if (!open)
        return;
    const Stage next = NextStage(s, f.size);
    if (wasOpen && p.eligibleMin == oldMin) {
        if (f.seq >= p.eligibleMin)
            Request(f, next);
        return;
    }
    for (MatchFile* m : p.members)
        if (m->seq >= p.eligibleMin)
            Request(*m, next);
}

void SizeDecisions::DropIndexes()
{
    decltype(m_classes)().swap(m_classes);
}

}  // namespace twinsift::matching
