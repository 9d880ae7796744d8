#include "scanjob.h"

#include "liverows.h"

#include <QMetaObject>

#include <future>
#include <memory>

namespace twinsift {
namespace {

// Storage for the window's rows, made ready ahead of them on a thread of its own: taking tens of
// megabytes of fresh memory costs tens of milliseconds (a page costs microseconds, on a virtual
// machine ten and more), which neither the window nor the walk should wait for.
class RowStorageAhead {
public:
    // Called with the rows the counters tell: storage made ready since the last call, if any.
    ResultRowList Take(std::size_t rows)
    {
        ResultRowList ready;
        if (m_making.valid() && m_making.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ready = m_making.get();
        if (!m_making.valid() && rows * 4 > m_capacity * 3) {
            m_capacity = std::max<std::size_t>(2 * rows, 65536);
            m_making = std::async(std::launch::async, [capacity = m_capacity] {
                ResultRowList storage;
                GrowRowStorage(storage, capacity);
                return storage;
            });
        }
        return ready;
    }

private:
    std::future<ResultRowList> m_making;
    std::size_t m_capacity = 0;  // of the storage asked for last
};

}  // namespace

ScanJob::ScanJob(FileSystem& fs, ScanControl& control, QObject* parent) : QObject(parent), m_fs(fs), m_control(control) {}

ScanJob::~ScanJob()
{
    if (Running())
        m_control.RequestStop();
    Join();
}

void ScanJob::Start(const ScanCriteria& criteria, std::vector<TreeNodeState> nodes)
{
    Join();
    std::promise<void> outcome;
    m_outcome = outcome.get_future();
    m_ended = false;
    m_shown = {};
    m_shownSaid = false;
    m_thread = std::thread([this, criteria, nodes = std::move(nodes), outcome = std::move(outcome),
                            shown = m_shown.get_future()]() mutable {
        // The job outlives its thread (its destructor joins); a call queued to a job destroyed
        // meanwhile is dropped by Qt.
        // The groups go over while the scan runs, as they are decided, so the window builds its
        // list meanwhile and a stop has little left to show.
        RowStorageAhead storageAhead;
        const auto send = [this, &storageAhead](GroupHandOver handOver) {
            struct Changes {
                GroupHandOver groups;
                ResultRowList storage;
            };
            const auto rows = static_cast<std::size_t>(m_control.DuplicateGroups() + m_control.FilesInDuplicateGroups());
            auto changes = std::make_shared<Changes>(Changes{std::move(handOver), storageAhead.Take(rows)});
            QMetaObject::invokeMethod(
                this, [this, changes] { emit GroupsHandedOver(changes->groups, changes->storage); }, Qt::QueuedConnection);
        };
        bool ended = false;
        const auto end = [this, &ended] {
            ended = true;
            m_ended = true;
            QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
        };
        try {
            ScanTickedFoldersHandingOver(m_fs, criteria, m_control, nodes, send, [&] {
                // Ended first: whoever sees the outcome ready must see the scan not running.
                end();
                outcome.set_value();
                shown.wait_for(std::chrono::seconds(1));
            });
        } catch (...) {
            // The scan failed as a whole (out of memory, say): the window says so.
            if (!ended) {
                end();
                outcome.set_exception(std::current_exception());
            }
        }
    });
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

void ScanJob::TakeOutcome()
{
    if (m_outcome.valid())
        m_outcome.get();
}

void ScanJob::Join()
{
    GroupsShown();  // or no one will
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace twinsift
