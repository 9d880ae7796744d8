#pragma once

#include "filesystem.h"
#include "matchrecords.h"
#include "pagebuffer.h"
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
#include <vector>

namespace twinsift::matching {

// The threads that read files for the decisions. Workers, as many as the cores, take key jobs a
// batch at a time and never wait for the disk: a file whose bytes are not in memory yet goes,
// still open, to the disk readers, which are many so that many reads are in flight when the
// cache is cold. Proofs read whole files, so they go to the disk readers from the start.
// Results are handed to SizeDecisions under the matcher's lock, which the requests come under.
class KeyJobs final : public MatchWork {
public:
    KeyJobs(FileSystem& fs, ScanControl& control, std::mutex& lock, SizeDecisions& decisions);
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
    // Wakes as many idle workers as there is work for, once a batch of requests is queued.
    void WakeWorkers();
    // Waits until results came in or `limit` passed.
    void WaitForResults(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit);
    void DropQueues();

private:
    struct KeyJob {
        MatchFile* file = nullptr;
        Stage stage = Head;
    };
    struct DiskJob {
        MatchFile* file = nullptr;
        Stage stage = Head;
        std::unique_ptr<FileReader> reader;  // a key job's file, already open
        std::vector<MatchFile*> candidates;  // a proof's, else empty
        std::vector<MatchFile*> companions;  // a proof's
    };
    enum class HashOutcome { Key, Unreadable, Cut, NotCached };

    void WorkerLoop();
    void DiskReaderLoop();
    HashOutcome ComputeKey(const MatchFile& f, Stage s, PageBuffer& buffer, ContentDigest& key,
                           std::unique_ptr<FileReader>& reader, bool mayWait);
    static HashOutcome ReadBlock(FileReader& reader, std::span<std::byte> into, std::uint64_t offset, bool mayWait);
    HashOutcome WholeKey(const MatchFile& f, PageBuffer& buffer, ContentDigest& key, FileReader& reader,
                         bool mayWait);
    bool Abandoned() const { return m_closing.load(std::memory_order_relaxed) || m_control.StopRequested(); }

    FileSystem& m_fs;
    ScanControl& m_control;
    std::mutex& m_mutex;
    SizeDecisions& m_decisions;
    std::condition_variable m_jobReady;
    std::condition_variable m_diskReady;
    std::condition_variable m_results;
    std::deque<KeyJob> m_jobs;
    std::deque<DiskJob> m_diskJobs;
    int m_idleWorkers = 0;
    unsigned m_workerCount = 0;
    bool m_shutdown = false;
    std::atomic<bool> m_closing{false};
    std::vector<std::thread> m_threads;
};

}  // namespace twinsift::matching
