#include "keyjobs.h"

#include "wholeproof.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

namespace twinsift::matching {
namespace {

constexpr std::size_t kMaxJobsAtOnce = 64;  // key jobs a worker takes in one go
constexpr unsigned kDiskReaders = 8;
constexpr std::size_t kWholeBlock = 256 * 1024;  // read and hashed at a time for a whole key

// The head and tail keys of files larger than the head only tell candidates apart: equality is
// then proven on the whole contents. A fast 128-bit hash does for them.
ContentDigest KeyOf(const XXH128_hash_t& h)
{
    ContentDigest key;
    std::memcpy(key.bytes.data(), &h.low64, sizeof h.low64);
    std::memcpy(key.bytes.data() + sizeof h.low64, &h.high64, sizeof h.high64);
    return key;
}

ContentDigest QuickKey(std::span<const std::byte> bytes)
{
    return KeyOf(XXH3_128bits(bytes.data(), bytes.size()));
}

}  // namespace

KeyJobs::KeyJobs(FileSystem& fs, ScanControl& control, std::mutex& lock, SizeDecisions& decisions)
    : m_fs(fs), m_control(control), m_mutex(lock), m_decisions(decisions)
{
}

KeyJobs::~KeyJobs()
{
    Stop();
}

void KeyJobs::Start()
{
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    m_workerCount = cores + 1;
    for (unsigned i = 0; i < m_workerCount; ++i)
        m_threads.emplace_back([this] { WorkerLoop(); });
    for (unsigned i = 0; i < kDiskReaders; ++i)
        m_threads.emplace_back([this] { DiskReaderLoop(); });
}

void KeyJobs::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_threads.empty())
            return;
        m_shutdown = true;
        m_closing = true;
    }
    m_jobReady.notify_all();
    m_diskReady.notify_all();
    for (auto& t : m_threads)
        t.join();
    m_threads.clear();
}

void KeyJobs::RequestKey(MatchFile& file, Stage stage)
{
    m_jobs.push_back(KeyJob{&file, stage});
}

void KeyJobs::RequestProof(MatchFile& file, std::vector<MatchFile*> candidates, std::vector<MatchFile*> companions)
{
    m_diskJobs.push_back(DiskJob{&file, NoStage, nullptr, std::move(candidates), std::move(companions)});
    m_diskReady.notify_one();
}

void KeyJobs::WakeWorkers()
{
    if (m_idleWorkers == 0 || m_jobs.empty())
        return;
    if (m_jobs.size() > 1 && m_idleWorkers > 1)
        m_jobReady.notify_all();
    else
        m_jobReady.notify_one();
}

void KeyJobs::WaitForResults(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit)
{
    m_results.wait_for(lock, limit);
}

void KeyJobs::DropQueues()
{
    decltype(m_jobs)().swap(m_jobs);
    decltype(m_diskJobs)().swap(m_diskJobs);
}

void KeyJobs::WorkerLoop()
{
    PageBuffer buffer(kHeadBytes + sizeof(ContentDigest));
    std::vector<KeyJob> jobs;
    struct Outcome {
        HashOutcome outcome;
        ContentDigest key;
        std::unique_ptr<FileReader> reader;  // kept open when the bytes must come from the disk
    };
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
            const std::size_t share = std::clamp<std::size_t>(m_jobs.size() / m_workerCount, 1, kMaxJobsAtOnce);
            do {
                jobs.push_back(m_jobs.front());
                m_jobs.pop_front();
            } while (jobs.size() < share && !m_jobs.empty());
        }
        outcomes.clear();
        for (const KeyJob& job : jobs) {
            Outcome& o = outcomes.emplace_back();
            o.outcome = ComputeKey(*job.file, job.stage, buffer, o.key, o.reader, false);
            if (o.outcome != HashOutcome::NotCached)
                o.reader.reset();
        }
        std::lock_guard lock(m_mutex);
        bool handedOver = false;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            Outcome& o = outcomes[i];
            if (o.outcome == HashOutcome::NotCached) {
                m_diskJobs.push_back(DiskJob{jobs[i].file, jobs[i].stage, std::move(o.reader), {}, {}});
                handedOver = true;
            } else if (o.outcome != HashOutcome::Cut) {  // when cut, the file stays undecided
                m_decisions.KeyDone(*jobs[i].file, jobs[i].stage, o.outcome == HashOutcome::Key, o.key);
            }
        }
        if (handedOver)
            m_diskReady.notify_all();
        m_results.notify_all();
        WakeWorkers();
    }
}

