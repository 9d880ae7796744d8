// Reviewing and deleting on the offscreen platform: marks by mouse and "Select All", re-ordering,
// opening a row's folder, the confirmation, the deletion into a temporary home's trash with the
// rows locked meanwhile, the report, and closing the window mid-deletion.

#include "guitestkit.h"
#include "testgroups.h"

#include "datetime.h"
#include "deletionflow.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "faketrash.h"
#include "imagebutton.h"
#include "linuxtrash.h"
#include "mainwindow.h"
#include "reportpage.h"
#include "resultspage.h"
#include "startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace twinsift;
using namespace twinsift::testing;

namespace {

// The marks of all rows as a string: 'H'/'h' a marked/unmarked header row, 'F'/'f' a file row.
QString Marks(const TFrm_Main& w)
{
    // Row order is kept, so the position of a letter in the string is its row number: "HfFFhff"
    // says that rows 0, 2 and 3 are marked.
    QString marks;
    for (const TSearchResult& row : w.ResultRows)
        marks += row.Kind == 0 ? (row.Marked ? 'H' : 'h') : (row.Marked ? 'F' : 'f');
    return marks;
}

QString FileCell(const QTableWidget* list, int row, int column)
{
    // item() gives null for a cell that was never filled; such a cell reads as empty text here and
    // so fails a comparison instead of crashing the test.
    const QTableWidgetItem* item = list->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, so each
// starts from fresh files and marks. The window is not built in init() but by ShowResults() in the
// test body, which lets a test put another trash into the services first.
class ResultsReviewTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        m_dataHome = m_platform->root.Path("home/.local/share");
        m_realTrash = std::make_unique<LinuxTrash>(m_dataHome);
        // The services hold a plain pointer; m_realTrash keeps the object alive.
        m_platform->services.trash = m_realTrash.get();
        // Two groups: three copies of A (ordered newest first), two of B.
        FakePlatform& p = *m_platform;
        // Files of one group have equal content, and the two contents differ in length as well as
        // in text.
        p.root.Write("drive/a/one.txt", "content A");
        p.root.Write("drive/b/two.txt", "content A");
        p.root.Write("drive/c/three.txt", "content A");
        p.root.Write("drive/d/x.bin", "content B, longer");
        p.root.Write("drive/e/y.bin", "content B, longer");
    }

    void cleanup()
    {
        // The window goes first because it was built from the services of m_platform.
        m_window.reset();
        m_platform.reset();
    }

    void marksByMouse()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        // Rows 0 and 4 are the group headers, rows 1 to 3 the files of the first group, rows 5 and
        // 6 those of the second. The row numbers in all tests rest on this layout.
        QCOMPARE(Marks(w), QStringLiteral("hfffhff"));
        DuplicatesListView* view = w.Results->DuplicatesListView;
        const auto box = [&](int row) { return view->CheckImageRect(row).center(); };
        // Moved 60 pixels right of the cell's centre to land on the text of column 0 and not on
        // its box.
        const auto text = [&](int row) { return view->visualRect(w.Results->Model->index(row, 0)).center() + QPoint(60, 0); };
        const auto otherColumn = [&](int row) { return view->visualRect(w.Results->Model->index(row, 2)).center(); };

