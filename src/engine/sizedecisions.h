#pragma once

#include "criteria.h"
#include "groupindex.h"
#include "matchrecords.h"
#include "wholeproof.h"

#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

namespace twinsift {

struct OfferedFile;

namespace matching {

class GroupPublication;

// Where the decisions ask for the work they wait on. Called under the matcher's lock.
class MatchWork {
public:
    virtual ~MatchWork() = default;
    // The file's key at one stage, answered through SizeDecisions::KeyDone.
    virtual void RequestKey(MatchFile& file, Stage stage) = 0;
    // Whether the file's whole content equals that of one of the candidates (group firsts of its
    // size sharing its keys, in group order), answered through SizeDecisions::ProofDone. With one
    // candidate, `companions` (later files sharing the keys) are compared with it in the same
    // reading.
    virtual void RequestProof(MatchFile& file, std::vector<MatchFile*> candidates,
                              std::vector<MatchFile*> companions) = 0;
    // How many files a proof may have open at once: its file, a candidate and the companions.
    virtual std::size_t FilesAtOnce() const = 0;
};

// The rules, size by size. Content equality is an equivalence and a file equal to a group never
// starts one, so each (size, content) has at most one group (with "Same date", each (size,
// content, last-write instant)) and files of different sizes never meet: each size is decided on
// its own, in offer order. Every method is called under the
// matcher's lock.
class SizeDecisions {
public:
    SizeDecisions(const ScanCriteria& criteria, MatchWork& work, GroupPublication& publication);

    void Add(OfferedFile& offered);
    void KeyDone(MatchFile& file, Stage stage, bool readable, const ContentDigest& key);
    void ProofDone(MatchFile& file, const ProofResult& result);
    // When a head is about to be read: the later stage whose key should be read in the same
    // opening of the file (taken as asked for), or NoStage.
    Stage AlsoWithHead(MatchFile& file);
    // A file's whole content was read and is at hand, its whole key `whole`: the file is noted for
    // the files of its key read after it, and given another file of its size, whole key and
    // instant to compare it with (FoundEqual). The first of the group of that key when there is
    // one, else the earliest file noted with the key, decided or not. nullptr for none, or when
    // the later of the two knows its group already.
    MatchFile* WholeRead(MatchFile& file, const ContentDigest& whole);
    // Two files' whole contents, each read as listed, were found equal before the later one's turn:
    // at its turn it joins the group the earlier one is in by then.
    void FoundEqual(MatchFile& file, MatchFile& other);
    // Whether the file is the first of its group: the one later files of its content meet.
    bool StartsGroup(const MatchFile& file) const { return IsFirst(file); }

    // Comparable files offered and not decided yet.
    std::uint64_t Undecided() const { return m_undecided; }

    // For building the groups once every decision is made; the indexes by size and key go first.
    void DropIndexes();
    std::deque<MatchGroup>& Groups() { return m_groups; }
    std::deque<MatchFile>& Files() { return m_files; }

private:
    // Files sharing a head key; the tail is needed from the first one that may start a group
    // onwards, once a later file shares the key.
    struct Part {
        std::vector<MatchFile*> members;
        std::uint64_t eligibleMin = UINT64_MAX;
        std::uint64_t maxSeq = 0;
    };

    // Several groups of one size whose first files share one stage's key, chained newest first
    // through MatchGroup::nextInBucket. A group alone with its key needs no record: the index
    // holds the group itself.
    struct Bucket {
        std::int32_t newest = -1;
        std::int32_t asked = -1;   // the newest group whose first was asked for the next key
        std::int32_t pending = 0;  // groups whose first's next key is still to come
        std::int32_t count = 0;
        bool wide = false;         // too many groups to prove against: their whole keys decide
    };

    // The proof asked for the first undecided file of a size: the only one that can have one.
    struct Proof {
        MatchFile* file = nullptr;
        std::vector<std::int32_t> groups;  // the candidates, in group order
        std::vector<MatchFile*> companions;
        bool done = false;
        std::int32_t equalGroup = -1;
    };

