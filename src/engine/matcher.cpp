#include "matcher.h"

#include "contentdigest.h"
#include "datetime.h"
#include "pagebuffer.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// How files become groups
// =======================
//
//   walk ──Offer──▶ size class ──▶ decide in offer order ──▶ groups ──▶ publish (counters)
//                       │                 ▲
//                       ▼                 │ keys
//                 hash jobs ──▶ workers: head (4 KiB) ─▶ tail (last 4 KiB) ─▶ whole (BLAKE2b)
//
// Content equality is an equivalence, and a file equal to a group never starts one, so each
// (size, content) has at most one group, and files of different sizes never meet. Each size is
// therefore decided on its own, in offer order, by the rules:
//   - no group of its size yet: the file starts one if it may, else it is dropped;
//   - else it is compared; equal to a group: it joins when the filters pass there, else it is
//     dropped (final); equal to none: it starts a group if it may, else it is dropped.
// A file is hashed only when a group of its size exists before it. Within a size, files are told
// apart stage by stage; the next stage is read only for files that still share their key with
// another that might start a group before them. At every stage the groups of a size are found by
// their first file's key in a hash index, so deciding a file costs the same however many groups
// its size holds. Whole contents are the only proof of equality (small files are covered whole
// by the head). A file that cannot be read through, or changed size, equals nothing.
//
// Stop: the scan result is defined as the rules applied to the offered files whose sequence
// number is below P, where P is the smallest sequence number not yet decided when the stop is
// seen (every file below P is decided in every size, because each size decides in offer order).
// Decisions past P are dropped, so a stopped scan shows exactly the groups of a prefix of the walk.
// The window's counters only ever show that prefix: a decision is published when every file
// offered before it is decided.

namespace twinsift {
namespace {

constexpr std::uint64_t kHeadBytes = 4096;
constexpr std::uint64_t kTailBytes = 4096;
constexpr std::uint64_t kWholeWithoutTail = 64 * 1024;  // up to this size, head then whole
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::uint64_t kAdviseFrom = 1 << 20;         // read-ahead hints for files this large
constexpr std::size_t kMaxJobsAtOnce = 64;             // key jobs a worker takes in one go
constexpr unsigned kDiskReaders = 8;                   // threads that wait for the disk, see WorkerLoop
constexpr std::size_t kMaxSideBySide = 64;             // files compared side by side at most
constexpr std::uint64_t kSideBySideBytes = 4 << 20;   // a worker's buffer space for them
static_assert(kSideBySideBytes >= kMaxSideBySide * 64 * 1024, "every file of a set needs a block of 64 KiB");
constexpr std::uint64_t kHeldWhole = 8 << 20;  // larger sets of files up to this size: CompareHeld
constexpr std::size_t kKeptBytes = 4 << 20;    // bytes of first files CompareHeld keeps per set

enum Stage : std::uint8_t { Head = 0, Tail = 1, Whole = 2, NoStage = 3 };

Stage NextStage(Stage s, std::uint64_t size)
{
    switch (s) {
    case Head: return size <= kHeadBytes ? NoStage : size <= kWholeWithoutTail ? Whole : Tail;
    case Tail: return Whole;
    default: return NoStage;
    }
}

Stage PreviousStage(Stage s, std::uint64_t size)
{
    switch (s) {
    case Tail: return Head;
    case Whole: return size <= kWholeWithoutTail ? Head : Tail;
    default: return NoStage;
    }
}

std::uint8_t Bit(Stage s)
{
    return static_cast<std::uint8_t>(1u << s);
}

// The head and tail keys of files larger than the head only tell candidates apart: equality is
// then proven on the whole contents. A fast 128-bit hash does for them.
ContentDigest QuickKey(std::span<const std::byte> bytes)
{
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    ContentDigest key;
    std::memcpy(key.bytes.data(), &h.low64, sizeof h.low64);
    std::memcpy(key.bytes.data() + sizeof h.low64, &h.high64, sizeof h.high64);
    return key;
}

// Names kept side by side in large blocks, each ended by a zero byte: no allocation per name.
class NameStore {
public:
    const char* Add(const std::string& name)
    {
        const std::size_t need = name.size() + 1;
        if (m_free < need) {
            const std::size_t size = std::max(kBlock, need);
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_next = m_blocks.back().get();
            m_free = size;
        }
        char* at = m_next;
        std::memcpy(at, name.c_str(), need);
        m_next += need;
        m_free -= need;
        return at;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_free = 0;
};

}  // namespace

class ContentMatcher::Impl {
public:
    Impl(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control)
        : m_fs(fs), m_criteria(criteria), m_control(control)
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        m_workerCount = cores + 1;
        for (unsigned i = 0; i < m_workerCount; ++i)
            m_workers.emplace_back([this] { WorkerLoop(); });
        for (unsigned i = 0; i < kDiskReaders; ++i)
            m_workers.emplace_back([this] { DiskReaderLoop(); });
    }