        // The steps build on each other: each expected string is the state after that click on top
        // of all earlier ones. For example, the click on box(0) in the fourth step finds the
        // header marked ("HFFfhff") and clears the group, while the same click in the sixth finds
        // it unmarked ("hFffhff") and gives "HfFFhff". The last three steps expect no change. All
        // points are computed before the first click, which works as long as marking moves no row.
        const struct {
            const char* what;
            Qt::MouseButton button;
            QPoint point;
            const char* marks;
        } steps[] = {
            {"header box: all but the first file", Qt::LeftButton, box(0), "HfFFhff"},
            {"the first file by itself", Qt::LeftButton, box(1), "HFFFhff"},
            {"a file cleared by itself", Qt::LeftButton, box(3), "HFFfhff"},
            {"header box again: the whole group cleared", Qt::LeftButton, box(0), "hfffhff"},
            {"files ticked one by one", Qt::LeftButton, box(1), "hFffhff"},
            {"then the unticked header: first cleared, others ticked", Qt::LeftButton, box(0), "HfFFhff"},
            {"a group of two: header and second file", Qt::LeftButton, box(4), "HfFFHfF"},
            {"a press on the text", Qt::LeftButton, text(2), "HfFFHfF"},
            {"a press on another column", Qt::LeftButton, otherColumn(6), "HfFFHfF"},
            {"the right button on a box", Qt::RightButton, box(5), "HfFFHfF"},
        };
        for (const auto& step : steps) {
            // The click goes to the viewport because an item view gets its mouse events there and
            // visualRect() uses its coordinates.
            QTest::mouseClick(view->viewport(), step.button, {}, step.point);
            // The step's description is the failure message; without it a failure in the loop
            // would not tell which step broke.
            QVERIFY2(Marks(w) == QString::fromLatin1(step.marks), step.what);
            // The box shown follows the mark.
            for (int row = 0; row < 7; ++row)
                QCOMPARE(w.Results->Model->index(row, 0).data(DuplicatesModel::ImageIndexRole).toInt(),
                         w.ResultRows[row].Marked ? 2 : 1);
        }
        // The right-button step comes last and may have opened this menu, so it is closed before
        // the test ends.
        view->ContextMenu()->close();
    }

    void selectAllAndColumnClicks()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        QCheckBox* all = w.Results->cbSelectAllDel;
        // The point is near the left edge, on the box itself. The default point is the widget's
        // centre, which may lie beyond the label, where a check box ignores clicks.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
        QCOMPARE(Marks(w), QStringLiteral("HfFFHfF"));

        // Marks the one file of the first group that "Select All" had spared, so the next click
        // has to clear a mark made by hand too.
        QTest::mouseClick(w.Results->DuplicatesListView->viewport(), Qt::LeftButton, {},
                          w.Results->DuplicatesListView->CheckImageRect(1).center());
        QCOMPARE(Marks(w), QStringLiteral("HFFFHfF"));
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
        QCOMPARE(Marks(w), QStringLiteral("hfffhff"));

        // A click on a column header re-orders and rebuilds: every mark is gone, the box stays.
        all->setChecked(true);
        QCOMPARE(Marks(w), QStringLiteral("HfFFHfF"));
        QHeaderView* header = w.Results->DuplicatesListView->horizontalHeader();
        // 20 pixels into the section keeps the click off its edge, where a header view would start
        // a resize instead of reporting a click.
        const QPoint nameColumn(header->sectionViewportPosition(0) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameColumn);
        // The click is on section 0, yet the first value of the order is 1.
        QCOMPARE(w.Order, (SortOrder{1, false}));
        QCOMPARE(Marks(w), QStringLiteral("hfffhff"));
        QVERIFY(all->isChecked());
        // Row 0 is the header, so row 1 is the first file: by name, /a/one.txt comes before
        // /b/two.txt and /c/three.txt.
        QVERIFY(w.Results->Model->CellText(1, 0).endsWith(QStringLiteral("/a/one.txt")));
    }

    void doubleClickOpensTheRowsFolder()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        DuplicatesListView* view = w.Results->DuplicatesListView;
        // The plain click comes first because an item view accepts a double click only on the
        // index pressed last and otherwise treats it as a mere press. Column 1 is used so that no
        // box in column 0 is hit.
        const auto doubleClickRow = [&](int row) {
            const QPoint point = view->visualRect(w.Results->Model->index(row, 1)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
        };
        // parent_path() drops the trailing slash, but the desktop is expected to be asked with
        // one, so it is added back.
        const std::string fileFolder =
            std::filesystem::path(w.ResultRows[2].Path()).parent_path().string() + "/";
        const std::string groupFolder =
            std::filesystem::path(w.ResultRows[0].Path()).parent_path().string() + "/";

        doubleClickRow(2);
        doubleClickRow(0);  // a header row: the folder of the group's first-found file
        const std::vector<RecordingDesktop::Request> expected = {{RecordingDesktop::Request::Path, fileFolder},
                                                                 {RecordingDesktop::Request::Path, groupFolder}};
        // Comparing the whole list checks order and number too: the single clicks must not have
        // sent requests of their own.
        QVERIFY(m_platform->desktop.Requests() == expected);

        // A folder gone since the scan: nothing happens, nothing is said.
        std::filesystem::remove_all(fileFolder);
        // Drops the two requests from above, so that the list is empty unless the next double
        // click adds to it.
        m_platform->desktop.Clear();
        AnsweredMessageBoxes boxes;
        doubleClickRow(2);
        QVERIFY(m_platform->desktop.Requests().empty());
        QVERIFY(boxes.Shown().empty());
    }

    void answeringNoChangesNothing()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        w.Results->cbSelectAllDel->setChecked(true);
        // Must exist before the click, since the question comes up while the click is being
        // handled.
        AnsweredMessageBoxes boxes(QMessageBox::No);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);

        QCOMPARE(boxes.Shown().size(), std::size_t(1));
        const MessageBoxRequest& box = boxes.Shown().front();
        QCOMPARE(box.caption, QStringLiteral("Tarkeld Twinsift - Delete Confirmation"));
        QCOMPARE(box.text, QStringLiteral("The selected files will be moved to the recycle bin \r"
                                          "where you can recover the files if needed. \r\r"
                                          "Are you sure to proceed?"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        // No is the default, so pressing Enter without reading deletes nothing.
        QCOMPARE(box.defaultButton, QMessageBox::No);

        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit}));
        QCOMPARE(Marks(w), QStringLiteral("HfFFHfF"));
        for (const TSearchResult& row : w.ResultRows)
            QVERIFY(row.Kind == 0 || std::filesystem::exists(row.Path()));
        // Not even the trash folder exists: neither building LinuxTrash in init() nor a refused
        // question creates it.
        QVERIFY(!std::filesystem::exists(m_dataHome + "/Trash"));
    }

    void deletionMovesTheMarkedFilesToTheTrashAndReports()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        w.Results->cbSelectAllDel->setChecked(true);
        // "Select All" marks rows 2, 3 and 6 and spares the first file of each group, rows 1 and
        // 5. Row 6 is removed behind the window's back, so its deletion has to fail while the
        // other two succeed.
        const std::string vanished = w.ResultRows[6].Path();
        const std::string kept1 = w.ResultRows[1].Path();
        const std::string kept2 = w.ResultRows[5].Path();
        std::filesystem::remove(vanished);

        const QStringList lines = DeleteAnsweringYes();
        // The report has one line per marked file in row order and none for the marked headers.
        QCOMPARE(lines, (QStringList{RowFile(2) + "|Succeeded", RowFile(3) + "|Succeeded", RowFile(6) + "|Failed"}));
        // The status keeps its one word; its tooltip says why, or where the file went.
        const QTableWidget* finished = w.Report->FinishListView;
        QCOMPARE(finished->item(2, 1)->toolTip(), QStringLiteral("The file is no longer there."));
        QVERIFY(finished->item(0, 1)->toolTip().startsWith(QStringLiteral("Moved to the trash: ") +
                                                           QString::fromStdString(m_dataHome) + "/Trash/files/"));
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Report, FinishBit}));

        // In the trash, each with the .trashinfo that lets the file manager put it back.
        for (int row : {2, 3}) {
            const std::string path = w.ResultRows[row].Path();
            // The file names differ from each other, so each is expected in the trash under its
            // own name.
            const std::string name = std::filesystem::path(path).filename().string();
            QVERIFY(!std::filesystem::exists(path));
            QVERIFY(std::filesystem::exists(m_dataHome + "/Trash/files/" + name));
            std::ifstream info(m_dataHome + "/Trash/info/" + name + ".trashinfo");
            std::string header, pathLine;
            std::getline(info, header);
            std::getline(info, pathLine);
            // The first line of a .trashinfo file is its section header, the second the path. The
            // trash format percent-encodes special characters, so this plain comparison needs test
            // paths without any.
            QCOMPARE(QString::fromStdString(pathLine), QStringLiteral("Path=") + QString::fromStdString(path));
        }
        QVERIFY(std::filesystem::exists(kept1));
        QVERIFY(std::filesystem::exists(kept2));

        ReportPage* report = w.Report;
        // The numbers leave out the headers: 3 + 2 files found, rows 2, 3 and 6 selected, and of
        // these 2 deleted and 1 failed.
        QCOMPARE(report->DelStatus1->text(), QStringLiteral("5 files have been found. 3 files were selected for deletion."));
        QCOMPARE(report->DelStatus2->text(), QStringLiteral("2 files have been deleted successfully."));
        QCOMPARE(report->DelStatus3->text(), QStringLiteral("Fail to delete 1 files."));
        QCOMPARE(report->DelStatus3->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // isHidden() asks for the widget's own state. isVisible() would be false here in any case,
        // because the Results page is no longer the one shown.
        QVERIFY(w.Results->DelProgressBar->isHidden());
        QVERIFY(w.Results->Label3->isHidden());
        QVERIFY(w.Results->DelLabel->text().isEmpty());

        // Finish: the Criteria page and the Report page's texts as a reset leaves them, in black.
        QTest::mouseClick(w.FinishButton, Qt::LeftButton);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Criteria, ScanNowBit}));
        QCOMPARE(report->FinishListView->rowCount(), 0);
        // The reset text has no full stop, unlike the one a finished deletion writes.
        QCOMPARE(report->DelStatus3->text(), QStringLiteral("Fail to delete 0 files"));
        QCOMPARE(report->DelStatus3->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    void nothingMarkedStillAsksAndDeletesNothing()
    {
        ShowResults();
        TFrm_Main& w = *m_window;
        // A header marked by itself is no file: its group stays.
        w.ResultRows[0].Marked = true;
        // An empty list also shows that the run ended, since a timeout would return the line "no
        // end".
        QCOMPARE(DeleteAnsweringYes(), QStringList());
        QCOMPARE(w.Report->DelStatus1->text(), QStringLiteral("5 files have been found. 0 files were selected for deletion."));
        QCOMPARE(w.Report->DelStatus2->text(), QStringLiteral("0 files have been deleted successfully."));
        QCOMPARE(w.Report->DelStatus3->text(), QStringLiteral("Fail to delete 0 files."));
        QCOMPARE(w.Report->DelStatus3->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        for (const TSearchResult& row : w.ResultRows)
            QVERIFY(row.Kind == 0 || std::filesystem::exists(row.Path()));
    }

    void rowsAreLockedWhileTheDeletionRuns()
    {
        FakeTrash trash;
        // Set by the test and polled by the hook. The hook has to run on another thread, or its
        // loop would keep the test from ever reaching the line that sets it; hence the atomic.
        std::atomic<bool> release{false};
        trash.SetHook([&](const std::string&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // Has to come before ShowResults(), which hands the services to the window.
        m_platform->services.trash = &trash;
        ShowResults();
        TFrm_Main& w = *m_window;
        w.Results->cbSelectAllDel->setChecked(true);
        auto* flow = w.findChild<DeletionFlow*>();
        QSignalSpy ended(flow, &DeletionFlow::DeletionEnded);
        AnsweredMessageBoxes boxes(QMessageBox::Yes);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);

        QVERIFY(QTest::qWaitFor([&] { return trash.Calls().size() == 1; }));
        // The label is waited for separately, as it need not be up to date at the moment the trash
        // gets its first call.
        QVERIFY(QTest::qWaitFor([&] { return w.Results->DelLabel->text().startsWith(QStringLiteral("Deleting : ")); }));
        QCOMPARE(w.Results->DelLabel->text(), QStringLiteral("Deleting : ") + RowFile(2));
        // Page and buttons are as before the click; only the third value, now false, differs.
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit, false}));
        QVERIFY(w.Results->DelProgressBar->isVisible());
        QVERIFY(w.Results->Label3->isVisible());

        // Nothing that would change the rows gets through.
        DuplicatesListView* view = w.Results->DuplicatesListView;
        // Each of the following clicks would leave a trace if it got through: the box of row 4
        // would clear the second group, "Select All" would clear all marks, the column header
        // would change the order, Back would change the page, and Delete would ask a second time.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CheckImageRect(4).center());
        QTest::mouseClick(w.Results->cbSelectAllDel, Qt::LeftButton, {}, QPoint(5, 5));
        QHeaderView* header = view->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 10, 5));
        QTest::mouseClick(w.BackButton, Qt::LeftButton);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
        QCOMPARE(Marks(w), QStringLiteral("HfFFHfF"));
        QCOMPARE(w.Order, SortOrder{});
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit, false}));
        QCOMPARE(boxes.Shown().size(), std::size_t(1));

        // The flag stays true, so the hook holds up neither the first file nor the two after it.
        release = true;
        QVERIFY(ended.wait(10000));
        QCOMPARE(trash.Calls().size(), std::size_t(3));
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Report, FinishBit}));
        QCOMPARE(w.Report->FinishListView->rowCount(), 3);
        // The lock has to be lifted again, or the next results could not be worked with.
        QVERIFY(w.BackButton->isEnabled());
        QVERIFY(w.Results->cbSelectAllDel->isEnabled());
    }

    void closingMidDeletionFinishesTheFileInHandAndStops()
    {
        FakeTrash trash;
        // The delay of 150 ms per file leaves time to close the window while the first file is
        // still in hand.
        trash.SetHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
        m_platform->services.trash = &trash;
        ShowResults();
        TFrm_Main& w = *m_window;
        w.Results->cbSelectAllDel->setChecked(true);
        AnsweredMessageBoxes boxes(QMessageBox::Yes);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return trash.Calls().size() == 1; }));

        w.close();
        // Checked with no event loop in between, so close() itself must wait until the deletion
        // has stopped.
        QVERIFY(!w.findChild<DeletionFlow*>()->Running());
        QCOMPARE(trash.Calls().size(), std::size_t(1));
        // Twice the time the hook takes for a file, so a deletion still going on would show up as
        // a second call.
        QTest::qWait(300);
        QCOMPARE(trash.Calls().size(), std::size_t(1));
    }

