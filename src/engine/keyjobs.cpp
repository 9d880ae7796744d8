#include "keyjobs.h"

#include "batchedfile.h"
#include "processors.h"
#include "wholekey.h"
#include "wholeproof.h"

#include <algorithm>
#include <cstring>

namespace twinsift::matching {
namespace {

constexpr std::size_t kMaxJobsAtOnce = 64;  // key jobs a worker takes in one go
constexpr std::size_t kWakeShare = 32;      // key jobs queued per worker woken, at least
constexpr std::size_t kBatchBytes = 1 << 20;  // read by a worker's batch at most
constexpr unsigned kDiskReaders = 8;
constexpr std::size_t kWholeBlock = 256 * 1024;  // read and hashed at a time for a whole key
constexpr std::size_t kResidentBudget = 4 << 20;  // group firsts' contents, kept for the next files
constexpr auto kShortOfDescriptorsPause = std::chrono::milliseconds(2);

}  // namespace

KeyJobs::KeyJobs(FileSystem& fs, ScanControl& control, std::mutex& lock, SizeDecisions& decisions,
                 bool learnWholeKeys)
    : m_fs(fs), m_control(control), m_mutex(lock), m_decisions(decisions), m_learnWholeKeys(learnWholeKeys)
{
}

KeyJobs::~KeyJobs()
{
    Stop();
}

void KeyJobs::Start()
{
    // The readers' share of descriptors: half for files held open between a worker and a disk
    // reader, half for the proofs' files.
    m_proofTokensAll = std::max<std::size_t>(2, m_fs.ReadersAtOnce() / 2);
    m_proofTokens = m_proofTokensAll;
    const unsigned cores = std::max(2u, ProcessorsAvailable());
    m_workerCount = cores + 1;
    for (unsigned i = 0; i < m_workerCount; ++i)
        m_threads.Start([this] { WorkerLoop(); });
    for (unsigned i = 0; i < kDiskReaders; ++i)
        m_threads.Start([this] { DiskReaderLoop(); });
}

void KeyJobs::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_threads.Empty())
            return;
        m_shutdown = true;
        m_closing = true;
    }
    m_jobReady.notify_all();
    m_diskReady.notify_all();
    m_tokensFree.notify_all();
    // A thread waiting for the disk is left to it: its file is left undecided, as one not
    // reached yet would be.
    m_threads.EndWithoutWaitingForReads();
}

void KeyJobs::RequestKey(MatchFile& file, Stage stage)
{
    m_jobs.push_back(KeyJob{&file, stage});
}

void KeyJobs::RequestProof(MatchFile& file, std::vector<MatchFile*> candidates, std::vector<MatchFile*> companions)
{
    m_diskJobs.push_back(DiskJob{KeyJob{&file, NoStage, NoStage}, nullptr, std::move(candidates), std::move(companions)});
    m_diskReady.notify_one();
}

void KeyJobs::Reported()
{
    m_results.notify_all();
    WakeWorkers();
}

void KeyJobs::WakeWorkers()
{
    // A worker per batch's worth of jobs: one woken for a file or two would read them at the cost
    // of a wake-up each, and take the ring's requests for a batch for as few.
    const std::size_t wanted = (m_jobs.size() + kWakeShare - 1) / kWakeShare;
    for (std::size_t i = 0; i < std::min<std::size_t>(wanted, static_cast<std::size_t>(m_idleWorkers)); ++i)
        m_jobReady.notify_one();
}

void KeyJobs::WaitForResults(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit)
{
    m_results.wait_for(lock, limit);
}

// A file handed on to the disk readers stays open, so it is not looked up twice, while the
// files held so add up to less than half the readers' share of descriptors; beyond that the disk
// reader opens it again.
std::unique_ptr<FileReader> KeyJobs::Held(std::unique_ptr<FileReader> reader)
{
    if (!reader)
        return reader;
    if (m_heldReaders >= m_proofTokensAll)
        return nullptr;
    ++m_heldReaders;
    return reader;
}

void KeyJobs::ReleaseHeld()
{
    std::lock_guard lock(m_mutex);
    --m_heldReaders;
}