    ~Impl() { StopWorkers(); }

    void Offer(std::vector<OfferedFile>& batch)
    {
        if (batch.empty())
            return;
        std::lock_guard lock(m_mutex);
        for (OfferedFile& offered : batch)
            Add(offered);
        batch.clear();
        Publish();
        WakeWorkers();
    }

    ScanGroupList Finish(GroupSelection selection)
    {
        {
            std::unique_lock lock(m_mutex);
            // The walk is over: once the head and tail keys are in, every whole comparison that
            // a decision can need has been asked for; run them, a set per size and key.
            while (!(m_jobs.empty() && m_inFlight == 0) && !m_control.StopRequested())
                m_decidedChanged.wait_for(lock, std::chrono::milliseconds(10));
            std::map<std::pair<std::uint64_t, ContentDigest>, std::shared_ptr<std::vector<File*>>> sets;
            for (File* f : m_deferredWhole) {
                if (f->unreadable)
                    continue;
                const Stage before = f->size > kWholeWithoutTail ? Tail : Head;
                auto& set = sets[{f->size, f->Key(before)}];
                if (!set)
                    set = std::make_shared<std::vector<File*>>();
                set->push_back(f);
            }
            m_deferredWhole.clear();
            for (auto& [key, set] : sets) {
                m_jobs.push_back(Job{nullptr, Whole, set});
            }
            m_jobReady.notify_all();
            while (!m_unpublished.empty() && !m_control.StopRequested())
                m_decidedChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
        StopWorkers();
        std::lock_guard lock(m_mutex);
        const std::uint64_t limit = m_unpublished.empty() ? m_nextSeq : m_unpublished.front()->seq;
        // Every decision is made: the indexes by size and key go before the groups are built.
        decltype(m_classes)().swap(m_classes);
        decltype(m_unpublished)().swap(m_unpublished);
        decltype(m_jobs)().swap(m_jobs);
        decltype(m_diskJobs)().swap(m_diskJobs);
        return BuildGroups(limit, selection);
    }

private:
    struct SizeClass;

    // The keys of the later stages, which few files reach.
    struct LaterKeys {
        ContentDigest tail;
        ContentDigest whole;
    };

    // One offered file. There may be millions, so the record is kept small: the name lives in
    // m_names, the times are packed, and keys past the head are allocated for the few files
    // that reach them.
    struct File {
        std::uint64_t seq = 0;
        std::uint64_t size = 0;
        const WalkedFolder* folder = nullptr;
        const char* name = nullptr;  // in m_names, zero-terminated
        std::int64_t modifiedSeconds = 0;
        std::int64_t createdSeconds = 0;
        std::int32_t modifiedNanoseconds = 0;
        std::int32_t createdNanoseconds = 0;
        std::uint64_t inode = 0;  // on the folder's device
        std::int64_t changed = 0;  // PackedNanoseconds
        // The rest changes under m_mutex.
        File* nextInGroup = nullptr;
        ContentDigest head;
        std::unique_ptr<LaterKeys> later;
        std::int32_t group = -1;
        bool mayStart = false;
        bool decided = false;
        bool unreadable = false;
        std::uint8_t requested = 0;
        std::uint8_t done = 0;

        FileTime Modified() const { return FileTime{modifiedSeconds, modifiedNanoseconds}; }
        FileTime Created() const { return FileTime{createdSeconds, createdNanoseconds}; }
        bool Has(Stage s) const { return (done & Bit(s)) != 0; }
        const ContentDigest& Key(Stage s) const { return s == Head ? head : s == Tail ? later->tail : later->whole; }
        void SetKey(Stage s, const ContentDigest& key)
        {
            if (s == Head) {
                head = key;
                return;
            }
            if (!later)
                later = std::make_unique<LaterKeys>();
            (s == Tail ? later->tail : later->whole) = key;
        }
    };

    // Members are chained through File::nextInGroup in offer order, so a group of one (most of
    // them) costs no allocation of its own.
    struct Group {
        File* first = nullptr;
        File* last = nullptr;
        Instant firstModified;
        std::int32_t count = 1;
        std::int32_t published = 0;
        std::int32_t nextInBucket[2] = {-1, -1};  // the next older group of its head, of its tail bucket
    };

    // The groups of one size whose first files share one stage's key.
    struct Bucket {
        std::int32_t newest = -1;  // chained through Group::nextInBucket, newest first
        std::int32_t asked = -1;   // the newest group whose first was asked for the next key
        std::int32_t pending = 0;  // groups whose first's next key is still to come
    };

    // Files sharing a stage's key; the next stage is needed from the first one that may start a
    // group onwards, once a later file shares the key.
    struct Part {
        std::vector<File*> members;
        std::uint64_t eligibleMin = UINT64_MAX;
        std::uint64_t maxSeq = 0;
    };

    // What a size needs once its files are hashed; most sizes never get that far.
    struct Keyed {
        std::unordered_map<ContentDigest, Bucket, ContentDigestHash> groups[3];  // by head, tail, whole
        std::unordered_map<ContentDigest, Part, ContentDigestHash> parts[2];     // by head, by tail
    };

    struct SizeClass {
        std::vector<File*> files;  // comparable files of this size, in offer order
        std::size_t cursor = 0;    // the first undecided one
        std::int32_t groupCount = 0;
        std::vector<File*> unindexedFirsts;  // group firsts whose head is not known yet
        std::unique_ptr<Keyed> keyed;

        Keyed& K()
        {
            if (!keyed)
                keyed = std::make_unique<Keyed>();
            return *keyed;
        }
    };

    struct Job {
        File* file = nullptr;
        Stage stage = Head;
        std::shared_ptr<std::vector<File*>> set;  // for Whole: every file of one size and key
    };

    // ---- decisions (under m_mutex) ----

    void Add(OfferedFile& offered)
    {
        m_files.emplace_back();
        File& f = m_files.back();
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
            // An empty file (or folder, or link) is never compared: it may only start a group
            // that nothing will join.
            f.decided = true;
            if (f.mayStart)
                StartGroup(f, nullptr);
            return;
        }
        SizeClass& cls = m_classes[f.size];
        cls.files.push_back(&f);
        m_unpublished.push_back(&f);
        if (cls.groupCount > 0) {
            Request(f, Head);
            for (File* first : cls.unindexedFirsts)
                Request(*first, Head);
        }
        Advance(cls);
    }