private:
    // The Results page over two groups made from the files of init(), as a scan leaves it.
    void ShowResults()
    {
        // The window takes the services as they are now, so a test's own trash must already be
        // set.
        m_window = std::make_unique<TFrm_Main>(m_platform->services);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        TFrm_Main& w = *m_window;
        // The groups are put in directly, without a scan. The order matters: the rows are built
        // from the groups, and only then does the page state for a scan that found rows apply.
        w.ScanGroups = {GroupOfFiles(*m_platform, {"drive/a/one.txt", "drive/b/two.txt", "drive/c/three.txt"}),
                        GroupOfFiles(*m_platform, {"drive/d/x.bin", "drive/e/y.bin"})};
        w.BuildResultRows();
        w.Results->DuplicatesListView->FitFirstColumn();
        w.ApplyPageState(PageStateAfter(WindowEvent::ScanEndedWithRows));
        // Two headers and five files.
        QCOMPARE(w.ResultRows.size(), std::size_t(7));
    }

    // Presses Delete, answers Yes, waits for the Report page; returns its lines as "file|status".
    QStringList DeleteAnsweringYes()
    {
        TFrm_Main& w = *m_window;
        // The spy is connected before the click so that the signal cannot be missed.
        QSignalSpy ended(w.findChild<DeletionFlow*>(), &DeletionFlow::DeletionEnded);
        AnsweredMessageBoxes boxes(QMessageBox::Yes);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
        // A timeout is returned as a line of its own, because QVERIFY returns without a value and
        // cannot be used in a function that has a result. The caller's comparison then fails and
        // shows it.
        if (!ended.wait(10000))
            return {QStringLiteral("no end")};
        QStringList lines;
        const QTableWidget* list = w.Report->FinishListView;
        for (int row = 0; row < list->rowCount(); ++row)
            lines << FileCell(list, row, 0) + "|" + FileCell(list, row, 1);
        return lines;
    }

    // Reads the rows as they are at the time of the call; after a re-ordering the same number can
    // mean another file.
    QString RowFile(int row) const { return QString::fromStdString(m_window->ResultRows[row].Path()); }

    // Members are destroyed in reverse order, so the window, declared last, goes before the trash
    // and the platform here too.
    std::unique_ptr<FakePlatform> m_platform;
    std::string m_dataHome;
    std::unique_ptr<LinuxTrash> m_realTrash;
    std::unique_ptr<TFrm_Main> m_window;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepareApplication(app);
    // Tests close their windows; without this, closing the last one would ask the application to
    // quit and could cut short the event loops that later waits rely on.
    QApplication::setQuitOnLastWindowClosed(false);
    ResultsReviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "resultsreview_test.moc"