void KeyJobs::DropQueues()
{
    decltype(m_jobs)().swap(m_jobs);
    decltype(m_diskJobs)().swap(m_diskJobs);
    m_heldReaders = 0;
    decltype(m_resident)().swap(m_resident);
    decltype(m_metOnce)().swap(m_metOnce);
    m_residentBytes = 0;
}

void KeyJobs::WorkerLoop()
{
    Buffers buffers;
    const std::unique_ptr<BatchReader> batchReader = m_fs.NewBatchReader();
    Batch batch;
    std::vector<KeyJob> jobs;
    std::vector<Outcome> outcomes;
    for (;;) {
        jobs.clear();
        {
            std::unique_lock lock(m_mutex);
            ++m_idleWorkers;
            m_jobReady.wait(lock, [&] { return m_shutdown || !m_jobs.empty(); });
            --m_idleWorkers;
            if (m_shutdown)
                return;
            // A fair share of the queue, so the lock is taken twice per batch rather than twice
            // per file.
            const std::size_t share = std::clamp<std::size_t>(
                m_jobs.size() / m_workerCount, std::min(m_jobs.size(), kWakeShare), kMaxJobsAtOnce);
            outcomes.clear();
            do {
                KeyJob& job = jobs.emplace_back(m_jobs.front());
                m_jobs.pop_front();
                if (job.stage == Head)
                    job.also = m_decisions.AlsoWithHead(*job.file);
                outcomes.emplace_back();
            } while (jobs.size() < share && !m_jobs.empty());
        }
        bool ranShort = false;
        // A file whose bytes must come from the disk goes on to the disk readers still open, but
        // a batch keeps only a few of them open: a cold batch would hold a descriptor per file.
        std::size_t keptOpen = 0;
        const std::size_t keepOpen = std::max<std::size_t>(1, m_proofTokensAll / m_workerCount);
        // The files of a batch are open together, no more of them than a batch may keep open;
        // their keys are taken before the next batch reads into the same buffers.
        for (std::size_t from = 0; from < jobs.size();) {
            const std::size_t to = ReadBatch(jobs, from, keepOpen, outcomes, *batchReader, batch);
            for (std::size_t i = from; i < to; ++i) {
                Outcome& o = outcomes[i];
                if (!o.batched || o.reader) {  // else the batch could not open it: its outcome says why
                    ReadKeys(jobs[i], buffers, o.result, o.reader, false);
                    const bool toDisk =
                        o.result.outcome == HashOutcome::NotCached || o.result.alsoOutcome == HashOutcome::NotCached;
                    if (!toDisk || o.batched || ++keptOpen > keepOpen)
                        o.reader.reset();
                }
                ranShort = ranShort || o.result.outcome == HashOutcome::Retry;
            }
            from = to;
        }
        if (ranShort)  // descriptors are held elsewhere for a moment: try again after it
            std::this_thread::sleep_for(kShortOfDescriptorsPause);
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < jobs.size(); ++i)
            Report(jobs[i], outcomes[i].result, outcomes[i].reader);
        Reported();
    }
}

// Reads the jobs from `from` on that a batch takes, up to `atOnce` files, in one go; returns
// where the next batch starts. A job so read gets a reader answering from what was read, or its
// outcome when its file could not be opened; the others are read on their own.
std::size_t KeyJobs::ReadBatch(std::span<const KeyJob> jobs, std::size_t from, std::size_t atOnce,
                               std::span<Outcome> outcomes, BatchReader& reader, Batch& batch)
{
    batch.parts.clear();
    batch.members.clear();
    std::uint64_t bytes = 0;
    std::size_t next = from;
    for (; next < jobs.size() && batch.members.size() < atOnce; ++next) {
        const std::optional<ReadPlan> plan = PlanKeyReads(jobs[next].file->size, jobs[next].stage, jobs[next].also);
        if (!plan)
            continue;
        if (bytes + plan->bytes > kBatchBytes)
            break;
        batch.members.push_back({next, *plan, 0});
        bytes += plan->bytes;
    }
    if (batch.members.empty() || Abandoned())
        return next;
    batch.arena.Reserve(static_cast<std::size_t>(bytes));
    std::byte* into = batch.arena.data();
    for (Batch::Member& m : batch.members) {
        m.firstPart = batch.parts.size();
        for (std::size_t k = 0; k < m.plan.count; ++k) {
            const auto length = static_cast<std::size_t>(m.plan.parts[k].length);
            batch.parts.push_back({m.plan.parts[k].offset, std::span(into, length)});
            into += length;
        }
    }
    for (const Batch::Member& m : batch.members)
        AddOffered(reader, *jobs[m.job].file, std::span(batch.parts).subspan(m.firstPart, m.plan.count));
    const std::span<const BatchReader::Outcome> read = WhileWaiting([&] { return reader.Run(); });
    for (std::size_t i = 0; i < batch.members.size(); ++i) {
        const Batch::Member& m = batch.members[i];
        Outcome& o = outcomes[m.job];
        std::unique_ptr<FileReader> file;
        if (read[i].opened)
            file = std::make_unique<BatchedFile>(std::span(batch.parts).subspan(m.firstPart, m.plan.count), read[i]);
        bool ranShort = false;
        o.reader = Offered(std::move(file), *jobs[m.job].file, read[i].ranShort, read[i].error, &ranShort);
        o.batched = true;
        if (!o.reader)
            o.result.outcome = ranShort ? HashOutcome::Retry : HashOutcome::Unreadable;
    }
    return next;
}

