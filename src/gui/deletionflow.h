#pragma once

#include "deletion.h"

#include <QObject>

class QTimer;

namespace twinsift {

class DeletionJob;
class DuplicatesInteraction;
class TFrm_Main;
class Trash;

// Delete on the Results page: the confirmation, the deletion on a thread of its own with its
// progress under the list, and the Report page after it.
//
// While it runs nothing may change the rows: Back and "Select All" are disabled and the list's
// marks and column headers are locked; the window can still be moved and minimized. Closing the
// window finishes the file in hand and stops.
class DeletionFlow : public QObject {
    Q_OBJECT
public:
    // With no trash nothing is ever removed: every marked file is reported "Failed".
    DeletionFlow(TFrm_Main& window, DuplicatesInteraction& interaction, Trash* trash);

    void DeleteButtonClick();
    // Plans the marked files and starts moving them to the trash.
    void DeleteMarkedFiles();
    bool Running() const;

    // The confirmation, exactly as asked.
    static QString ConfirmationText();
    static QString ConfirmationCaption();

signals:
    // The Report page shows the deletion's outcome (for tests and the screenshot tool).
    void DeletionEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowProgress();
    void DeletionEndedOnThread();
    void FillReport(const DeletionReport& report);
    void SetLocked(bool locked);

    TFrm_Main& m_window;
    DuplicatesInteraction& m_interaction;
    DeletionJob* m_job;
    QTimer* m_progressTimer;
};

}  // namespace twinsift
