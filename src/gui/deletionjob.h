#pragma once

#include "deletion.h"

#include <QObject>

#include <future>
#include <string>
#include <thread>

namespace twinsift {

class Trash;

// Runs one deletion at a time on a thread of its own, so the window stays responsive while
// files move to the trash. The window reads the progress from Control() and learns of the end
// through Ended, delivered on the window's thread.
class DeletionJob : public QObject {
    Q_OBJECT
public:
    explicit DeletionJob(Trash& trash, QObject* parent = nullptr);
    // Stops after the file in hand and waits for it: a file is never left half handled.
    ~DeletionJob() override;

    void Start(DeletionPlan plan);
    bool Running() const { return m_thread.joinable(); }
    DeletionControl& Control() { return m_control; }
    // Asks the deletion to stop after the file in hand and waits until it has.
    void StopAndWait();
    // The report of the deletion that ended (call after Ended or StopAndWait); an empty one
    // when the deletion failed as a whole, with Error() saying why.
    DeletionReport TakeReport();
    const std::string& Error() const { return m_error; }

signals:
    void Ended();

private:
    void Join();

    Trash& m_trash;
    DeletionControl m_control;
    std::thread m_thread;
    std::future<DeletionReport> m_result;
    std::string m_error;
};

}  // namespace twinsift