    void Advance(SizeClass& cls)
    {
        while (cls.cursor < cls.files.size()) {
            File& f = *cls.files[cls.cursor];
            if (cls.groupCount == 0) {
                if (f.mayStart)
                    StartGroup(f, &cls);
                f.decided = true;
                ++cls.cursor;
                continue;
            }
            bool wait = false;
            const std::int32_t match = MatchExistingGroups(f, cls, wait);
            if (wait)
                return;
            if (match >= 0) {
                Group& g = m_groups[static_cast<std::size_t>(match)];
                if (!m_criteria.sameDate || InstantOf(f.Modified()) == g.firstModified) {
                    g.last->nextInGroup = &f;
                    g.last = &f;
                    ++g.count;
                    f.group = match;
                }
            } else if (f.mayStart) {
                StartGroup(f, &cls);
            }
            f.decided = true;
            ++cls.cursor;
        }
    }

    // The group of equal content, -1 for none; `wait` when a key still has to be read. The
    // category and size filters were passed when the file was offered.
    std::int32_t MatchExistingGroups(File& f, SizeClass& cls, bool& wait)
    {
        for (File* first : cls.unindexedFirsts) {
            if (!first->Has(Head) && !first->unreadable) {
                Request(*first, Head);
                wait = true;
            }
        }
        for (Stage s = Head; s != NoStage; s = NextStage(s, f.size)) {
            if (!f.Has(s) && !f.unreadable) {
                Request(f, s);
                wait = true;
            }
            if (wait || f.unreadable)
                return -1;
            const auto it = cls.K().groups[s].find(f.Key(s));
            if (it == cls.K().groups[s].end())
                return -1;
            Bucket& bucket = it->second;
            const Stage next = NextStage(s, f.size);
            if (next == NoStage)
                return bucket.newest;  // the last key proves the content: one group at most
            // No group of the bucket may be missing from the next stage's index.
            if (bucket.pending > 0) {
                AskNext(bucket, s, next);
                Request(f, next);
                wait = true;
            }
        }
        return -1;
    }

