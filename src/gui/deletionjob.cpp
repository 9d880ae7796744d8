#include "deletionjob.h"

#include <QMetaObject>

namespace twinsift {

DeletionJob::DeletionJob(Trash& trash, QObject* parent) : QObject(parent), m_trash(trash) {}

DeletionJob::~DeletionJob()
{
    StopAndWait();
}

void DeletionJob::Start(DeletionPlan plan)
{
    Join();
    m_control.Reset();
    // The thread works on its own copy of the plan: the rows may be repainted meanwhile.
    std::packaged_task<DeletionReport()> task(
        [this, plan = std::move(plan)] { return ExecuteDeletion(plan, m_trash, m_control); });
    m_result = task.get_future();
    m_thread = std::thread([this, task = std::move(task)]() mutable {
        task();
        // The job outlives its thread (its destructor joins); a call queued to a job destroyed
        // meanwhile is dropped by Qt.
        QMetaObject::invokeMethod(this, [this] { emit Ended(); }, Qt::QueuedConnection);
    });
}

void DeletionJob::StopAndWait()
{
    if (!Running())
        return;
    m_control.RequestStop();
    Join();
}

DeletionReport DeletionJob::TakeReport()
{
    Join();
    m_error.clear();
    if (!m_result.valid())
        return {};
    try {
        return m_result.get();
    } catch (const std::exception& e) {
        m_error = e.what();
        return {};
    }
}

void DeletionJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace twinsift
