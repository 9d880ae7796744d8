#include "scanjob.h"

#include <QMetaObject>

namespace twinsift {

ScanJob::ScanJob(FileSystem& fs, ScanControl& control, QObject* parent) : QObject(parent), m_fs(fs), m_control(control) {}

ScanJob::~ScanJob()
{
    if (Running()) {
        m_control.RequestStop();
        Join();
    }
}

void ScanJob::Start(const ScanCriteria& criteria, std::vector<TreeNodeState> nodes)
{
    Join();
    std::packaged_task<ScanGroupList()> task([this, criteria, nodes = std::move(nodes)] {
        return ScanTickedFolders(m_fs, criteria, m_control, nodes);
    });
    m_result = task.get_future();
    m_thread = std::thread([this, task = std::move(task)]() mutable {
        task();
        // The job outlives its thread (its destructor joins); a call queued to a job destroyed
        // meanwhile is dropped by Qt.
        QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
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
    Join();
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
