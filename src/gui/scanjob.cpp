#include "scanjob.h"

#include <QMetaObject>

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
    std::promise<ScanGroupList> result;
    m_result = result.get_future();
    m_delivered = false;
    m_thread = std::thread([this, criteria, nodes = std::move(nodes), result = std::move(result)]() mutable {
        // The job outlives its thread (its destructor joins); a call queued to a job destroyed
        // meanwhile is dropped by Qt.
        const auto ended = [this] {
            m_delivered = true;
            QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
        };
        bool delivered = false;
        try {
            ScanTickedFolders(m_fs, criteria, m_control, nodes, [&](ScanGroupList groups) {
                result.set_value(std::move(groups));
                delivered = true;
                ended();
            });
        } catch (...) {
            // The scan failed as a whole (out of memory, say): the window says so.
            if (!delivered) {
                result.set_exception(std::current_exception());
                ended();
            }
        }
    });
}

bool ScanJob::WaitFor(std::chrono::milliseconds limit)
{
    if (!m_result.valid())
        return true;
    return m_result.wait_for(limit) == std::future_status::ready;
}

ScanGroupList ScanJob::TakeGroups()
{
    if (!m_result.valid())
        return {};
    return m_result.get();
}

void ScanJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace twinsift
