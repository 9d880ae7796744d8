#include "scanjob.h"

#include "digestcache.h"
#include "memorytuning.h"

#include <QMetaObject>

#include <cstdio>
#include <memory>

namespace twinsift {

ScanJob::ScanJob(FileSystem& fs, ScanControl& control, QObject* parent) : QObject(parent), m_fs(fs), m_control(control) {}

ScanJob::~ScanJob()
{
    if (Running())
        m_control.RequestStop();
    Join();
}

void ScanJob::Start(const ScanCriteria& criteria, std::vector<TreeNodeState> nodes, std::string cacheFolder)
{
    Join();
    std::promise<std::vector<ScanRoot>> outcome;
    m_outcome = outcome.get_future();
    m_ended = false;
    {
        std::lock_guard lock(m_pendingMutex);
        m_pending = {};
        m_pendingPosted = false;
    }
    m_shown = {};
    m_shownSaid = false;
    m_thread = std::thread([this, criteria, nodes = std::move(nodes), outcome = std::move(outcome),
                            shown = m_shown.get_future(), cacheFolder = std::move(cacheFolder)]() mutable {
        // The job outlives its thread (its destructor joins); a call queued to a job destroyed
        // meanwhile is dropped by Qt.
        // The groups go over while the scan runs, as they are decided, so the window builds its
        // list meanwhile and a stop has little left to show.
        const auto send = [this](GroupHandOver handOver) {
            bool post = false;
            {
                // Hand-overs the window has not taken yet are joined into one: it then merges
                // their rows in one pass, and never falls behind.
                std::lock_guard lock(m_pendingMutex);
                for (StartedGroup& started : handOver.started)
                    m_pending.started.push_back(std::move(started));
                for (JoinedFile& joined : handOver.joined)
                    m_pending.joined.push_back(std::move(joined));
                for (DroppedFile& dropped : handOver.dropped)
                    m_pending.dropped.push_back(dropped);
                post = !m_pendingPosted;
                m_pendingPosted = true;
            }
            if (post)
                QMetaObject::invokeMethod(this, [this] { DeliverPending(); }, Qt::QueuedConnection);
        };
        bool ended = false;
        const auto end = [this, &ended] {
            ended = true;
            m_ended = true;
            QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
        };
        // A cache that cannot be used is said in one line where a developer or a bug report
        // sees it; the scan goes on without it, and the user needs no box for that.
        const std::unique_ptr<DigestCache> cache =
            cacheFolder.empty() ? nullptr : DigestCache::Open(cacheFolder, [](const std::string& line) {
                std::fprintf(stderr, "twinsift: %s\n", line.c_str());
            });
        try {
            ScanTickedFoldersHandingOver(m_fs, criteria, m_control, nodes, send, [&](std::vector<ScanRoot> roots) {
                // Ended first: whoever sees the outcome ready must see the scan not running.
                end();
                outcome.set_value(std::move(roots));
                shown.wait_for(std::chrono::seconds(1));
            }, cache.get());
        } catch (...) {
            // The scan failed as a whole (out of memory, say): the window says so.
            if (!ended) {
                end();
                outcome.set_exception(std::current_exception());
            }
        }
        // The scan's records are freed by now: the memory kept for the next allocations while
        // the rows were built goes back to the system.
        ReturnFreedMemory();
    });
}

void ScanJob::DeliverPending()
{
    GroupHandOver changes;
    {
        std::lock_guard lock(m_pendingMutex);
        changes.started.swap(m_pending.started);
        changes.joined.swap(m_pending.joined);
        changes.dropped.swap(m_pending.dropped);
        m_pendingPosted = false;
    }
    emit GroupsHandedOver(changes);
}

bool ScanJob::WaitFor(std::chrono::milliseconds limit)
{
    if (!m_outcome.valid())
        return true;
    return m_outcome.wait_for(limit) == std::future_status::ready;
}

void ScanJob::GroupsShown()
{
    if (!m_shownSaid) {
        m_shownSaid = true;
        m_shown.set_value();
    }
}

std::vector<ScanRoot> ScanJob::TakeOutcome()
{
    return m_outcome.valid() ? m_outcome.get() : std::vector<ScanRoot>();
}

void ScanJob::Join()
{
    GroupsShown();  // or no one will
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace twinsift
