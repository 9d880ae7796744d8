#include "scanjob.h"

#include <QMetaObject>

#include <memory>

namespace twinsift {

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
        // Groups go over in batches, so the window makes the rows of one while this thread
        // makes the next.
        constexpr std::size_t kBatch = 1024;
        ScanGroupList batch;
        const auto send = [this, &batch] {
            auto groups = std::make_shared<ScanGroupList>(std::move(batch));
            batch = {};
            QMetaObject::invokeMethod(this, [this, groups] { emit GroupsFound(*groups); }, Qt::QueuedConnection);
        };
        bool ended = false;
        const auto end = [this, &ended] {
            ended = true;
            m_ended = true;
            QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
        };
        try {
            ScanTickedFolders(
                m_fs, criteria, m_control, nodes,
                [&](TSearchStatBye group) {
                    batch.push_back(std::move(group));
                    if (batch.size() == kBatch)
                        send();
                },
                [&] {
                    if (!batch.empty())
                        send();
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
