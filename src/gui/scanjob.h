#pragma once

#include "criteria.h"
#include "records.h"
#include "scanrun.h"
#include "scanstate.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace twinsift {

class FileSystem;

// Runs one scan at a time on a thread of its own, so the window stays responsive. The window
// reads the progress from Control(), receives the groups through GroupsHandedOver while the scan
// decides them, and learns of the end through Ended, all delivered on the window's thread; Stop is Control().RequestStop(), which the scan heeds within a moment.
class ScanJob : public QObject {
    Q_OBJECT
public:
    ScanJob(FileSystem& fs, ScanControl& control, QObject* parent = nullptr);
    ~ScanJob() override;

    // Starts walking; the caller has set the state to Running. With a `cacheFolder`, the digest
    // cache there answers for files earlier scans read (see DigestCache).
    void Start(const ScanCriteria& criteria, std::vector<TreeNodeState> nodes, std::string cacheFolder = {});
    // Until the scan has handed over its last group. Its thread then frees the scan's records
    // while the window shows the groups; a new scan waits for that.
    bool Running() const { return m_thread.joinable() && !m_ended; }
    // Waits at most `limit` for the scan to end; true when it has.
    bool WaitFor(std::chrono::milliseconds limit);
    // Whether an ended scan's outcome waits to be taken.
    bool HasResult() const { return m_outcome.valid(); }
    // Takes the outcome of the scan that ended (call after Ended): the folders it walked, as
    // given and as found; throws what made it fail.
    std::vector<ScanRoot> TakeOutcome();
    // The groups are on screen: the scan's thread may now free its records, which it holds
    // until then (for a second at most) so as not to slow the window down.
    void GroupsShown();

signals:
    // The groups of two or more files that changed since the last hand-over (see
    // ContentMatcher::HandOverWhileScanning); the receiver may move them out.
    void GroupsHandedOver(GroupHandOver& changes);
    void Ended();

private:
    void Join();
    // On the window's thread: what the scan handed over since the last delivery.
    void DeliverPending();

    FileSystem& m_fs;
    ScanControl& m_control;
    std::thread m_thread;
    std::future<std::vector<ScanRoot>> m_outcome;
    std::promise<void> m_shown;
    bool m_shownSaid = false;
    std::atomic<bool> m_ended{false};
    std::mutex m_pendingMutex;
    GroupHandOver m_pending;
    bool m_pendingPosted = false;
};

}  // namespace twinsift
