#pragma once

#include "criteria.h"
#include "records.h"
#include "scanrun.h"
#include "scanstate.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace twinsift {

class FileSystem;

// Runs one scan at a time on a thread of its own, so the window stays responsive. The window
// reads the progress from Control() and learns of the end through Ended, delivered on the
// window's thread; Stop is Control().RequestStop(), which the scan heeds within a moment.
class ScanJob : public QObject {
    Q_OBJECT
public:
    ScanJob(FileSystem& fs, ScanControl& control, QObject* parent = nullptr);
    ~ScanJob() override;

    // Starts walking; the caller has set the state to Running.
    void Start(const ScanCriteria& criteria, std::vector<TreeNodeState> nodes);
    // Until the scan has handed over its groups. Its thread then frees the scan's records while
    // the window shows the groups; a new scan waits for that.
    bool Running() const { return m_thread.joinable() && !m_delivered; }
    // Waits at most `limit` for the scan to hand over its groups; true when it has.
    bool WaitFor(std::chrono::milliseconds limit);
    // Whether a scan's groups wait to be taken.
    bool HasResult() const { return m_result.valid(); }
    // The groups of the scan that ended (call after Ended).
    ScanGroupList TakeGroups();

signals:
    void Ended();

private:
    void Join();

    FileSystem& m_fs;
    ScanControl& m_control;
    std::thread m_thread;
    std::future<ScanGroupList> m_result;
    std::atomic<bool> m_delivered{false};
};

}  // namespace twinsift