void KeyJobs::DiskReaderLoop()
{
    Buffers buffers;
    PageBuffer arena;  // for proofs; grows to what they need
    const StopSignal stopped{m_closing, m_control};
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
        MatchFile& file = *job.keys.file;
        if (!job.candidates.empty()) {
            // The descriptors a proof opens are taken together, so that proofs never wait for
            // each other half open.
            const std::size_t wanted = std::min(m_proofTokensAll, 1 + job.candidates.size() + job.companions.size());
            {
                std::unique_lock lock(m_mutex);
                m_tokensFree.wait(lock, [&] { return m_shutdown || m_proofTokens >= wanted; });
                if (m_shutdown)
                    return;
                m_proofTokens -= wanted;
            }
            const ProofResult proof =
                ProveEqual(m_fs, file, job.candidates, job.companions, arena, stopped, wanted, m_learnWholeKeys);
            if (proof.ranShort)  // descriptors are held elsewhere for a moment: try again after it
                std::this_thread::sleep_for(kShortOfDescriptorsPause);
            std::lock_guard lock(m_mutex);
            m_proofTokens += wanted;
            m_tokensFree.notify_all();
            if (proof.ranShort) {
                m_diskJobs.push_back(std::move(job));
                m_diskReady.notify_one();
            } else if (!proof.cut) {  // when cut, the file stays undecided
                m_decisions.ProofDone(file, proof);
            }
            Reported();
        } else {
            if (job.reader)
                ReleaseHeld();
            KeyResult result;
            ReadKeys(job.keys, buffers, result, job.reader, true);
            job.reader.reset();
            if (result.outcome == HashOutcome::Retry)
                std::this_thread::sleep_for(kShortOfDescriptorsPause);
            std::lock_guard lock(m_mutex);
            Report(job.keys, result, job.reader);
            Reported();
        }
    }
}

void KeyJobs::ReadKeys(const KeyJob& job, Buffers& buffers, KeyResult& r, std::unique_ptr<FileReader>& reader,
                       bool mayWait)
{
    const MatchFile& f = *job.file;
    if (Abandoned())
        return;
    bool ranShort = false;
    if (!reader)
        reader = OpenOffered(m_fs, f, &ranShort);
    if (!reader) {
        r.outcome = ranShort ? HashOutcome::Retry : HashOutcome::Unreadable;
        return;
    }
    if (job.stage == Head && job.also == Whole) {
        // A file this small is read whole at once: its head is the start of what was read.
        r.outcome = WholeKey(f, buffers.keys, r.alsoKey, *reader, mayWait);
        if (r.outcome != HashOutcome::Key)
            return;
        r.key = QuickKey(std::span(buffers.keys.data(), static_cast<std::size_t>(kHeadBytes)));
        r.alsoOutcome = HashOutcome::Key;
    } else {
        r.outcome = ComputeKey(f, job.stage, buffers.keys, r.key, *reader, mayWait, nullptr);
        if (r.outcome != HashOutcome::Key)
            return;
        if (job.also != NoStage)
            r.alsoOutcome = ComputeKey(f, job.also, buffers.keys, r.alsoKey, *reader, mayWait, &r.key);
    }
    const bool held = f.size <= kWholeBlock;  // then the whole content is in the buffer
    const ContentDigest* whole = job.stage == Whole ? &r.key
                                 : job.also == Whole && r.alsoOutcome == HashOutcome::Key ? &r.alsoKey
                                 : nullptr;
    if (whole && held)
        r.equal = ProveHeld(*job.file, *whole, std::span(buffers.keys.data(), static_cast<std::size_t>(f.size)),
                             buffers.candidate, mayWait);
    // Keys of a file written to while it was read are keys of no version of it: it equals nothing.
    if (r.outcome == HashOutcome::Key && !StillAsListed(*reader, f)) {
        r.outcome = HashOutcome::Unreadable;
        r.alsoOutcome = HashOutcome::Cut;
        r.equal = nullptr;
    }
}