void KeyJobs::DiskReaderLoop()
{
    PageBuffer buffer(kHeadBytes + sizeof(ContentDigest));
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
        const bool proving = !job.candidates.empty();
        ProofResult proof;
        HashOutcome outcome = HashOutcome::Cut;
        ContentDigest key;
        if (proving) {
            proof = ProveEqual(m_fs, *job.file, job.candidates, job.companions, arena, stopped);
        } else {
            outcome = ComputeKey(*job.file, job.stage, buffer, key, job.reader, true);
            job.reader.reset();
        }
        std::lock_guard lock(m_mutex);
        // When cut, the file stays undecided.
        if (proving && !proof.cut)
            m_decisions.ProofDone(*job.file, proof);
        else if (!proving && outcome != HashOutcome::Cut)
            m_decisions.KeyDone(*job.file, job.stage, outcome == HashOutcome::Key, key);
        m_results.notify_all();
        WakeWorkers();
    }
}

// The file's key at one stage: head = digest of the first 4 KiB (the whole content of a smaller
// file); tail = digest of the last 4 KiB and the head key; whole = a fast hash of the whole
// content. `reader` is the file when already open, else it is opened here. Without `mayWait` a
// read that would wait for the disk gives NotCached, the file left open in `reader`.
KeyJobs::HashOutcome KeyJobs::ComputeKey(const MatchFile& f, Stage s, PageBuffer& buffer, ContentDigest& key,
                                         std::unique_ptr<FileReader>& reader, bool mayWait)
{
    if (Abandoned())
        return HashOutcome::Cut;
    if (!reader)
        reader = OpenOffered(m_fs, f);
    if (!reader)
        return HashOutcome::Unreadable;
    if (s == Whole)
        return WholeKey(f, buffer, key, *reader, mayWait);
    const std::uint64_t length = s == Head ? std::min(f.size, kHeadBytes) : kTailBytes;
    const std::uint64_t offset = s == Head ? 0 : f.size - kTailBytes;
    const HashOutcome read = ReadBlock(*reader, std::span(buffer.data(), static_cast<std::size_t>(length)), offset, mayWait);
    if (read != HashOutcome::Key)
        return read;
    std::size_t keyed = static_cast<std::size_t>(length);
    if (s == Tail) {
        // The tail's key covers the head's key too, so that tails only meet within a head. It
        // goes after the bytes read, which keeps the read's destination on a page.
        std::lock_guard lock(m_mutex);  // the head key is written under the lock
        std::memcpy(buffer.data() + keyed, f.Key(Head).bytes.data(), sizeof(ContentDigest));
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
        const std::ptrdiff_t n = mayWait ? reader.ReadAt(part, offset + got) : reader.ReadAtIfCached(part, offset + got);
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
    if (f.size >= kWholeBlock)
        reader.AdviseSequential();
    XXH3_state_t* state = XXH3_createState();
    if (!state)
        throw std::bad_alloc();
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> owned(state, &XXH3_freeState);
    XXH3_128bits_reset(state);
    for (std::uint64_t offset = 0; offset < f.size; offset += kWholeBlock) {
        if (Abandoned())
            return HashOutcome::Cut;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kWholeBlock, f.size - offset));
        const HashOutcome read = ReadBlock(reader, std::span(buffer.data(), length), offset, mayWait);
        if (read != HashOutcome::Key)
            return read;
        XXH3_128bits_update(state, buffer.data(), length);
    }
    key = KeyOf(XXH3_128bits_digest(state));
    return HashOutcome::Key;
}

}  // namespace twinsift::matching
