#include "matcher.h"

#include "grouppublication.h"
#include "keycache.h"
#include "keyjobs.h"
#include "memorytuning.h"
#include "sizedecisions.h"

#include <chrono>
#include <mutex>

// How files become groups
// =======================
//
//   walk ──Offer──▶ SizeDecisions (sizedecisions.cpp): each size on its own, in offer order
//                        │    ▲                 │
//            key requests│    │keys, proofs     │ a file joins a group
//                        ▼    │                 ▼
//   KeyJobs (keyjobs.cpp):                 GroupPublication (grouppublication.cpp):
//     workers: head (4 KiB) ─▶ tail         counters now; the groups once Finish is called,
//     (last 4 KiB) ─▶ whole (fast hash of    or, for a window that keeps them all, the
//     the whole content, only where many     groups that changed, every 100 ms as the walk
//     groups share the earlier keys), from   goes on (HandOverWhileScanning)
//     memory only; where heads rarely tell
//     a size's files apart, the next key is
//     read in the same opening; a small
//     file's whole content, once read, is
//     compared with its group's first
//     disk readers: the same from disk,
//     and the whole-content proof
//     (wholeproof.cpp) of a file against
//     the groups whose keys it shares
//
// At every stage the groups of a size are found by their first file's key in a hash index, so
// deciding a file costs the same however many groups its size holds. Keys only tell candidates
// apart; a file's equality with a group is proven on the whole contents (small files are covered
// whole by the head, whose digest is cryptographic). A file that cannot be read through, or
// changed size, equals nothing. Proofs run while the walk goes on, and a size waits only for its
// own files, so the counters climb with the walk.
//
// With a digest cache (keycache.cpp), a file that is still exactly as an earlier scan met it
// gives that scan's keys without being read, and files that scan proved equal byte for byte
// carry a shared mark that proves them equal again; everything else is read as above. What this
// scan read is kept for the next once it finishes.
//
// Stop: every size keeps the files decided so far, which are a prefix of that size's files in
// offer order; files under way equal nothing and are left out. The groups are then exactly the
// rules applied to those prefixes, and the counters, moved at each decision, tell the same.

namespace twinsift {

class ContentMatcher::Impl {
public:
    Impl(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control, matching::KeyCache* cache)
        : m_control(control),
          m_keyCache(cache),
          m_publication(control),
          m_jobs(fs, control, m_mutex, m_decisions, cache != nullptr),
          m_decisions(criteria, m_jobs, m_publication)
    {
        m_jobs.Start();
    }

    // The threads report to the decisions: they end first.
    ~Impl() { m_jobs.Stop(); }

    void Offer(std::vector<OfferedFile>& batch)
    {
        if (batch.empty())
            return;
        {
            std::lock_guard lock(m_mutex);
            for (OfferedFile& offered : batch)
                m_decisions.Add(offered);
            m_jobs.WakeWorkers();
        }
        batch.clear();
        if (HandOverDue())
            HandOver();
    }

    void HandOverWhileScanning(HandOverSink take, std::chrono::milliseconds every)
    {
        m_handOver = std::move(take);
        m_handOverEvery = every;
        m_publication.KeepChanges();
        m_lastHandOver = Clock::now();
    }

    void Finish(GroupSelection selection, const GroupSink& take)
    {
        AwaitDecisions();
        std::lock_guard lock(m_mutex);
        m_jobs.DropQueues();
        // The indexes go before what is kept for the digest cache is gathered and the groups are
        // built, so neither takes memory together with them; a stopped scan keeps them until the
        // matcher goes, as its groups are awaited. Their many small pieces would not serve what
        // comes next, of other sizes: they go back to the system.
        if (!m_control.StopRequested()) {
            m_decisions.DropIndexes();
            ReturnFreedMemory();
        }
        Remember();
        matching::BuildGroups(m_decisions.Groups(), m_decisions.Files(), selection, take);
    }

    void FinishHandingOver()
    {
        AwaitDecisions();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.DropQueues();
            // As in Finish: the indexes go before the last groups are handed over, which is when
            // the window holds the most.
            if (!m_control.StopRequested())
                m_decisions.DropIndexes();
        }
        if (m_handOver)
            HandOver();
        std::lock_guard lock(m_mutex);
        Remember();
    }

private:
    using Clock = std::chrono::steady_clock;

    // Until every offered file is decided or the scan is stopped; then no decision is made any
    // more.
    void AwaitDecisions()
    {
        {
            std::unique_lock lock(m_mutex);
            while (m_decisions.Undecided() > 0 && !m_control.StopRequested()) {
                m_jobs.WaitForResults(lock, std::chrono::milliseconds(10));
                if (HandOverDue()) {
                    lock.unlock();
                    HandOver();
                    lock.lock();
                }
            }
        }
        m_jobs.Stop();
    }

    // What this scan read goes to the digest cache, for the next: not after a stop, which
    // would keep little and delay the stop.
    void Remember()
    {
        if (m_keyCache && !m_control.StopRequested())
            m_keyCache->KeepAll(m_decisions.Files(), m_decisions.Groups());
    }

    bool HandOverDue() const { return m_handOver && Clock::now() - m_lastHandOver >= m_handOverEvery; }

    // The groups that changed since the last hand-over are noted under the lock and built
    // outside it, so the workers go on deciding meanwhile.
    void HandOver()
    {
        matching::GroupPublication::Changes changes;
        {
            std::lock_guard lock(m_mutex);
            changes = m_publication.TakeChanges(m_decisions.Groups());
        }
        m_lastHandOver = Clock::now();
        if (!changes.changed.empty() || !changes.dropped.empty())
            m_handOver(m_records.HandOver(std::move(changes)));
    }

    ScanControl& m_control;
    matching::KeyCache* const m_keyCache;
    std::mutex m_mutex;
    matching::GroupPublication m_publication;
    matching::KeyJobs m_jobs;
    matching::SizeDecisions m_decisions;
    HandOverSink m_handOver;
    std::chrono::milliseconds m_handOverEvery{0};
    Clock::time_point m_lastHandOver;
    matching::GroupRecords m_records;
};

ContentMatcher::ContentMatcher(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                               matching::KeyCache* cache)
    : m_impl(std::make_unique<Impl>(fs, criteria, control, cache))
{
}

ContentMatcher::~ContentMatcher() = default;

void ContentMatcher::Offer(std::vector<OfferedFile>& files)
{
    m_impl->Offer(files);
}

void ContentMatcher::Finish(GroupSelection selection, const GroupSink& take)
{
    m_impl->Finish(selection, take);
}

void ContentMatcher::HandOverWhileScanning(HandOverSink take, std::chrono::milliseconds every)
{
    m_impl->HandOverWhileScanning(std::move(take), every);
}

void ContentMatcher::FinishHandingOver()
{
    m_impl->FinishHandingOver();
}

}  // namespace twinsift
