#pragma once

#include "batchedfile.h"
#include "filesystem.h"
#include "matchrecords.h"
#include "pagebuffer.h"
#include "readerthreads.h"
#include "scanstate.h"
#include "sizedecisions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace twinsift::matching {

// The threads that read files for the decisions. Workers, as many as the cores, take key jobs a
// batch at a time and never wait for the disk: a file whose bytes are not in memory yet goes,
// still open, to the disk readers, which are many so that many reads are in flight when the
// cache is cold. Proofs read whole files, so they go to the disk readers from the start.
// Results are handed to SizeDecisions under the matcher's lock, which the requests come under.
class KeyJobs final : public MatchWork {
public:
    // With `learnWholeKeys`, proofs work out the whole keys of the files they read through, for
    // the digest cache (KeyCache::Learn).
    KeyJobs(FileSystem& fs, ScanControl& control, std::mutex& lock, SizeDecisions& decisions, bool learnWholeKeys);
    ~KeyJobs() override;
    KeyJobs(const KeyJobs&) = delete;
    KeyJobs& operator=(const KeyJobs&) = delete;

    // Starts the threads; `decisions` must be built by then.
    void Start();
    // Ends the threads; a job under way is cut short at its next block.
    void Stop();

    // Under the lock:
    void RequestKey(MatchFile& file, Stage stage) override;
    void RequestProof(MatchFile& file, std::vector<MatchFile*> candidates,
                      std::vector<MatchFile*> companions) override;
    std::size_t FilesAtOnce() const override { return m_proofTokensAll; }
    // Wakes as many idle workers as there is work for, once a batch of requests is queued.
    void WakeWorkers();
    // Waits until results came in or `limit` passed.
    void WaitForResults(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit);
    void DropQueues();

private:
    // Under the lock, once a thread has reported: whoever waits for results, and the idle
    // workers the decisions gave work to, are woken.
    void Reported();

    struct KeyJob {
        MatchFile* file = nullptr;
        Stage stage = Head;
        Stage also = NoStage;  // a later stage read in the same opening of the file
    };
    struct DiskJob {
        KeyJob keys;
        std::unique_ptr<FileReader> reader;  // a key job's file, already open
        std::vector<MatchFile*> candidates;  // a proof's, else empty
        std::vector<MatchFile*> companions;  // a proof's
    };
    // Retry: the file could not be opened for want of descriptors, held elsewhere for a moment.
    enum class HashOutcome { Key, Unreadable, Cut, NotCached, Retry };
    // What reading a key job gave.
    struct KeyResult {
        HashOutcome outcome = HashOutcome::Cut;
        ContentDigest key;
        HashOutcome alsoOutcome = HashOutcome::Cut;
        ContentDigest alsoKey;
        MatchFile* equal = nullptr;  // another file its whole content was found equal to, if any
    };
    // A thread's read buffers.
    struct Buffers {
        PageBuffer keys{kHeadBytes + sizeof(ContentDigest)};
        PageBuffer candidate;
    };

    // What a worker's job came to.
    struct Outcome {
        KeyResult result;
        std::unique_ptr<FileReader> reader;  // kept open when the bytes must come from the disk
        bool batched = false;                // read by a batch: `reader` answers from what it read
    };
    // A worker's batch: the parts its jobs read, and where they are read into.
    struct Batch {
        struct Member {
            std::size_t job = 0;
            ReadPlan plan;
            std::size_t firstPart = 0;
        };
        std::vector<Member> members;
        std::vector<BatchReader::Part> parts;
        PageBuffer arena;
    };

    void WorkerLoop();
    std::size_t ReadBatch(std::span<const KeyJob> jobs, std::size_t from, std::size_t atOnce,
                          std::span<Outcome> outcomes, BatchReader& reader, Batch& batch);
    void DiskReaderLoop();
    void ReadKeys(const KeyJob& job, Buffers& buffers, KeyResult& r, std::unique_ptr<FileReader>& reader,
                  bool mayWait);
    // Hands what was read to the decisions; under the lock. A part that must come from the disk
    // goes to the disk readers, with the file still open.
    void Report(const KeyJob& job, KeyResult& r, std::unique_ptr<FileReader>& reader);
    std::unique_ptr<FileReader> Held(std::unique_ptr<FileReader> reader);
    void ReleaseHeld();
    HashOutcome ComputeKey(const MatchFile& f, Stage s, PageBuffer& buffer, ContentDigest& key, FileReader& reader,
                           bool mayWait, const ContentDigest* head);
    static HashOutcome ReadBlock(FileReader& reader, std::span<std::byte> into, std::uint64_t offset, bool mayWait);
    HashOutcome WholeKey(const MatchFile& f, PageBuffer& buffer, ContentDigest& key, FileReader& reader,
                         bool mayWait);
    MatchFile* ProveHeld(MatchFile& f, const ContentDigest& whole, std::span<const std::byte> content,
                           PageBuffer& spare, bool mayWait);
    bool Abandoned() const { return m_closing.load(std::memory_order_relaxed) || m_control.StopRequested(); }

    FileSystem& m_fs;
    ScanControl& m_control;
    std::mutex& m_mutex;
    SizeDecisions& m_decisions;
    const bool m_learnWholeKeys;
    std::condition_variable m_jobReady;
    std::condition_variable m_diskReady;
    std::condition_variable m_results;
    std::condition_variable m_tokensFree;
    std::size_t m_proofTokensAll = 2;  // descriptors for the proofs' files, and at most as many held
    std::size_t m_proofTokens = 2;     // free of them
    std::size_t m_heldReaders = 0;     // files held open in the disk readers' queue
    std::deque<KeyJob> m_jobs;
    std::deque<DiskJob> m_diskJobs;
    int m_idleWorkers = 0;
    unsigned m_workerCount = 0;
    bool m_shutdown = false;
    std::atomic<bool> m_closing{false};
    ReaderThreads m_threads;
    // The contents of group firsts that whole contents read by the workers were compared with
    // more than once, by file, up to a budget: later files of the same content are proven
    // without reading the first again.
    std::unordered_map<const MatchFile*, std::shared_ptr<const PageBuffer>> m_resident;
    std::size_t m_residentBytes = 0;
    std::unordered_set<const MatchFile*> m_metOnce;  // group firsts read once to compare with
};

}  // namespace twinsift::matching