void KeyJobs::Report(const KeyJob& job, KeyResult& r, std::unique_ptr<FileReader>& reader)
{
    MatchFile& f = *job.file;
    if (r.outcome == HashOutcome::Retry) {  // opened again later, with descriptors to spare
        m_jobs.push_back(KeyJob{job.file, job.stage, NoStage});
        if (job.also != NoStage)
            m_jobs.push_back(KeyJob{job.file, job.also, NoStage});
        return;
    }
    if (r.outcome == HashOutcome::NotCached) {
        m_diskJobs.push_back(DiskJob{job, Held(std::move(reader)), {}, {}});
        m_diskReady.notify_one();
        return;
    }
    if (r.outcome == HashOutcome::Cut)  // when cut, the file stays undecided
        return;
    if (r.equal)
        m_decisions.FoundEqual(f, *r.equal);
    m_decisions.KeyDone(f, job.stage, r.outcome == HashOutcome::Key, r.key);
    if (r.outcome != HashOutcome::Key || job.also == NoStage)
        return;
    if (r.alsoOutcome == HashOutcome::NotCached) {
        m_diskJobs.push_back(DiskJob{KeyJob{job.file, job.also, NoStage}, Held(std::move(reader)), {}, {}});
        m_diskReady.notify_one();
    } else if (r.alsoOutcome != HashOutcome::Cut) {
        m_decisions.KeyDone(f, job.also, r.alsoOutcome == HashOutcome::Key, r.alsoKey);
    }
}

// The file's key at one stage: head = digest of the first 4 KiB (the whole content of a smaller
// file); tail = digest of the last 4 KiB and the head key (`head`, when it is not reported yet);
// whole = a fast hash of the whole content. Without `mayWait` a read that would wait for the disk
// gives NotCached.
KeyJobs::HashOutcome KeyJobs::ComputeKey(const MatchFile& f, Stage s, PageBuffer& buffer, ContentDigest& key,
                                         FileReader& reader, bool mayWait, const ContentDigest* head)
{
    if (s == Whole)
        return WholeKey(f, buffer, key, reader, mayWait);
    const auto [offset, length] = KeyPartOf(s, f.size);
    const HashOutcome read = ReadBlock(reader, std::span(buffer.data(), static_cast<std::size_t>(length)), offset, mayWait);
    if (read != HashOutcome::Key)
        return read;
    std::size_t keyed = static_cast<std::size_t>(length);
    if (s == Tail) {
        // The tail's key covers the head's key too, so that tails only meet within a head. It
        // goes after the bytes read, which keeps the read's destination on a page.
        if (head) {
            std::memcpy(buffer.data() + keyed, head->bytes.data(), sizeof(ContentDigest));
        } else {
            std::lock_guard lock(m_mutex);  // the head key is written under the lock
            std::memcpy(buffer.data() + keyed, f.Key(Head).bytes.data(), sizeof(ContentDigest));
        }
        keyed += sizeof(ContentDigest);
    }
    const std::span<const std::byte> bytes(buffer.data(), keyed);
    // A head that is the whole file is the proof of equality: that one is cryptographic.
    key = s == Head && f.size <= kHeadBytes ? DigestOf(bytes) : QuickKey(bytes);
    return HashOutcome::Key;
}

