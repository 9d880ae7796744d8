#include "scanjob.h"

#include "digestcache.h"
#include "liverows.h"
#include "memorytuning.h"

#include <QMetaObject>

#include <cstdio>
#include <future>
#include <memory>

namespace twinsift {
namespace {

// Storage for the window's rows, made ready ahead of them on a thread of its own:
// taking tens of megabytes of fresh memory costs tens of milliseconds (a page costs
// microseconds, on a virtual machine ten and more), which neither the window nor the walk should
// wait for.
class ListStorageAhead {
public:
    explicit ListStorageAhead(const ScanControl& control) : m_control(control) {}
    ~ListStorageAhead() { Drop(); }

    // Called with the rows the counters tell: storage made ready since the last call, if any.
    ListStorage Take(std::size_t rows)
    {
        ListStorage ready;
        if (m_making.valid() && m_making.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ready = m_making.get();
        // Made again once half the spare room is taken, so that it is ready before the rest is;
        // each time the window moves its rows over, so the room grows by a bounded step rather
        // than doubling, and the pages of two lists twice the rows' size are never held at once.
        if (!m_making.valid() && rows + SpareRoom(rows) / 2 > m_rows && !m_control.StopRequested()) {
            m_rows = rows + SpareRoom(rows);
            m_making = std::async(std::launch::async, [this, rows = m_rows] { return Make(rows); });
        }
        return ready;
    }

    // Lets go of storage still being made, at once.
    void Drop()
    {
        if (m_making.valid())
            m_making.get();
    }

private:
    // A stopped scan needs no more storage, and the window its thread's share of the machine:
    // the pages are taken a few megabytes at a time, and no more once Stop is pressed. Storage
    // not made ready is not handed over: the window would pay for its pages after all.
    template <typename List>
    bool MakeReady(List& list, std::size_t capacity) const
    {
        constexpr std::size_t kStep = (4 << 20) / sizeof(typename List::value_type);
        list.reserve(capacity);
        while (list.size() < capacity) {
            if (m_control.StopRequested())
                return false;
            list.resize(std::min(capacity, list.size() + kStep));  // every element is written
        }
        list.clear();
        return true;
    }

    ListStorage Make(std::size_t rows) const
    {
        ListStorage storage;
        if (!MakeReady(storage.rows, rows))
            return {};
        return storage;
    }

    const ScanControl& m_control;
    std::future<ListStorage> m_making;
    std::size_t m_rows = 0;  // rows of the storage asked for last
};

}  // namespace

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
        m_pendingStorage = {};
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
        ListStorageAhead storageAhead(m_control);
        const auto send = [this, &storageAhead](GroupHandOver handOver) {
            const auto rows = static_cast<std::size_t>(m_control.DuplicateGroups()) +
                              static_cast<std::size_t>(m_control.FilesInDuplicateGroups());
            ListStorage storage = storageAhead.Take(rows);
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
                if (storage.rows.capacity() > m_pendingStorage.rows.capacity())
                    std::swap(m_pendingStorage, storage);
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
        storageAhead.Drop();
        ReturnFreedMemory();
    });
}

void ScanJob::DeliverPending()
{
    GroupHandOver changes;
    ListStorage storage;
    {
        std::lock_guard lock(m_pendingMutex);
        changes.started.swap(m_pending.started);
        changes.joined.swap(m_pending.joined);
        changes.dropped.swap(m_pending.dropped);
        std::swap(storage, m_pendingStorage);
        m_pendingPosted = false;
    }
    emit GroupsHandedOver(changes, storage);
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
