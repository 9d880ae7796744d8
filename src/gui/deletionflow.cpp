/*
 * Takes a deletion from the button click to the filled report. The window's thread confirms, plans
 * and locks the page, then DeletionJob moves the files on its own thread while a timer polls its
 * control for progress. The job's Ended signal brings the flow back to collect the report, unlock
 * and switch the page state. Closing the window midway goes through the event filter instead,
 * which waits for the job and drops its report.
 */
#include "deletionflow.h"

#include "deletionjob.h"
#include "duplicatesinteraction.h"
#include "imagebutton.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "pagestate.h"
#include "platformservices.h"
#include "trash.h"
#include "reportpage.h"
#include "resultspage.h"
#include "rowtexts.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace twinsift {
namespace {

// Stands in when the window was given no trash: every file stays where it is.
class NoTrash final : public Trash {
public:
    // The outcome left at its defaults counts as a file not moved.
    TrashOutcome MoveToTrash(const std::string&, const FileStamp&, const ScanRoot*) override { return {}; }
};

Trash& TrashOrNone(Trash* trash)
{
    static NoTrash none;
    return trash ? *trash : none;
}

}  // namespace

DeletionFlow::DeletionFlow(TFrm_Main& window, DuplicatesInteraction& interaction, Trash* trash)
    : QObject(&window),
      m_window(window),
      m_interaction(interaction),
      m_job(new DeletionJob(TrashOrNone(trash), this)),
      m_progressTimer(new QTimer(this))
{
    // Progress is polled twenty times a second, so the number of repaints does not grow with the
    // number of files.
    m_progressTimer->setInterval(50);
    connect(m_progressTimer, &QTimer::timeout, this, &DeletionFlow::ShowProgress);
    connect(m_job, &DeletionJob::Ended, this, &DeletionFlow::DeletionEndedOnThread);
    connect(window.DeleteButton, &TImageEx::Click, this, &DeletionFlow::DeleteButtonClick);
    window.installEventFilter(this);
}

QString DeletionFlow::ConfirmationText()
{
    return QStringLiteral("The selected files will be moved to the recycle bin \r"
                          "where you can recover the files if needed. \r\r"
                          "Are you sure to proceed?");
}

QString DeletionFlow::ConfirmationCaption()
{
    return QStringLiteral("Tarkeld Twinsift - Delete Confirmation");
}

// Stays true after the last file until the thread is joined, which TakeReport() and StopAndWait()
// do.
bool DeletionFlow::Running() const
{
    return m_job->Running();
}

void DeletionFlow::DeleteButtonClick()
{
    if (Running())
        return;
    // Asked even when nothing is marked; No is the default, so a stray Enter deletes nothing.
    const auto answer = ShowMessageBox(&m_window, ConfirmationCaption(), ConfirmationText(), QMessageBox::Warning,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_window.ApplyPageState(PageStateAfter(WindowEvent::DeletionRunning));
    DeleteMarkedFiles();
}

// Can be called without the button, so it checks Running() for itself and asks no confirmation.
void DeletionFlow::DeleteMarkedFiles()
{
    if (Running())
        return;
    DeletionPlan plan = PlanDeletion(m_window.ResultRows, m_window.ScanRoots);
    ResultsPage* page = m_window.Results;
    m_window.Report->FinishListView->setRowCount(0);
    // QProgressBar shows an endless busy animation for the range 0 to 0, so an empty plan gets 0
    // to 1.
    page->DelProgressBar->setRange(0, std::max<int>(1, static_cast<int>(plan.files.size())));
    page->DelProgressBar->setValue(0);
    page->DelProgressBar->show();
    page->Label3->show();
    // Locked before the thread starts, so the rows stay as they were planned.
    SetLocked(true);
    m_job->Start(std::move(plan));
    m_progressTimer->start();
}

void DeletionFlow::ShowProgress()
{
    DeletionControl& control = m_job->Control();
    ResultsPage* page = m_window.Results;
    page->DelProgressBar->setValue(static_cast<int>(control.Done()));
    const std::string current = control.Current();
    if (current.empty())
        return;
    QLabel* label = page->DelLabel;
    const QString text = QStringLiteral("Deleting : ") + PathText(current);
    // Cut in the middle, so a long path keeps its file name in view.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->contentsRect().width()));
}

void DeletionFlow::DeletionEndedOnThread()
{
    // Ended is queued, so it can arrive after the close has already joined the thread; Running()
    // is false by then.
    if (!Running())
        return;  // already ended when the window closed
    m_progressTimer->stop();
    // Comes before Error(): TakeReport() joins the thread and sets or clears the error. After a
    // failure the report is empty, and so is the list.
    FillReport(m_job->TakeReport());
    if (!m_job->Error().empty()) {
        // Which files moved before the failure is unknown here: none is claimed as deleted.
        ShowMessageBox(&m_window, ErrorCaption(), QString::fromLocal8Bit(m_job->Error().c_str()),
                       QMessageBox::Critical, QMessageBox::Ok);
    }
    ResultsPage* page = m_window.Results;
    page->DelProgressBar->hide();
    page->DelLabel->clear();
    page->Label3->hide();
    SetLocked(false);
    m_window.ApplyPageState(PageStateAfter(WindowEvent::DeletionEnded));
    emit DeletionEnded();
}

void DeletionFlow::FillReport(const DeletionReport& report)
{
    ReportPage* reportPage = m_window.Report;
    QTableWidget* list = reportPage->FinishListView;
    // Painting is held back until all rows are in, so a long report is not redrawn row by row.
    list->setUpdatesEnabled(false);
    list->setRowCount(0);
    for (const DeletionLine& line : report.lines)
        reportPage->AddLine(PathText(line.file), QString::fromLatin1(line.StatusText()), PathText(line.Explanation()));
    list->setUpdatesEnabled(true);

    const ReportTexts texts = ReportTextsAfterDeletion(report);
    reportPage->DelStatus1->setText(QString::fromStdString(texts.status1));
    reportPage->DelStatus2->setText(QString::fromStdString(texts.status2));
    reportPage->DelStatus3->setText(QString::fromStdString(texts.status3));
    reportPage->SetFailedColour(texts.status3Colour == ReportRed);
}

void DeletionFlow::SetLocked(bool locked)
{
    m_interaction.SetLocked(locked);
    m_window.BackButton->setEnabled(!locked);
}

bool DeletionFlow::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the window mid-deletion: the file in hand is finished, the rest stay untouched.
    if (watched == &m_window && event->type() == QEvent::Close && Running()) {
        m_progressTimer->stop();
        // Blocks the window's thread until the file in hand is done.
        m_job->StopAndWait();
        m_job->TakeReport();
    }
    // The event is not consumed, so the window still closes.
    return QObject::eventFilter(watched, event);
}

}  // namespace twinsift