// Fills `into` from `offset`; a read that would wait for the disk gives NotCached unless `mayWait`.
KeyJobs::HashOutcome KeyJobs::ReadBlock(FileReader& reader, std::span<std::byte> into, std::uint64_t offset,
                                        bool mayWait)
{
    std::size_t got = 0;
    while (got < into.size()) {
        const std::span part = into.subspan(got);
        const std::ptrdiff_t n = WhileWaiting([&] {
            return mayWait ? reader.ReadAt(part, offset + got) : reader.ReadAtIfCached(part, offset + got);
        });
        if (n == FileReader::kNotCached)
            return HashOutcome::NotCached;
        if (n <= 0)
            return HashOutcome::Unreadable;  // an error, or shrank since it was opened
        got += static_cast<std::size_t>(n);
    }
    return HashOutcome::Key;
}

// The whole content's fast hash, block by block. A file that turns out not to be in memory part
// way through is hashed again from the start by a disk reader: that is rare, and simpler than
// handing over the hash state.
KeyJobs::HashOutcome KeyJobs::WholeKey(const MatchFile& f, PageBuffer& buffer, ContentDigest& key,
                                       FileReader& reader, bool mayWait)
{
    buffer.Reserve(kWholeBlock);
    if (f.size <= kWholeBlock) {  // in one go, and the content stays in the buffer
        const auto length = static_cast<std::size_t>(f.size);
        const HashOutcome read = ReadBlock(reader, std::span(buffer.data(), length), 0, mayWait);
        if (read == HashOutcome::Key)
            key = QuickKey(std::span(buffer.data(), length));
        return read;
    }
    reader.AdviseSequential();
    WholeKeyBuilder whole;
    for (std::uint64_t offset = 0; offset < f.size; offset += kWholeBlock) {
        if (Abandoned())
            return HashOutcome::Cut;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kWholeBlock, f.size - offset));
        const HashOutcome read = ReadBlock(reader, std::span(buffer.data(), length), offset, mayWait);
        if (read != HashOutcome::Key)
            return read;
        whole.Add(std::span(buffer.data(), length));
    }
    key = whole.Key();
    return HashOutcome::Key;
}

}  // namespace twinsift::matching

namespace twinsift::matching {

// The file's whole content, held in `content`, against that of the file the decisions pick for
// its whole key (SizeDecisions::WholeRead), read now: that file when they are equal, else
// nullptr (the proof at its turn then sorts it out). What was read is kept for the next files of
// the same content while the budget allows.
MatchFile* KeyJobs::ProveHeld(MatchFile& f, const ContentDigest& whole, std::span<const std::byte> content,
                              PageBuffer& spare, bool mayWait)
{
    MatchFile* other;
    std::shared_ptr<const PageBuffer> resident;
    bool keep;
    {
        std::lock_guard lock(m_mutex);
        other = m_decisions.WholeRead(f, whole);
        if (!other)
            return nullptr;
        if (const auto it = m_resident.find(other); it != m_resident.end())
            resident = it->second;
        // Only a group's first is met again by every later file of its content, and only one met
        // twice is likely to be met more: the first of a pair is met once, and its content kept
        // would take the room for nothing.
        keep = m_decisions.StartsGroup(*other) && !m_metOnce.insert(other).second &&
               m_residentBytes + content.size() <= kResidentBudget;
    }
    if (!resident) {
        auto reader = OpenOffered(m_fs, *other);
        if (!reader)
            return nullptr;
        std::shared_ptr<PageBuffer> copy;
        PageBuffer* into = &spare;
        if (keep) {
            copy = std::make_shared<PageBuffer>(content.size());
            into = copy.get();
        }
        into->Reserve(content.size());
        if (ReadBlock(*reader, std::span(into->data(), content.size()), 0, mayWait) != HashOutcome::Key ||
            !StillAsListed(*reader, *other))
            return nullptr;
        const bool equal = std::memcmp(into->data(), content.data(), content.size()) == 0;
        if (keep) {
            std::lock_guard lock(m_mutex);
            if (m_residentBytes + content.size() <= kResidentBudget && m_resident.emplace(other, copy).second)
                m_residentBytes += content.size();
        }
        return equal ? other : nullptr;
    }
    return std::memcmp(resident->data(), content.data(), content.size()) == 0 ? other : nullptr;
}

}  // namespace twinsift::matching