    // What a size needs once its files are hashed; most sizes never get that far.
    struct Keyed {
        std::unordered_map<ContentDigest, Part, ContentDigestHash> heads;
        // Once a bucket before the whole stage turned wide: the undecided files keyed there, by
        // key, so that the whole keys of those sharing a wide bucket's key are read ahead too.
        std::unordered_map<ContentDigest, std::vector<MatchFile*>, ContentDigestHash> beforeWhole;
        bool beforeWholeKept = false;
        // The files whose whole keys were read or reported, the earliest readable one of each key
        // and instant: a file read whole later is compared with it before either's turn comes.
        std::unordered_multimap<ContentDigest, MatchFile*, ContentDigestHash> wholeKnown;
        // A later file found equal to an earlier one before its turn, by the later one: it joins
        // the earlier one's group when that has one by then (EqualEarlierGroup).
        std::unordered_map<const MatchFile*, const MatchFile*> equalEarlier;
        Proof proof;
    };

    struct SizeClass {
        std::vector<MatchFile*> files;  // comparable files of this size, in offer order
        std::size_t cursor = 0;         // the first undecided one
        std::int32_t groupCount = 0;
        std::vector<MatchFile*> unindexedFirsts;  // group firsts whose head is not known yet
        bool keysTogether = false;  // heads alone rarely tell this size's files apart
        std::unique_ptr<Keyed> keyed;

        Keyed& K()
        {
            if (!keyed)
                keyed = std::make_unique<Keyed>();
            return *keyed;
        }
    };

    void Advance(SizeClass& cls);
    std::int32_t MatchExistingGroups(MatchFile& f, SizeClass& cls, bool& wait);
    std::int32_t Proven(MatchFile& f, SizeClass& cls, std::int32_t newest, Stage s, bool& wait);
    void StartGroup(MatchFile& f, SizeClass* cls);
    bool IsFirst(const MatchFile& f) const;
    std::int32_t* Find(Stage s, const MatchFile& f);
    Bucket* Shared(std::int32_t value);
    std::int32_t NewestOf(std::int32_t value);
    std::int64_t InstantKey(const MatchFile& f) const;
    bool SameKey(const MatchFile& a, const MatchFile& b, Stage s) const;
    bool HoldsKeyOf(std::int32_t value, const MatchFile& f, Stage s);
    void Index(std::int32_t index, Stage s);
    void Settle(const MatchFile& first, Stage s);
    void AskNext(Bucket& bucket, Stage s, Stage next);
    void MarkUnreadable(SizeClass& cls, MatchFile& f);
    void Leave(SizeClass& cls, MatchFile& f);
    void ReElect(SizeClass& cls, MatchFile& old);
    void Widen(SizeClass& cls, Bucket& bucket, const MatchFile& f, Stage s);
    void WholeAhead(SizeClass& cls, MatchFile& f, Stage s);
    void Request(MatchFile& f, Stage s);
    void NoteWhole(SizeClass& cls, MatchFile& f, const ContentDigest& whole);
    MatchFile* KnownWithKey(const SizeClass& cls, const MatchFile& f, const ContentDigest& whole) const;
    std::int32_t EqualEarlierGroup(SizeClass& cls, const MatchFile& f);
    void Partition(SizeClass& cls, MatchFile& f, Stage s);
    void AddNow(OfferedFile& offered);
    void KeyDoneNow(MatchFile& f, Stage s, bool readable, const ContentDigest& key);
    void ProofDoneNow(MatchFile& f, const ProofResult& result);
    // Gives the decisions what the digest cache answered for their requests, once the public call
    // that asked is over (the answers may ask again, and are taken in the same loop).
    void TakeRemembered();
    MatchGroup& GroupAt(std::int32_t index) { return m_groups[static_cast<std::size_t>(index)]; }

    const ScanCriteria m_criteria;
    MatchWork& m_work;
    GroupPublication& m_publication;
    std::deque<MatchFile> m_files;  // stable addresses
    NameStore m_names;
    std::unordered_map<std::uint64_t, SizeClass> m_classes;
    GroupIndex m_index[3];          // by head, tail, whole: a group, or -1 - its bucket's record
    std::vector<Bucket> m_buckets;  // the records of keys shared by several groups
    std::deque<MatchGroup> m_groups;  // by index; a deque never copies them as it grows
    std::uint64_t m_nextSeq = 0;
    std::uint64_t m_undecided = 0;
    // Requests the digest cache answers at once, without a thread's round trip.
    std::deque<std::pair<MatchFile*, Stage>> m_rememberedKeys;
    std::deque<std::pair<MatchFile*, ProofResult>> m_rememberedProofs;
};

}  // namespace matching
}  // namespace twinsift
