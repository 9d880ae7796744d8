#include "sizedecisions.h"

#include "datetime.h"
#include "grouppublication.h"
#include "keycache.h"
#include "matcher.h"
#include "wholeproof.h"

#include <algorithm>
#include <cstring>

// Within a size, files are decided strictly in offer order, so that the decided files of a size
// are always a prefix of its files: that is what a stopped scan keeps. A file is hashed only when
// a group of its size exists before it; the keys of later files are read ahead of their turn, so
// that when a file comes up its keys are usually known already. Only the first undecided file of
// a size can need a proof, so a size has at most one under way; sizes never wait for each other.

namespace twinsift::matching {
namespace {

// A file whose keys many groups share is proven against them only up to this many; beyond, the
// whole contents' fast hash narrows them down first.
constexpr std::int32_t kMaxProven = 8;

// A proof against one group takes along up to this many of the next files sharing the keys,
// looked for among this many files after the one whose turn it is.
constexpr std::size_t kMaxCompanions = 63;
constexpr std::size_t kCompanionsLookedAt = 256;

// Once this many files of a size share a head, the later files' next key is read along with
// their head: they will need it.
constexpr std::size_t kTogetherFrom = 8;

}  // namespace

SizeDecisions::SizeDecisions(const ScanCriteria& criteria, MatchWork& work, GroupPublication& publication)
    : m_criteria(criteria), m_work(work), m_publication(publication)
{
}

void SizeDecisions::Add(OfferedFile& offered)
{
    AddNow(offered);
    TakeRemembered();
}

void SizeDecisions::KeyDone(MatchFile& f, Stage s, bool readable, const ContentDigest& key)
{
    KeyDoneNow(f, s, readable, key);
    TakeRemembered();
}

void SizeDecisions::ProofDone(MatchFile& f, const ProofResult& result)
{
    KeyCache::Learn(result.wholeKeys);
    ProofDoneNow(f, result);
    TakeRemembered();
}

void SizeDecisions::TakeRemembered()
{
    while (!m_rememberedKeys.empty() || !m_rememberedProofs.empty()) {
        if (!m_rememberedKeys.empty()) {
            const auto [f, s] = m_rememberedKeys.front();
            m_rememberedKeys.pop_front();
            KeyDoneNow(*f, s, true, f->Key(s));
        } else {
            const auto [f, result] = std::move(m_rememberedProofs.front());
            m_rememberedProofs.pop_front();
            ProofDoneNow(*f, result);
        }
    }
}

void SizeDecisions::AddNow(OfferedFile& offered)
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
    f.comparable = offered.comparable;
    if (offered.remembered.has)
        KeyCache::Preload(f, offered.remembered);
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
//   - else it is compared; equal to a group (of its instant, with "Same date"): it joins;
//     equal to none: it starts a group if it may, else it is dropped.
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
                // Only a group of its instant is found with "Same date" (InstantKey).
                MatchGroup& g = GroupAt(match);
                g.last->nextInGroup = &f;
                g.last = &f;
                ++g.count;
                f.group = match;
                m_publication.Joined(match, g);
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
//
// At every stage the groups of the size are found by their first file's key in a hash index, so
// deciding a file costs the same however many groups its size holds. A bucket's groups are asked
// for their next key only once a file needs it, and a file can only be said to match none of a
// bucket once none of its groups still owes that key.
std::int32_t SizeDecisions::MatchExistingGroups(MatchFile& f, SizeClass& cls, bool& wait)
{
    for (MatchFile* first : cls.unindexedFirsts) {
        Request(*first, Head);
        wait = true;
    }
    for (Stage s = Head; s != NoStage; s = NextStage(s, f.size)) {
        if (!f.Has(s) && !f.unreadable) {
            Request(f, s);
            wait = true;
        }
        if (wait || f.unreadable)
            return -1;
        std::int32_t* found = Find(s, f);
        if (!found)
            return -1;
        const Stage next = NextStage(s, f.size);
        Bucket* bucket = Shared(*found);
        const std::int32_t newest = NewestOf(*found);
        if (next == NoStage)  // the head of a small file is its whole content: one group at most
            return NeedsProof(f.size) ? Proven(f, cls, newest, s, wait) : newest;
        if (!bucket) {
            if (next == Whole)
                return Proven(f, cls, newest, s, wait);
            MatchFile& first = *GroupAt(newest).first;
            if (first.unreadable)
                return -1;
            if (!first.Has(next)) {
                Request(first, next);
                Request(f, next);
                wait = true;
            }
            continue;
        }
        if (next == Whole && !bucket->wide) {
            if (bucket->count <= kMaxProven)
                return Proven(f, cls, newest, s, wait);
            Widen(cls, *bucket, f, s);
        }
        if (bucket->pending > 0) {
            AskNext(*bucket, s, next);
            Request(f, next);
            wait = true;
        }
    }
    return -1;
}

// Equal keys only make a candidate: the whole contents decide, against every readable group of
// the bucket.
std::int32_t SizeDecisions::Proven(MatchFile& f, SizeClass& cls, std::int32_t newest, Stage s, bool& wait)
{
    Proof& proof = cls.K().proof;
    if (proof.file == &f && proof.done)
        return proof.equalGroup;
    if (proof.file == &f) {
        wait = true;  // under way
        return -1;
    }
    // Proven along with an earlier file: a content has one group at most, so that is the one.
    if (f.provenGroup >= 0 && !GroupAt(f.provenGroup).first->unreadable)
        return f.provenGroup;
    if (const std::int32_t group = EqualEarlierGroup(cls, f); group >= 0)
        return group;
    std::vector<std::int32_t> groups;
    for (std::int32_t g = newest; g >= 0; g = GroupAt(g).nextInBucket[s])
        if (!GroupAt(g).first->unreadable)
            groups.push_back(g);
    if (groups.empty())
        return -1;
    wait = true;
    std::sort(groups.begin(), groups.end());
    std::vector<MatchFile*> firsts;
    firsts.reserve(groups.size());
    for (std::int32_t g : groups)
        firsts.push_back(GroupAt(g).first);
    // The files after it that share its keys will most likely be proven against the same group:
    // one reading of that group does for a batch of them.
    std::vector<MatchFile*> companions;
    if (firsts.size() == 1) {
        const std::size_t end = std::min(cls.files.size(), cls.cursor + 1 + kCompanionsLookedAt);
        const std::size_t most = std::min(kMaxCompanions, std::max<std::size_t>(m_work.FilesAtOnce(), 2) - 2);
        for (std::size_t i = cls.cursor + 1; i < end && companions.size() < most; ++i) {
            MatchFile* m = cls.files[i];
            if (!m->unreadable && m->provenGroup < 0 && m->Has(s) && SameKey(*m, f, s))
                companions.push_back(m);
        }
    }
    proof = Proof{&f, std::move(groups), companions, false, -1};
    ProofResult remembered;
    if (KeyCache::Prove(f, firsts, proof.companions, remembered))
        m_rememberedProofs.emplace_back(&f, std::move(remembered));
    else
        m_work.RequestProof(f, std::move(firsts), std::move(companions));
    return -1;
}

void SizeDecisions::ProofDoneNow(MatchFile& f, const ProofResult& result)
{
    SizeClass& cls = m_classes.find(f.size)->second;
    Proof& proof = cls.K().proof;
    if (proof.file != &f)
        return;
    // A group whose first could not be read, or changed, under the proof goes on with its next
    // member: a file that matched none of the groups is then proven again, against it.
    bool firstReplaced = false;
    for (std::size_t i = 0; i < result.candidateUnreadable.size(); ++i) {
        if (!result.candidateUnreadable[i])
            continue;
        MatchFile& first = *GroupAt(proof.groups[i]).first;
        firstReplaced = firstReplaced || first.nextInGroup != nullptr;
        MarkUnreadable(cls, first);
    }
    if (result.fileUnreadable)
        MarkUnreadable(cls, f);
    if (firstReplaced && result.equal < 0 && !f.unreadable) {
        proof = Proof{};
        Advance(cls);
        return;
    }
    for (std::size_t i = 0; i < result.companions.size(); ++i) {
        MatchFile& m = *proof.companions[i];
        if (result.companions[i] == ProofResult::Companion::Equal)
            m.provenGroup = proof.groups[0];
        else if (result.companions[i] == ProofResult::Companion::Unreadable)
            MarkUnreadable(cls, m);
    }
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
    f.group = index;
    if (!cls)
        return;
    ++cls->groupCount;
    if (!f.Has(Head) && !f.unreadable)
        cls->unindexedFirsts.push_back(&f);
    for (Stage s = Head; s != NoStage && f.Has(s); s = NextStage(s, f.size))
        Index(index, s);
}

bool SizeDecisions::IsFirst(const MatchFile& f) const
{
    return f.group >= 0 && m_groups[static_cast<std::size_t>(f.group)].first == &f;
}

namespace {

std::uint32_t IndexHash(std::uint64_t size, const ContentDigest& key, std::int64_t instant)
{
    std::uint64_t h;
    std::memcpy(&h, key.bytes.data(), sizeof h);  // a digest is already uniformly spread
    h ^= size * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(instant) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Whether a group's first owes the bucket of stage `s` its next key.
bool OwesNext(const MatchFile& first, Stage s)
{
    const Stage next = NextStage(s, first.size);
    return next != NoStage && !first.Has(next) && !first.unreadable;
}

}  // namespace

SizeDecisions::Bucket* SizeDecisions::Shared(std::int32_t value)
{
    return value < 0 ? &m_buckets[static_cast<std::size_t>(-1 - value)] : nullptr;
}

// What the index holds for f's size and key at stage `s`, or nullptr.
// The newest group of what the index holds: a group alone, or a shared bucket.
std::int32_t SizeDecisions::NewestOf(std::int32_t value)
{
    const Bucket* bucket = Shared(value);
    return bucket ? bucket->newest : value;
}

// With "Same date" a file's last-write instant is part of what it must share with a group, so
// the groups are the classes of content and instant whatever order the files come in: a file
// never meets a group of its content but another instant, and starts its own when it may. The
// instant is 0 for all files otherwise.
std::int64_t SizeDecisions::InstantKey(const MatchFile& f) const
{
    return m_criteria.sameDate ? InstantOf(f.Modified()).ms : 0;
}

bool SizeDecisions::SameKey(const MatchFile& a, const MatchFile& b, Stage s) const
{
    return a.size == b.size && a.Key(s) == b.Key(s) && InstantKey(a) == InstantKey(b);
}

// Whether what the index holds is for f's size and key at stage `s`: its groups' firsts share it.
bool SizeDecisions::HoldsKeyOf(std::int32_t value, const MatchFile& f, Stage s)
{
    return SameKey(*GroupAt(NewestOf(value)).first, f, s);
}

std::int32_t* SizeDecisions::Find(Stage s, const MatchFile& f)
{
    return m_index[s].Find(IndexHash(f.size, f.Key(s), InstantKey(f)),
                           [&](std::int32_t value) { return HoldsKeyOf(value, f, s); });
}

// Enters a group into a stage's index, once its first file's key there is known.
void SizeDecisions::Index(std::int32_t index, Stage s)
{
    MatchGroup& g = GroupAt(index);
    const MatchFile& first = *g.first;
    std::int32_t& value = m_index[s].FindOrAdd(IndexHash(first.size, first.Key(s), InstantKey(first)),
                                               [&](std::int32_t v) { return HoldsKeyOf(v, first, s); });
    if (value == GroupIndex::kEmpty) {
        value = index;
        return;
    }
    if (value >= 0) {  // a second group with the key: the bucket gets a record
        Bucket shared;
        shared.newest = value;
        shared.count = 1;
        shared.pending = OwesNext(*GroupAt(value).first, s) ? 1 : 0;
        m_buckets.push_back(shared);
        value = -static_cast<std::int32_t>(m_buckets.size());
    }
    Bucket& bucket = *Shared(value);
    g.nextInBucket[s] = bucket.newest;
    bucket.newest = index;
    ++bucket.count;
    if (OwesNext(first, s))
        ++bucket.pending;
}

// A group's first file got its key at stage `s`, or turned out unreadable before it: its bucket
// of the stage before no longer waits for it.
void SizeDecisions::Settle(const MatchFile& first, Stage s)
{
    const Stage before = PreviousStage(s, first.size);
    if (before == NoStage || !first.Has(before))
        return;
    if (Bucket* bucket = Shared(*Find(before, first)))
        --bucket->pending;
}

// Asks for the next key of the groups that joined the bucket since it was last asked.
void SizeDecisions::AskNext(Bucket& bucket, Stage s, Stage next)
{
    for (std::int32_t g = bucket.newest; g >= 0 && g != bucket.asked; g = GroupAt(g).nextInBucket[s])
        Request(*GroupAt(g).first, next);
    bucket.asked = bucket.newest;
}

// A file that cannot be read through, or changed since it was listed, equals nothing. As a
// group's first it leaves its group to the next member (ReElect); alone, it no longer holds up
// the bucket waiting for its next key.
void SizeDecisions::MarkUnreadable(SizeClass& cls, MatchFile& f)
{
    if (f.unreadable)
        return;
    m_publication.Unreadable(f);
    if (f.group >= 0 && GroupAt(f.group).count > 1) {
        Leave(cls, f);
        return;
    }
    if (IsFirst(f)) {
        if (!f.Has(Head))
            std::erase(cls.unindexedFirsts, &f);
        Stage missing = Head;
        while (missing != NoStage && f.Has(missing))
            missing = NextStage(missing, f.size);
        if (missing != NoStage)
            Settle(f, missing);
    }
    f.unreadable = true;
}

// A file of a group of two or more leaves it. A member simply goes; a first hands over to the
// group's next member (ReElect).
void SizeDecisions::Leave(SizeClass& cls, MatchFile& f)
{
    MatchGroup& g = GroupAt(f.group);
    if (g.first == &f) {
        ReElect(cls, f);
        return;
    }
    m_publication.Dropped(f.group, g, f);
    MatchFile* before = g.first;
    while (before->nextInGroup != &f)
        before = before->nextInGroup;
    before->nextInGroup = f.nextInGroup;
    if (g.last == &f)
        g.last = before;
    --g.count;
    f.group = -1;
    f.unreadable = true;
}

// The group's next member, proven equal to the first when it joined, becomes the file the others
// are compared with. It takes the first's keys, so the indexes and buckets that hold the group
// stay as they are; where it knows a key the first did not, it settles the bucket that waited
// for it, and where the first owed one it owes it. The group then stands where its new first
// stands in the walk's order. Should the new first turn out to differ from the keys it took, it
// changed too and leaves in turn.
void SizeDecisions::ReElect(SizeClass& cls, MatchFile& old)
{
    MatchGroup& g = GroupAt(old.group);
    const std::int32_t index = old.group;
    MatchFile& next = *old.nextInGroup;
    m_publication.Dropped(index, g, old);
    bool differs = false;
    Stage s = Head;
    for (; s != NoStage && old.Has(s); s = NextStage(s, old.size)) {
        differs = differs || (next.Has(s) && next.Key(s) != old.Key(s));
        next.SetKey(s, old.Key(s));
        next.done |= Bit(s);
    }
    g.first = &next;
    --g.count;
    old.group = -1;
    old.unreadable = true;
    if (s != NoStage && !old.Has(Head))  // never indexed: its head is still to come
        std::replace(cls.unindexedFirsts.begin(), cls.unindexedFirsts.end(), &old, &next);
    // The stages the old first lacked: the new one either knows them or owes them in its place.
    for (; s != NoStage && next.Has(s); s = NextStage(s, next.size)) {
        if (s == Head)
            std::erase(cls.unindexedFirsts, &next);
        Settle(next, s);
        Index(index, s);
    }
    if (s != NoStage && (old.requested & Bit(s)))
        Request(next, s);
    if (differs)
        MarkUnreadable(cls, next);
}

// Too many groups share the key of stage `s` to prove a file against each: from now on their
// whole keys pick the one to prove against. The undecided files sharing the key get their whole
// key read ahead of their turn, like the tail.
void SizeDecisions::Widen(SizeClass& cls, Bucket& bucket, const MatchFile& f, Stage s)
{
    bucket.wide = true;
    if (s == Head)
        cls.keysTogether = true;
    Keyed& k = cls.K();
    if (!k.beforeWholeKept) {
        k.beforeWholeKept = true;
        for (std::size_t i = cls.cursor + 1; i < cls.files.size(); ++i) {
            MatchFile* m = cls.files[i];
            if (m->Has(s) && !m->unreadable)
                k.beforeWhole[m->Key(s)].push_back(m);
        }
    }
    const auto it = k.beforeWhole.find(f.Key(s));
    if (it == k.beforeWhole.end())
        return;
    for (MatchFile* m : it->second)
        if (m->seq > f.seq)
            Request(*m, Whole);
    k.beforeWhole.erase(it);
}

// A file got the key of the stage before the whole one.
void SizeDecisions::WholeAhead(SizeClass& cls, MatchFile& f, Stage s)
{
    const std::int32_t* found = Find(s, f);
    const Bucket* bucket = found ? Shared(*found) : nullptr;
    if (bucket && bucket->wide)
        Request(f, Whole);
    else if (cls.keyed && cls.keyed->beforeWholeKept)
        cls.keyed->beforeWhole[f.Key(s)].push_back(&f);
}

void SizeDecisions::Request(MatchFile& f, Stage s)
{
    if (f.unreadable || (f.requested & Bit(s)))
        return;
    f.requested |= Bit(s);
    if (f.remembered & Bit(s))
        m_rememberedKeys.emplace_back(&f, s);
    else
        m_work.RequestKey(f, s);
}

Stage SizeDecisions::AlsoWithHead(MatchFile& f)
{
    const auto it = m_classes.find(f.size);
    if (it == m_classes.end() || !it->second.keysTogether || f.unreadable)
        return NoStage;
    const Stage next = NextStage(Head, f.size);
    if (next == NoStage || (f.requested & Bit(next)))
        return NoStage;
    f.requested |= Bit(next);
    return next;
}

MatchFile* SizeDecisions::WholeRead(MatchFile& f, const ContentDigest& whole)
{
    if (f.unreadable)
        return nullptr;
    SizeClass& cls = m_classes.find(f.size)->second;
    MatchFile* other = nullptr;
    const bool placed = f.group >= 0 || f.provenGroup >= 0;
    const std::int32_t* found = nullptr;
    if (!placed) {
        found = m_index[Whole].Find(IndexHash(f.size, whole, InstantKey(f)), [&](std::int32_t value) {
            const MatchFile& first = *GroupAt(NewestOf(value)).first;
            return first.size == f.size && first.Key(Whole) == whole && InstantKey(first) == InstantKey(f);
        });
    }
    // Several groups under one whole key means contents built to collide: the proof sorts them out.
    const bool collided = found && *found < 0;
    if (found && !collided && !GroupAt(*found).first->unreadable)
        other = GroupAt(*found).first;
    else if (!collided)
        other = KnownWithKey(cls, f, whole);
    // Noted as it is read rather than once reported: the files of a batch are reported together.
    NoteWhole(cls, f, whole);
    // Worth a reading only when the later of the two does not know its group yet. A file whose
    // group is known may still be the earlier one of a pair, which is then placed by it.
    const MatchFile* later = other && other->seq > f.seq ? other : &f;
    return other && later->group < 0 && later->provenGroup < 0 ? other : nullptr;
}

// The earliest readable file of f's size and instant whose whole key is noted as `whole`, other
// than f.
MatchFile* SizeDecisions::KnownWithKey(const SizeClass& cls, const MatchFile& f, const ContentDigest& whole) const
{
    if (!cls.keyed)
        return nullptr;
    const auto [from, to] = cls.keyed->wholeKnown.equal_range(whole);
    for (auto it = from; it != to; ++it) {
        MatchFile* m = it->second;
        if (InstantKey(*m) == InstantKey(f))
            return m != &f && !m->unreadable ? m : nullptr;
    }
    return nullptr;
}

// Keeps f as the file of its whole key and instant, unless an earlier readable one is.
void SizeDecisions::NoteWhole(SizeClass& cls, MatchFile& f, const ContentDigest& whole)
{
    auto& known = cls.K().wholeKnown;
    const auto [from, to] = known.equal_range(whole);
    for (auto it = from; it != to; ++it) {
        if (InstantKey(*it->second) != InstantKey(f))
            continue;
        if (it->second->unreadable || it->second->seq > f.seq)
            it->second = &f;
        return;
    }
    known.emplace(whole, &f);
}

// Content equality is an equivalence and each (size, content[, instant]) has at most one group, so
// the group the earlier file is in when the later one's turn comes is the later one's. The earlier
// one is decided by then: a size's files are decided in offer order.
void SizeDecisions::FoundEqual(MatchFile& file, MatchFile& other)
{
    if (&file == &other || file.size != other.size || InstantKey(file) != InstantKey(other))
        return;
    MatchFile& later = file.seq > other.seq ? file : other;
    const MatchFile& earlier = file.seq > other.seq ? other : file;
    if (later.group >= 0 || later.provenGroup >= 0 || later.unreadable || earlier.unreadable)
        return;
    if (earlier.group >= 0) {
        later.provenGroup = earlier.group;
        return;
    }
    auto& equalEarlier = m_classes.find(later.size)->second.K().equalEarlier;
    const auto [it, added] = equalEarlier.emplace(&later, &earlier);
    if (!added && earlier.seq < it->second->seq)
        it->second = &earlier;
}

// The group of the earlier file f was found equal to before its turn, or -1 when that file
// started none and joined none, or was given up on since.
std::int32_t SizeDecisions::EqualEarlierGroup(SizeClass& cls, const MatchFile& f)
{
    if (!cls.keyed)
        return -1;
    auto& equalEarlier = cls.keyed->equalEarlier;
    const auto it = equalEarlier.find(&f);
    if (it == equalEarlier.end())
        return -1;
    const MatchFile& earlier = *it->second;
    equalEarlier.erase(it);
    if (earlier.group < 0 || earlier.unreadable || GroupAt(earlier.group).first->unreadable)
        return -1;
    return earlier.group;
}

void SizeDecisions::KeyDoneNow(MatchFile& f, Stage s, bool readable, const ContentDigest& key)
{
    SizeClass& cls = m_classes.find(f.size)->second;
    if (!readable) {
        MarkUnreadable(cls, f);
    } else if (!f.unreadable) {  // else a late answer for a file given up on
        const bool first = IsFirst(f);
        f.SetKey(s, key);
        f.done |= Bit(s);
        if (first) {
            if (s == Head)
                std::erase(cls.unindexedFirsts, &f);
            Settle(f, s);
            Index(f.group, s);
        }
        const Stage next = NextStage(s, f.size);
        if (next == Tail)
            Partition(cls, f, s);
        else if (next == Whole)
            WholeAhead(cls, f, s);
        else if (s == Whole)
            NoteWhole(cls, f, key);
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
    if (p.members.size() >= kTogetherFrom)
        cls.keysTogether = true;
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
    for (GroupIndex& index : m_index)
        index = GroupIndex();
    decltype(m_buckets)().swap(m_buckets);
}

}  // namespace twinsift::matching
