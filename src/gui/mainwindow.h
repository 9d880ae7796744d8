#pragma once

#include "pagestate.h"
#include "platformservices.h"
#include "liverows.h"
#include "records.h"
#include "rows.h"
#include "scanstate.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;

namespace twinsift {

class CriteriaPage;
class ReportPage;
class ResultsPage;
class ScanJob;
class ScanningPage;
class TImageEx;

// TFrm_Main: the program's working window. Borderless and drawn from pictures; a notebook of four
// pages (criteria, scanning, results, report) above a row of image buttons. The controls are
// public members, named as the rest of the program knows them.
class TFrm_Main : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_Main(PlatformServices& platform, QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // The page and button table in force; every step goes through here.
    void ApplyPageState(const PageState& state);
    PageState CurrentPageState() const;

    // Puts the whole window back to its first state: criteria, lists, texts and ordering.
    void ResetMainWindow();
    // Orders the groups' files, rebuilds ResultRows and tells the list and the summary line.
    void BuildResultRows();
    // Tells the list and the summary line of the rows made.
    void ShowResultRows();

    void ScanNowButtonClick();
    void StopButtonClick();
    void BackButtonClick();
    void FinishButtonClick();
    void HelpBtnClick();
    void AboutBtnClick();
    void MinimizeBtnClick();
    void CloseBtnClick();

    bool ScanRunning() const;
    ScanControl& Control() { return m_control; }
    PlatformServices& Platform() { return m_platform; }

    // The lists the window owns: the groups of the last scan and the rows the list shows, which
    // refer to the groups' records. A scan shows its rows as soon as it ends; its groups are
    // moved here, in order, only when the rows are rebuilt from them (BuildResultRows), which
    // spares the end of a large scan the time. Until then the rows refer to the groups where the
    // scan left them, in m_liveRows.
    ScanGroupList ScanGroups;
    ResultRowList ResultRows;
    std::vector<ScanRoot> ScanRoots;  // the folders the scan behind the rows walked, as found
    SortOrder Order;
    TDateTime ScanStartTime = 0;

    QLabel* Image1;  // header band
    QLabel* Image2;  // footer band
    QLabel* Image3;  // left band
    QLabel* Image4;  // right band
    TImageEx* MinimizeBtn;
    TImageEx* CloseBtn;
    QLabel* HelpBtn;
    QLabel* AboutBtn;
    QStackedWidget* DataNotebook;
    CriteriaPage* Criteria;
    ScanningPage* Scanning;
    ResultsPage* Results;
    ReportPage* Report;
    TImageEx* BackButton;
    TImageEx* StopButton;
    TImageEx* DeleteButton;
    TImageEx* FinishButton;
    TImageEx* ScanNowButton;
    QTimer* ScanTimer;

signals:
    // A scan ended and its page is shown (for tests and the screenshot tool).
    void ScanEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildFrame();
    void BuildButtonRow(QWidget* mainPanel);
    void ScanNowButtonMouseEnter(TImageEx* sender);
    void ScanNowButtonMouseLeave(TImageEx* sender);
    void ScanTimerTimer();
    void GroupsHandedOverOnThread(GroupHandOver& changes);
    void ScanEndedOnThread();
    void ReturnToCriteria(WindowEvent event);

    PlatformServices& m_platform;
    ScanControl m_control;
    ScanJob* m_scanJob;
    RowCounts m_rowCounts;  // of ResultRows
    LiveResultRows m_liveRows;  // a running scan's groups and rows
    bool m_shown = false;
};

}  // namespace twinsift