    // Asks for the next key of the groups that joined the bucket since it was last asked.
    void AskNext(Bucket& bucket, Stage s, Stage next)
    {
        for (std::int32_t g = bucket.newest; g >= 0 && g != bucket.asked;
             g = m_groups[static_cast<std::size_t>(g)].nextInBucket[s])
            Request(*m_groups[static_cast<std::size_t>(g)].first, next);
        bucket.asked = bucket.newest;
    }

    void StartGroup(File& f, SizeClass* cls)
    {
        const auto index = static_cast<std::int32_t>(m_groups.size());
        Group& g = m_groups.emplace_back();
        g.first = &f;
        g.last = &f;
        if (m_criteria.sameDate)
            g.firstModified = InstantOf(f.Modified());
        f.group = index;
        if (!cls)
            return;
        ++cls->groupCount;
        if (!f.Has(Head) && !f.unreadable)
            cls->unindexedFirsts.push_back(&f);
        for (Stage s = Head; s != NoStage && f.Has(s); s = NextStage(s, f.size))
            Index(*cls, index, s);
    }

    bool IsFirst(const File& f) const
    {
        return f.group >= 0 && m_groups[static_cast<std::size_t>(f.group)].first == &f;
    }

    // Enters a group into a stage's index, once its first file's key there is known.
    void Index(SizeClass& cls, std::int32_t index, Stage s)
    {
        Group& g = m_groups[static_cast<std::size_t>(index)];
        const File& first = *g.first;
        Bucket& bucket = cls.K().groups[s][first.Key(s)];
        if (s != Whole)
            g.nextInBucket[s] = bucket.newest;
        bucket.newest = index;
        const Stage next = NextStage(s, first.size);
        if (next != NoStage && !first.Has(next) && !first.unreadable)
            ++bucket.pending;
    }

    // A group's first file got its key at stage `s`, or turned out unreadable there: its bucket
    // of the stage before no longer waits for it.
    void Settle(SizeClass& cls, const File& first, Stage s)
    {
        const Stage before = PreviousStage(s, first.size);
        if (before == NoStage || !first.Has(before))
            return;
        --cls.K().groups[before].find(first.Key(before))->second.pending;
    }

    void Request(File& f, Stage s)
    {
        if (f.unreadable || (f.requested & Bit(s)))
            return;
        f.requested |= Bit(s);
        if (s == Whole) {
            // Whole contents are compared once the walk is over, all files of a key together.
            // Every whole comparison that a decision needs is asked for by Partition as soon as
            // both files' earlier keys are known, so all of them are here before that phase.
            m_deferredWhole.push_back(&f);
            return;
        }
        m_jobs.push_back(Job{&f, s, nullptr});
    }

    // Wakes as many idle workers as there is work for; called once the lock holder has queued
    // what it had to queue.
    void WakeWorkers()
    {
        if (m_idleWorkers == 0 || m_jobs.empty())
            return;
        if (m_jobs.size() > 1 && m_idleWorkers > 1)
            m_jobReady.notify_all();
        else
            m_jobReady.notify_one();
    }

    void Record(File& f, Stage s, bool readable, const ContentDigest& key)
    {
        SizeClass& cls = m_classes.find(f.size)->second;
        const bool first = IsFirst(f);
        if (first && s == Head) {
            const auto it = std::find(cls.unindexedFirsts.begin(), cls.unindexedFirsts.end(), &f);
            if (it != cls.unindexedFirsts.end())
                cls.unindexedFirsts.erase(it);
        }
        if (!readable) {
            if (first && !f.unreadable)
                Settle(cls, f, s);
            f.unreadable = true;
        } else {
            f.SetKey(s, key);
            f.done |= Bit(s);
            if (first) {
                Settle(cls, f, s);
                Index(cls, f.group, s);
            }
            if (s != Whole && NextStage(s, f.size) != NoStage)
                Partition(cls, f, s);
        }
        Advance(cls);
    }

    void Partition(SizeClass& cls, File& f, Stage s)
    {
        Part& p = cls.K().parts[s][f.Key(s)];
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
        for (File* m : p.members)
            if (m->seq >= p.eligibleMin)
                Request(*m, next);
    }

    // Shows the window every decision whose predecessors are all decided.
    void Publish()
    {
        while (!m_unpublished.empty() && m_unpublished.front()->decided) {
            File& f = *m_unpublished.front();
            m_unpublished.pop_front();
            if (m_unpublished.empty())
                m_decidedChanged.notify_all();
            if (f.group < 0)
                continue;
            Group& g = m_groups[static_cast<std::size_t>(f.group)];
            ++g.published;
            if (g.published == 2) {
                m_control.AddDuplicateGroup();
                m_control.AddFilesInDuplicateGroups(2);
            } else if (g.published > 2) {
                m_control.AddFilesInDuplicateGroups(1);
            }
        }
    }

    // Consumes the file records as it goes: called once, by Finish, after every worker stopped.
    ScanGroupList BuildGroups(std::uint64_t limit, GroupSelection selection)
    {
        std::vector<const Group*> order;
        order.reserve(m_groups.size());
        for (const Group& g : m_groups)
            if (g.first->seq < limit)
                order.push_back(&g);
        std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) { return a->first->seq < b->first->seq; });
        ScanGroupList out;
        for (const Group* g : order) {
            // Groups come in the order of their first files, and a file is never offered before
            // its group's first: the files before this group's first are done with. Letting them
            // go keeps the records and the groups built from them from peaking together.
            while (!m_files.empty() && m_files.front().seq < g->first->seq)
                m_files.pop_front();
            std::size_t count = 0;
            for (const File* f = g->first; f && f->seq < limit; f = f->nextInGroup)
                ++count;
            if (selection == GroupSelection::DuplicatesOnly && count < 2)
                continue;
            TSearchStatBye group;
            group.Items.reserve(count);
            const File* f = g->first;
            for (std::size_t i = 0; i < count; ++i, f = f->nextInGroup)
                group.Items.push_back(TScanResultBye{
                    f->name, f->folder->path, f->size, InstantOf(f->Modified()), InstantOf(f->Created()),
                    FileStamp{f->folder->device, f->inode, f->size, PackedNanoseconds(f->Modified()), f->changed}});
            const TScanResultBye& first = group.Items.front();
            group.FileName = first.FileName;
            group.FilePath = first.FilePath;
            group.FileSize = first.FileSize;
            group.Modified = first.Modified;
            group.Count = static_cast<std::int32_t>(count);
            out.push_back(std::move(group));
        }
        return out;
    }

    // ---- hashing (worker threads) ----

    void WorkerLoop()
    {
        // Both grow to what the work needs, so a scan of small files never holds large buffers.
        PageBuffer buffer(kHeadBytes + sizeof(ContentDigest));
        PageBuffer arena;  // for side-by-side comparisons
        std::vector<Job> jobs;
        struct Outcome {
            HashOutcome outcome;
            ContentDigest key;
            std::unique_ptr<FileReader> reader;  // kept open when the bytes must come from the disk
        };
        std::vector<Outcome> outcomes;
        for (;;) {
            jobs.clear();
            std::size_t handedOver = 0;
            {
                std::unique_lock lock(m_mutex);
                ++m_idleWorkers;
                m_jobReady.wait(lock, [&] { return m_shutdown || !m_jobs.empty(); });
                --m_idleWorkers;
                if (m_shutdown)
                    return;
                // A whole-content set alone; key jobs several at a time, a fair share of the
                // queue, so the lock is taken twice per batch rather than twice per file.
                const std::size_t share = std::clamp<std::size_t>(m_jobs.size() / m_workerCount, 1, kMaxJobsAtOnce);
                do {
                    jobs.push_back(std::move(m_jobs.front()));
                    m_jobs.pop_front();
                } while (!jobs.front().set && jobs.size() < share && !m_jobs.empty() && !m_jobs.front().set);
                m_inFlight += static_cast<int>(jobs.size());
            }
            if (jobs.front().set) {
                CompareWhole(*jobs.front().set, buffer, arena);
            } else {
                outcomes.clear();
                // These threads are as many as the cores and never wait for the disk: a file whose
                // bytes are not in memory yet goes, still open, to the disk readers, which are
                // many so that many reads are in flight when the cache is cold.
                for (const Job& job : jobs) {
                    Outcome& o = outcomes.emplace_back();
                    o.outcome = ComputeKey(*job.file, job.stage, buffer, o.key, o.reader, false);
                    if (o.outcome != HashOutcome::NotCached)
                        o.reader.reset();
                }
                std::lock_guard lock(m_mutex);
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    Outcome& o = outcomes[i];
                    if (o.outcome == HashOutcome::NotCached) {
                        m_diskJobs.push_back(DiskJob{jobs[i].file, jobs[i].stage, std::move(o.reader)});
                        ++handedOver;  // still in flight, until a disk reader is done with it
                    } else if (o.outcome != HashOutcome::Cut) {  // when cut, the file stays undecided
                        Record(*jobs[i].file, jobs[i].stage, o.outcome == HashOutcome::Key, o.key);
                    }
                }
                if (handedOver > 0)
                    m_diskReady.notify_all();
            }
            std::lock_guard lock(m_mutex);
            Publish();
            m_inFlight -= static_cast<int>(jobs.size() - handedOver);
            if (m_inFlight == 0 && m_jobs.empty())
                m_decidedChanged.notify_all();
            WakeWorkers();
        }
    }

    void DiskReaderLoop()
    {
        PageBuffer buffer(kHeadBytes + sizeof(ContentDigest));
        for (;;) {
            DiskJob job;
            {
                std::unique_lock lock(m_mutex);
                m_diskReady.wait(lock, [&] { return m_shutdown || !m_diskJobs.empty(); });
                if (m_shutdown)
                    return;
                job = std::move(m_diskJobs.front());
                m_diskJobs.pop_front();
            }
            ContentDigest key;
            const HashOutcome outcome = ComputeKey(*job.file, job.stage, buffer, key, job.reader, true);
            job.reader.reset();
            std::lock_guard lock(m_mutex);
            if (outcome != HashOutcome::Cut)
                Record(*job.file, job.stage, outcome == HashOutcome::Key, key);
            Publish();
            if (--m_inFlight == 0 && m_jobs.empty())
                m_decidedChanged.notify_all();
            WakeWorkers();
        }
    }

    // Compares the whole contents of files of one size and one earlier key, reading them side by
    // side block by block: each file is read once, and the bytes themselves decide equality.
    // A file is set apart as soon as it differs; files that cannot be read through equal nothing.
    // Each resulting class gets a key of its own. Larger sets are compared one file at a time
    // instead (see CompareHeld), so that the open files and buffers stay bounded; sets of large
    // files that are larger still are digested.
    void CompareWhole(std::vector<File*>& set, PageBuffer& scratch, PageBuffer& arena)
    {
        const std::uint64_t setId = m_nextSetId.fetch_add(1) + 1;
        // The class first: the index hashes a key by its first half.
        auto classKey = [&](std::uint64_t cls) {
            ContentDigest key;
            std::memcpy(key.bytes.data(), &cls, sizeof cls);
            std::memcpy(key.bytes.data() + 8, &setId, sizeof setId);
            return key;
        };
        const std::uint64_t size = set.front()->size;
        if (set.size() > kMaxSideBySide && size <= kHeldWhole) {
            CompareHeld(set, scratch, arena, classKey);
            return;
        }
        if (set.size() > kMaxSideBySide) {
            for (File* f : set) {
                ContentDigest key;
                std::unique_ptr<FileReader> reader;
                const HashOutcome outcome = ComputeKey(*f, Whole, scratch, key, reader, true);
                std::lock_guard lock(m_mutex);
                if (outcome != HashOutcome::Cut)
                    Record(*f, Whole, outcome == HashOutcome::Key, key);
                Publish();
            }
            return;
        }
        struct Member {
            File* file;
            std::unique_ptr<FileReader> reader;
            std::uint64_t cls;
            bool unreadable = false;
        };
        std::vector<Member> members;
        for (File* f : set) {
            if (Abandoned())
                return;
            auto reader = Open(*f);
            if (!reader) {
                std::lock_guard lock(m_mutex);
                Record(*f, Whole, false, {});
                continue;
            }
            if (size >= kAdviseFrom)
                reader->AdviseSequential();
            members.push_back(Member{f, std::move(reader), 0});
        }
        const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(
            size, std::clamp<std::uint64_t>(kSideBySideBytes / std::max<std::size_t>(members.size(), 1), 64 * 1024,
                                            kBlockBytes)));
        // Every member's buffer starts on a page of its own.
        const std::size_t stride = (block + PageBuffer::kPage - 1) / PageBuffer::kPage * PageBuffer::kPage;
        arena.Reserve(members.size() * stride);
        auto buffer = [&](std::size_t i) { return arena.data() + i * stride; };
        std::uint64_t nextClass = 1;
        for (std::uint64_t offset = 0; offset < size; offset += block) {
            if (Abandoned())
                return;
            const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block, size - offset));
            // Members still sharing a class with another are read; the rest are settled.
            std::unordered_map<std::uint64_t, int> population;
            for (const Member& m : members)
                if (!m.unreadable)
                    ++population[m.cls];
            bool anyShared = false;
            std::vector<std::pair<std::uint64_t, std::size_t>> representatives;  // (old class, member) -> new class
            std::vector<std::uint64_t> newClassOf;
            for (std::size_t i = 0; i < members.size(); ++i) {
                Member& m = members[i];
                if (m.unreadable || population[m.cls] < 2)
                    continue;
                anyShared = true;
                if (!ReadFully(*m.reader, std::span(buffer(i), length), offset)) {
                    m.unreadable = true;
                    continue;
                }
                std::uint64_t found = 0;
                for (std::size_t r = 0; r < representatives.size(); ++r) {
                    const auto [oldClass, rep] = representatives[r];
                    if (oldClass == m.cls && std::memcmp(buffer(rep), buffer(i), length) == 0) {
                        found = newClassOf[r];
                        break;
                    }
                }
                if (!found) {
                    found = nextClass++;
                    representatives.emplace_back(m.cls, i);
                    newClassOf.push_back(found);
                }
                m.cls = found;
            }
            if (!anyShared)
                break;
        }
        std::lock_guard lock(m_mutex);
        for (Member& m : members)
            Record(*m.file, Whole, !m.unreadable, classKey(m.cls));
    }

    // A large set of files small enough to be read whole, one after the other: a file's XXH3-128
    // that no earlier file of the set has shows it differs from all of them; one that an earlier
    // class has sends it to a byte-by-byte comparison with that class's first file. The first
    // files' bytes are kept while kKeptBytes allows, else read again. So the bytes still decide,
    // each file is read once (a first file whose bytes could not be kept, once more for each
    // member), and no file costs a cryptographic digest.
    template <typename ClassKey>
    void CompareHeld(std::vector<File*>& set, PageBuffer& scratch, PageBuffer& other, ClassKey classKey)
    {
        const auto size = static_cast<std::size_t>(set.front()->size);
        struct Class {
            File* first;
            PageBuffer kept;  // its bytes, when kept
        };
        std::vector<Class> classes;
        std::unordered_multimap<ContentDigest, std::size_t, ContentDigestHash> byHash;
        std::size_t keptBytes = 0;
        auto readWhole = [&](File& f, PageBuffer& into) {
            into.Reserve(size);
            const auto reader = Open(f);
            return reader && ReadFully(*reader, std::span(into.data(), size), 0);
        };
        for (File* f : set) {
            if (Abandoned())
                return;
            const bool readable = readWhole(*f, scratch);
            std::size_t found = classes.size();
            if (readable) {
                const ContentDigest hash = QuickKey(std::span(scratch.data(), size));
                const auto [from, to] = byHash.equal_range(hash);
                for (auto it = from; it != to && found == classes.size(); ++it) {
                    Class& c = classes[it->second];
                    const std::byte* bytes = c.kept.size() > 0                 ? c.kept.data()
                                             : readWhole(*c.first, other) ? other.data()
                                                                          : nullptr;
                    if (bytes && std::memcmp(bytes, scratch.data(), size) == 0)
                        found = it->second;
                }
                if (found == classes.size()) {
                    Class& c = classes.emplace_back(Class{f, PageBuffer()});
                    if (keptBytes + scratch.size() <= kKeptBytes) {
                        keptBytes += scratch.size();
                        std::swap(c.kept, scratch);
                    }
                    byHash.emplace(hash, found);
                }
            }
            std::lock_guard lock(m_mutex);
            Record(*f, Whole, readable, classKey(found + 1));
            Publish();
        }
    }

    static bool ReadFully(FileReader& reader, std::span<std::byte> buffer, std::uint64_t offset)
    {
        std::size_t got = 0;
        while (got < buffer.size()) {
            const std::ptrdiff_t n = reader.ReadAt(buffer.subspan(got), offset + got);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    enum class HashOutcome { Key, Unreadable, Cut, NotCached };

    bool Abandoned() const { return m_abandon.load(std::memory_order_relaxed) || m_control.StopRequested(); }

    // The file, when it still has the size it was listed with: one that grew or shrank since is
    // not the content we sized, and equals nothing. So every read below may stop at that size.
    std::unique_ptr<FileReader> Open(const File& f)
    {
        auto reader = m_fs.OpenFileIn(f.folder->handle.get(), f.folder->path, f.name);
        if (reader && reader->SizeWhenOpened() != f.size)
            return nullptr;
        return reader;
    }

    // The file's key at one stage: head = digest of the first 4 KiB (the whole content of a
    // smaller file); tail = digest of the last 4 KiB and the head key; whole = digest of the whole
    // content.
    // `reader` is the file when already open, else it is opened here. Without `mayWait` a read
    // that would wait for the disk gives NotCached, the file left open in `reader`.
    HashOutcome ComputeKey(const File& f, Stage s, PageBuffer& buffer, ContentDigest& key,
                           std::unique_ptr<FileReader>& reader, bool mayWait)
    {
        if (Abandoned())
            return HashOutcome::Cut;
        if (!reader)
            reader = Open(f);
        if (!reader)
            return HashOutcome::Unreadable;
        if (s == Head || s == Tail) {
            const std::uint64_t length = s == Head ? std::min(f.size, kHeadBytes) : kTailBytes;
            const std::uint64_t offset = s == Head ? 0 : f.size - kTailBytes;
            std::uint64_t got = 0;
            while (got < length) {
                const std::span part(buffer.data() + got, static_cast<std::size_t>(length - got));
                const std::ptrdiff_t n = mayWait ? reader->ReadAt(part, offset + got)
                                                 : reader->ReadAtIfCached(part, offset + got);
                if (n == FileReader::kNotCached)
                    return HashOutcome::NotCached;
                if (n <= 0)
                    return HashOutcome::Unreadable;  // an error, or shrank since it was opened
                got += static_cast<std::uint64_t>(n);
            }
            std::size_t keyed = static_cast<std::size_t>(length);
            if (s == Tail) {
                // The tail's key covers the head's key too, so that tails only meet within a head.
                // It goes after the bytes read, which keeps the read's destination on a page.
                std::lock_guard lock(m_mutex);  // the head key is written under the lock
                std::memcpy(buffer.data() + keyed, f.Key(Head).bytes.data(), sizeof(ContentDigest));
                keyed += sizeof(ContentDigest);
            }
            const std::span<const std::byte> bytes(buffer.data(), keyed);
            // A head that is the whole file is the proof of equality: that one is cryptographic.
            key = s == Head && f.size <= kHeadBytes ? DigestOf(bytes) : QuickKey(bytes);
            return HashOutcome::Key;
        }
        DigestBuilder builder;
        if (f.size >= kAdviseFrom)
            reader->AdviseSequential();
        buffer.Reserve(kBlockBytes);
        std::uint64_t total = 0;
        while (total < f.size) {
            if (Abandoned())
                return HashOutcome::Cut;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), f.size - total));
            const std::ptrdiff_t n = reader->Read(std::span(buffer.data(), want));
            if (n <= 0)
                return HashOutcome::Unreadable;  // an error, or shrank since it was opened
            total += static_cast<std::uint64_t>(n);
            builder.Add(std::span(buffer.data(), static_cast<std::size_t>(n)));
        }
        key = builder.Finish();
        return HashOutcome::Key;
    }

    void StopWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_workers.empty())
                return;
            m_shutdown = true;
            m_abandon = true;
        }
        m_jobReady.notify_all();
        m_diskReady.notify_all();
        for (auto& t : m_workers)
            t.join();
        m_workers.clear();
    }

    FileSystem& m_fs;
    const ScanCriteria m_criteria;
    ScanControl& m_control;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_diskReady;
    std::condition_variable m_decidedChanged;
    std::deque<File> m_files;  // stable addresses
    NameStore m_names;
    std::unordered_map<std::uint64_t, SizeClass> m_classes;
    std::deque<Group> m_groups;  // by index; a deque never copies them as it grows
    std::deque<File*> m_unpublished;
    std::deque<Job> m_jobs;
    struct DiskJob {
        File* file = nullptr;
        Stage stage = Head;
        std::unique_ptr<FileReader> reader;
    };
    std::deque<DiskJob> m_diskJobs;  // key jobs whose bytes must come from the disk
    int m_inFlight = 0;
    int m_idleWorkers = 0;
    unsigned m_workerCount = 0;
    std::vector<File*> m_deferredWhole;
    std::atomic<std::uint64_t> m_nextSetId{0};
    std::uint64_t m_nextSeq = 0;
    bool m_shutdown = false;
    std::atomic<bool> m_abandon{false};
    std::vector<std::thread> m_workers;
};

ContentMatcher::ContentMatcher(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control)
    : m_impl(std::make_unique<Impl>(fs, criteria, control))
{
}

ContentMatcher::~ContentMatcher() = default;

void ContentMatcher::Offer(std::vector<OfferedFile>& files)
{
    m_impl->Offer(files);
}

ScanGroupList ContentMatcher::Finish(GroupSelection selection)
{
    return m_impl->Finish(selection);
}

}  // namespace twinsift
