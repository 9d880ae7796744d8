// The main window end to end on the offscreen platform: the page and button table, the scan
// from Scan Now to the Results or Report page, Stop, closing during a scan, Back and Finish.

#include "guitestkit.h"

#include "criteriapage.h"
#include "deletionflow.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "foldertree.h"
#include "imagebutton.h"
#include "linuxtrash.h"
#include "mainwindow.h"
#include "reportpage.h"
#include "resultspage.h"
#include "scanningpage.h"
#include "startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

using namespace twinsift;
using namespace twinsift::testing;

namespace {

// Ticks a node by a press on its box, as the user does.
void Tick(DiskDirTree* tree, DirNode* node)
{
    // The box is one part of the node; the click goes to the viewport, which is where an item view
    // takes its mouse events.
    const QRect box = tree->PartRect(node, DiskDirTree::NodePart::StateImage);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
}

DirNode* FirstDrive(TFrm_Main& w)
{
    // Looked up again at each call, since Back and Finish reset the tree and some tests swap the
    // window. The root must have a child, which holds as long as the platform offers a drive.
    return static_cast<DirNode*>(w.Criteria->tvDiskDir->Root()->child(0));
}

QString Cell(TFrm_Main& w, int row, int column)
{
    return w.Results->Model->index(row, column).data().toString();
}

// The real file system, but a read of a file whose name starts with "hung", past its keys, waits
// until released: a failing disk, a hung network mount.
class HungReads final : public FileSystem {
public:
    // Keeps a reference to the real file system, which must outlive this object.
    explicit HungReads(FileSystem& inner) : m_inner(inner) {}

    // The three values pass between the reading threads and the test. A reader sets hung when it
    // starts to wait, the test sets released to let it go, and readsUnderWay tells the test when
    // no ReadAt() call is left inside.
    std::atomic<bool> hung{false};
    std::atomic<bool> released{false};
    std::atomic<int> readsUnderWay{0};

    OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) override
    {
        return m_inner.OpenDirectory(parent, name, path);
    }
    std::unique_ptr<FileReader> OpenFile(const std::string& path) override { return Wrap(m_inner.OpenFile(path), path); }
    // Both ways to open a file go through Wrap(), so a file is held however the scan opens it.
    std::unique_ptr<FileReader> OpenFileIn(const FolderHandle* folder, const std::string& folderPath,
                                           const char* name) override
    {
        return Wrap(m_inner.OpenFileIn(folder, folderPath, name), name);
    }
    bool FolderExists(const std::string& path) override { return m_inner.FolderExists(path); }
    std::optional<Status> StatFile(const std::string& path) override { return m_inner.StatFile(path); }
    std::string SystemFolder() override { return m_inner.SystemFolder(); }

private:
    class Reader final : public FileReader {
    public:
        Reader(std::unique_ptr<FileReader> inner, HungReads& fs) : m_inner(std::move(inner)), m_fs(fs) {}
        // Sequential reads pass straight through; the waiting is in ReadAt().
        std::ptrdiff_t Read(std::span<std::byte> buffer) override { return m_inner->Read(buffer); }
        std::ptrdiff_t ReadAt(std::span<std::byte> buffer, std::uint64_t offset) override
        {
            ++m_fs.readsUnderWay;
            // Reads of up to 4096 bytes pass, so the scan gets far enough with these files to ask
            // for a larger block. That larger read is the one that hangs.
            if (buffer.size() > 4096) {
                m_fs.hung = true;
                // The loop looks at released and nothing else. It takes no notice of Stop, which
                // is what makes it a read that cannot be interrupted.
                while (!m_fs.released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::ptrdiff_t n = m_inner->ReadAt(buffer, offset);
            // Counted down after the inner read is back, so the count covers the waiting and the
            // read that follows it.
            --m_fs.readsUnderWay;
            return n;
        }
        std::uint64_t SizeWhenOpened() const override { return m_inner->SizeWhenOpened(); }
        std::optional<State> StateNow() override { return m_inner->StateNow(); }

    private:
        std::unique_ptr<FileReader> m_inner;
        // The reader uses the flags of its file system, so the HungReads object must live until
        // the last reader has finished.
        HungReads& m_fs;
    };

    std::unique_ptr<FileReader> Wrap(std::unique_ptr<FileReader> reader, const std::string& path)
    {
        // With no slash in the string, rfind() gives npos, and npos + 1 wraps to 0, so the bare
        // name from OpenFileIn() is taken whole. ".../drive/a/hung1.bin" gives "hung1.bin".
        const std::string name = path.substr(path.rfind('/') + 1);
        // A failed open is passed on as null. Searching from position 0 matches the start of the
        // name alone, so "unhung.bin" is not held.
        if (!reader || name.rfind("hung", 0) != 0)
            return reader;
        return std::make_unique<Reader>(std::move(reader), *this);
    }

    FileSystem& m_inner;
};

}  // namespace

// Each slot gets its own platform and window. Most tick the drive, click a real button and let a
// QSignalSpy on ScanEnded run the event loop until the scan is over. Checks on rows, labels and
// page state follow after that signal, because before it the window may still be showing the scan.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        m_window = std::make_unique<TFrm_Main>(m_platform->services);
        // Possible only now, as the scan control belongs to the window. The Stop and close tests
        // expect a held walk to end although the gate is not released.
        m_platform->gated.SetControl(&m_window->Control());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // A test that failed midway may have left a walk held. Letting it go first allows the scan
        // to end before the window and then the platform are destroyed.
        m_platform->gated.Release();
        m_window.reset();
        m_platform.reset();
    }

    void pageAndButtonTable()
    {
        // Each step leaves exactly one page and its buttons; Delete is disabled only while
        // a deletion runs.
        const std::pair<WindowEvent, PageState> table[] = {
            {WindowEvent::FirstShown, {Page::Criteria, ScanNowBit}},
            {WindowEvent::ScanStarted, {Page::Scanning, StopBit}},
            {WindowEvent::ScanEndedWithRows, {Page::Results, BackBit | DeleteBit}},
            {WindowEvent::ScanEndedWithoutRows, {Page::Report, FinishBit}},
            {WindowEvent::DeletionRunning, {Page::Results, BackBit | DeleteBit, false}},
            {WindowEvent::DeletionEnded, {Page::Report, FinishBit}},
            {WindowEvent::BackPressed, {Page::Criteria, ScanNowBit}},
            {WindowEvent::FinishPressed, {Page::Criteria, ScanNowBit}},
        };
        // Checks the table as a plain function and then the window after applying it. The events
        // run on one window, so a button left over from the state before would show up.
        // DeletionRunning has the page and buttons of ScanEndedWithRows and differs in the last
        // value, which disables Delete.
        for (const auto& [event, expected] : table) {
            QCOMPARE(PageStateAfter(event), expected);
            m_window->ApplyPageState(PageStateAfter(event));
            QCOMPARE(m_window->CurrentPageState(), expected);
        }
    }

    // Pins the state a new window starts in; the tests for Back and Finish compare against parts
    // of it later.
    void firstShowing()
    {
        TFrm_Main& w = *m_window;
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Criteria, ScanNowBit}));
        DiskDirTree* tree = w.Criteria->tvDiskDir;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->Root()->text(0), QStringLiteral("My Computer"));
        QVERIFY(tree->Root()->isExpanded());
        QCOMPARE(tree->Root()->childCount(), 1);
        QCOMPARE(FirstDrive(w)->Info()->Path, m_platform->Drive());
        // State 1 is an unticked node; a tick moves it to 2.
        QCOMPARE(FirstDrive(w)->StateIndex(), 1);
        QCOMPARE(w.Control().State(), ScanState::Idle);
        QCOMPARE(w.Results->DuplicatesListView->columnWidth(0), 321);
        QCOMPARE(w.Report->FinishListView->columnWidth(0), 550);
        QCOMPARE(w.size(), QSize(740, 520));
    }

    // The click returns with the box already answered by the hook, so no modal dialog holds up the
    // test.
    void nothingTickedShowsTheErrorAndChangesNothing()
    {
        AnsweredMessageBoxes boxes;
        QTest::mouseClick(m_window->ScanNowButton, Qt::LeftButton);
        QCOMPARE(boxes.Shown().size(), std::size_t(1));
        const MessageBoxRequest& box = boxes.Shown().front();
        QCOMPARE(box.caption, QStringLiteral("Tarkeld Twinsift - Error"));
        // Qt appends the application's display name to every window title once one is set; with
        // none set, a title bar shows the caption exactly.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        QCOMPARE(box.text, QStringLiteral("You haven't selected any drives or directries.\r"
                                          "Please specify the drives or directories for this scanning."));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The error must come before anything starts: the page is still Criteria and the control
        // still Idle.
        QCOMPARE(m_window->CurrentPageState(), (PageState{Page::Criteria, ScanNowBit}));
        QCOMPARE(m_window->Control().State(), ScanState::Idle);
    }

    void wholeScanEndsOnResultsWithTheRows()
    {
        FakePlatform& p = *m_platform;
        // Two files share 12 bytes of content and the third differs, so one group of two is
        // expected.
        p.root.Write("drive/a/one.txt", "same content");
        p.root.Write("drive/b/two.txt", "same content");
        p.root.Write("drive/c/other.txt", "different");
        TFrm_Main& w = *m_window;
        // The spy exists before the click, so it is connected by the time the scan starts.
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QCOMPARE(FirstDrive(w)->StateIndex(), 2);

        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        // wait() runs the event loop and returns as soon as the signal comes; the 10 seconds are a
        // limit, not a delay. It counts signals that arrive while it runs, so ScanEnded must not
        // be sent from within the click.
        QVERIFY(ended.wait(10000));

        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit}));
        QCOMPARE(w.Control().State(), ScanState::Finished);
        // One header row and two file rows.
        QCOMPARE(w.Results->Model->rowCount(), 3);
        QCOMPARE(Cell(w, 0, 1), QStringLiteral("2 files"));
        QCOMPARE(Cell(w, 0, 4), QStringLiteral("1"));
        QCOMPARE(w.Results->Model->index(0, 0).data(DuplicatesModel::RowKindRole).toInt(), 0);
        // The order of the two files within the group is not relied on before a sort, so the check
        // asks for both names in either place.
        const QStringList files = {Cell(w, 1, 0), Cell(w, 2, 0)};
        QVERIFY(files.contains(QString::fromStdString(p.Drive() + "a/one.txt")));
        QVERIFY(files.contains(QString::fromStdString(p.Drive() + "b/two.txt")));
        QCOMPARE(Cell(w, 1, 1), QStringLiteral("12B"));
        QCOMPARE(w.Results->ScanRoustLabel->text(),
                 QStringLiteral("1 duplicate group found where 2 files are contained within."));
        QCOMPARE(w.Scanning->abDuplicates->text(), QStringLiteral("1"));
        QCOMPARE(w.Scanning->abDupFiles->text(), QStringLiteral("2"));
        QCOMPARE(w.Results->DuplicatesListView->columnWidth(0), 321);

        // The scan's groups come to the window when a column click rebuilds the rows from them.
        QHeaderView* header = w.Results->DuplicatesListView->horizontalHeader();
        // Twenty pixels into the section keeps the click off its border, where a press would start
        // a resize instead of a sort.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        // After this click the order is set, and the two files can be checked by position:
        // a/one.txt before b/two.txt.
        QCOMPARE(w.Order, (SortOrder{1, false}));
        QCOMPARE(w.ScanGroups.size(), std::size_t{1});
        QCOMPARE(w.ScanGroups[0].Count, 2);
        QCOMPARE(w.Results->Model->rowCount(), 3);
        QCOMPARE(Cell(w, 1, 0), QString::fromStdString(p.Drive() + "a/one.txt"));
        QCOMPARE(Cell(w, 2, 0), QString::fromStdString(p.Drive() + "b/two.txt"));

        // Back: the Criteria page, the tree as first built, the window as first shown.
        w.Criteria->cbFileModifyTime->setChecked(true);
        // Moves a setting off its default of 10, so the check after Back can tell a reset from a
        // value that was never touched.
        w.Criteria->sedUserFileSize->setValue(99);
        QTest::mouseClick(w.BackButton, Qt::LeftButton);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Criteria, ScanNowBit}));
        QCOMPARE(w.Control().State(), ScanState::Idle);
        // Back has to empty the model, the rows and the groups together; stale rows would show up
        // on the next visit to Results.
        QCOMPARE(w.Results->Model->rowCount(), 0);
        QVERIFY(w.ResultRows.empty());
        QVERIFY(w.ScanGroups.empty());
        QVERIFY(w.Results->ScanRoustLabel->text().isEmpty());
        QVERIFY(!w.Criteria->cbFileModifyTime->isChecked());
        QCOMPARE(w.Criteria->sedUserFileSize->value(), 10);
        QVERIFY(w.Criteria->rbAllFiles->isChecked());
        // The drive is fetched again, as the node used before Back may be gone. It must be
        // unticked and have no children loaded.
        QCOMPARE(FirstDrive(w)->StateIndex(), 1);
        QCOMPARE(FirstDrive(w)->childCount(), 0);
        QCOMPARE(w.Criteria->tvDiskDir->Root()->StateIndex(), 1);
    }

    // Names that differ in one byte that is not UTF-8, and one that spells that byte in ASCII:
    // three rows that read differently, each opening its own folder.
    void namesThatAreNotUtf8KeepTheirBytes()
    {
        FakePlatform& p = *m_platform;
        // Write() returns the full path, which is kept as raw bytes to compare with what the rows
        // open later.
        const std::string e9 = p.root.Write("drive/d\xE9/caf\xE9.txt", "same content");
        const std::string e8 = p.root.Write("drive/d\xE8/caf\xE8.txt", "same content");
        const std::string ascii = p.root.Write("drive/d\xE9/caf\\xE9.txt", "same content");
        TFrm_Main& w = *m_window;
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        // All three files have the same content, so they form one group: a header and three rows.
        QCOMPARE(w.Results->Model->rowCount(), 4);

        const QString drive = QString::fromStdString(p.Drive());
        // A byte that is not UTF-8 is shown as a backslash, x and two hex digits, and a real
        // backslash is itself shown as \x5C. So the byte E9 reads \xE9, while the name that spells
        // it out reads \x5CxE9, and the two cannot be confused.
        const std::map<QString, std::string> expected = {{drive + "d\\xE9/caf\\xE9.txt", e9},
                                                         {drive + "d\\xE8/caf\\xE8.txt", e8},
                                                         {drive + "d\\xE9/caf\\x5CxE9.txt", ascii}};
        // Keyed by the shown text: if two rows read the same, one entry would replace the other
        // and the maps would differ in size.
        std::map<QString, std::string> shown;
        for (int row = 1; row < 4; ++row)
            shown[Cell(w, row, 0)] = w.ResultRows[row].Path();
        QVERIFY(shown == expected);

        DuplicatesListView* view = w.Results->DuplicatesListView;
        for (int row = 1; row < 4; ++row) {
            // Cleared for each row, so the comparison below sees the requests of this row alone.
            m_platform->desktop.Clear();
            const QPoint point = view->visualRect(w.Results->Model->index(row, 1)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
            const std::string path = expected.at(Cell(w, row, 0));
            // One request for the folder itself, with its trailing slash and its raw bytes. A path
            // rebuilt from the shown text would name a folder that does not exist.
            const std::vector<RecordingDesktop::Request> opened = {
                {RecordingDesktop::Request::Path, path.substr(0, path.rfind('/') + 1)}};
            QVERIFY(m_platform->desktop.Requests() == opened);
        }
    }

    void scanWithoutDuplicatesEndsOnReportAndFinishReturns()
    {
        FakePlatform& p = *m_platform;
        // Both files are 3 bytes long, so their sizes do not tell them apart and the content has
        // to.
        p.root.Write("drive/a/one.txt", "one");
        p.root.Write("drive/b/two.txt", "two");
        TFrm_Main& w = *m_window;
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        QVERIFY(ended.wait(10000));

        QCOMPARE(w.CurrentPageState(), (PageState{Page::Report, FinishBit}));
        QCOMPARE(w.Results->Model->rowCount(), 0);
        QCOMPARE(w.Results->ScanRoustLabel->text(),
                 QStringLiteral("0 duplicate groups found where 0 files are contained within."));
        QCOMPARE(w.Report->DelStatus1->text(), QStringLiteral("0 files have been scanned. 0 files were selected for deletion."));
        QCOMPARE(w.Report->DelStatus2->text(), QStringLiteral("0 files have been deleted successfully"));
        QCOMPARE(w.Report->DelStatus3->text(), QStringLiteral("Fail to delete 0 files"));
        // With no failed deletion the line stays black.
        QCOMPARE(w.Report->DelStatus3->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(w.Report->FinishListView->rowCount(), 0);

        QTest::mouseClick(w.FinishButton, Qt::LeftButton);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Criteria, ScanNowBit}));
        QCOMPARE(FirstDrive(w)->StateIndex(), 1);
        QCOMPARE(w.Control().State(), ScanState::Idle);
    }

    // A folder gone between the walk's listing and its opening is said on the page the scan ends
    // on, the summary left as it is: on Results when there are duplicates, else on Report. A
    // scan that read everything says nothing.
    void whatCouldNotBeReadIsSaidWhereTheScanEnds()
    {
        FakePlatform& p = *m_platform;
        TFrm_Main& w = *m_window;
        // One scan with the walk stopped at drive/held. The file is written again on each call
        // because an earlier call may have removed the folder, and the drive is ticked again
        // because Back and Finish clear the ticks.
        const auto scan = [&](bool removeHeld) {
            p.root.Write("drive/held/three.txt", "same content");
            // The call before left the gate open through Release(), so it has to be closed before
            // the scan starts.
            p.gated.Close();
            QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
            Tick(w.Criteria->tvDiskDir, FirstDrive(w));
            QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
            // The removal must fall between this point and Release(). By now the listing of the
            // drive has named the folder, but it has not been opened; removed any earlier, it
            // would not be missed at all.
            QTRY_VERIFY_WITH_TIMEOUT(p.gated.Holding(), 10000);
            if (removeHeld)
                std::filesystem::remove_all(p.root.Path("drive/held"));
            p.gated.Release();
            QVERIFY(ended.wait(10000));
        };
        const QString oneFolder = QStringLiteral("1 folder could not be read");
        p.root.Write("drive/a/one.txt", "same content");
        p.root.Write("drive/b/two.txt", "same content");
        // three.txt goes with its folder, so the group is left with the files in a and b, and the
        // scan ends on Results.
        scan(true);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit}));
        QCOMPARE(w.Results->ScanRoustLabel->text(),
                 QStringLiteral("1 duplicate group found where 2 files are contained within."));
        QCOMPARE(w.Results->UnreadableLabel->text(), oneFolder);
        QVERIFY(w.Results->UnreadableLabel->isVisible());
        QTest::mouseClick(w.BackButton, Qt::LeftButton);

        // Now a/one.txt has no copy left once the held folder is gone, which sends the same notice
        // to Report.
        std::filesystem::remove(p.root.Path("drive/b/two.txt"));
        scan(true);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Report, FinishBit}));
        QCOMPARE(w.Report->UnreadableLabel->text(), oneFolder);
        QVERIFY(w.Report->UnreadableLabel->isVisible());
        QCOMPARE(w.Report->DelStatus1->text(), QStringLiteral("0 files have been scanned. 0 files were selected for deletion."));
        QTest::mouseClick(w.FinishButton, Qt::LeftButton);

        p.root.Write("drive/b/two.txt", "same content");
        // The folder stays this time, so the group has three files, and the notices from the two
        // scans before must be gone from both pages.
        scan(false);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit}));
        QCOMPARE(w.Results->ScanRoustLabel->text(),
                 QStringLiteral("1 duplicate group found where 3 files are contained within."));
        QVERIFY(w.Results->UnreadableLabel->text().isEmpty());
        QVERIFY(w.Report->UnreadableLabel->text().isEmpty());
    }

    // A ticked root counts as a selection, so the error box for an empty one must not appear. The
    // scan then has nothing to walk and still has to end in the normal way.
    void onlyTheRootTickedWithoutDrivesEndsOnReport()
    {
        TFrm_Main& w = *m_window;
        DiskDirTree* tree = w.Criteria->tvDiskDir;
        // takeChildren() hands the nodes over to the caller, who must delete them.
        qDeleteAll(tree->Root()->takeChildren());
        Tick(tree, tree->Root());
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        // Installed so that an unexpected box is recorded and answered; a real one would block the
        // test.
        AnsweredMessageBoxes boxes;
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QVERIFY(boxes.Shown().empty());
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Report, FinishBit}));
        QCOMPARE(w.Control().State(), ScanState::Finished);
    }

    void stopEndsTheScanWithWhatWasFound()
    {
        FakePlatform& p = *m_platform;
        p.root.Write("drive/a/one.txt", "same content");
        p.root.Write("drive/a/two.txt", "same content");
        p.root.Write("drive/held/three.txt", "same content");
        TFrm_Main& w = *m_window;
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        // The page changes within the click itself, before the event loop has run again.
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Scanning, StopBit}));
        // From here the walk is held at drive/held, so the scan cannot finish by itself and the
        // Stop below is what ends it.
        QTRY_VERIFY_WITH_TIMEOUT(p.gated.Holding(), 10000);

        // The window answers while the walk is busy: the timer ticks, the page stays put.
        QTest::qWait(50);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Scanning, StopBit}));
        QVERIFY(w.ScanTimer->isActive());

        QTest::mouseClick(w.StopButton, Qt::LeftButton);
        // The state changes in the click, while ScanEnded comes later from the event loop. It must
        // still be Stopped then and not turn into Finished.
        QCOMPARE(w.Control().State(), ScanState::Stopped);
        QVERIFY(ended.wait(5000));
        QCOMPARE(w.Control().State(), ScanState::Stopped);
        QVERIFY(!w.ScanTimer->isActive());
        // Whatever was matched before the stop is shown; the held folder never was walked.
        for (int row = 0; row < w.Results->Model->rowCount(); ++row)
            QVERIFY(!Cell(w, row, 0).contains(QStringLiteral("/held/")));
        // Whether the two files in drive/a were matched before the stop depends on timing, so both
        // endings are accepted, provided the page agrees with the rows.
        const bool rows = w.Results->Model->rowCount() > 0;
        QCOMPARE(w.CurrentPageState(), rows ? (PageState{Page::Results, BackBit | DeleteBit})
                                            : (PageState{Page::Report, FinishBit}));
    }

    // A read that never ends holds back no Stop: the Results page comes with what was decided.
    void stopNeverWaitsForAHungRead()
    {
        FakePlatform& p = *m_platform;
        // Two files of 1048576 equal bytes: the scan needs more than a 4096-byte read to decide on
        // them, and that read hangs. The small pair in drive/b can be decided meanwhile.
        p.root.Write("drive/a/hung1.bin", std::string(1 << 20, 'h'));
        p.root.Write("drive/a/hung2.bin", std::string(1 << 20, 'h'));
        p.root.Write("drive/b/one.txt", "same content");
        p.root.Write("drive/b/two.txt", "same content");
        HungReads hung(p.real);
        // The same platform with the hanging file system in place of the gated one. The init()
        // window was built on the gated one, so a new window is needed.
        PlatformServices services{hung, p.drives, p.desktop, p.settings, p.root.Path("program") + "/"};
        m_window = std::make_unique<TFrm_Main>(services);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        TFrm_Main& w = *m_window;
        QSignalSpy ended(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        // Waits for both: a large read is stuck and the small pair is already counted as a group.
        // Stopping earlier could leave no rows to show.
        QTRY_VERIFY_WITH_TIMEOUT(hung.hung && w.Control().DuplicateGroups() >= 1, 20000);

        QTest::mouseClick(w.StopButton, Qt::LeftButton);
        // The result is stored and checked after the release. A failed check returns from the test
        // at once, and the stuck reader would then loop on without end.
        const bool endedWhileHung = ended.wait(20000);  // far longer than a stop takes
        hung.released = true;
        QVERIFY(endedWhileHung);
        QCOMPARE(w.CurrentPageState(), (PageState{Page::Results, BackBit | DeleteBit}));
        // A header and the two text files; the hung pair was not decided and is left out.
        QCOMPARE(w.Results->Model->rowCount(), 3);
        QVERIFY(Cell(w, 1, 0).endsWith(QStringLiteral(".txt")));
        // The window lives in a member and would outlast the local file system, so it is destroyed
        // here, before the wait for the last read.
        m_window.reset();
        while (hung.readsUnderWay > 0)  // the read left behind ends before its file system goes
            QTest::qWait(1);
    }

    // A drive reached through a link (/home -> /var/home): scan, Select All and Delete, end to
    // end; the files go to the trash, and the list and report show the paths as given.
    void aDriveReachedThroughALinkScansAndDeletes()
    {
        FakePlatform& p = *m_platform;
        p.root.Write("drive/a/one.txt", "same content");
        p.root.Write("drive/b/two.txt", "same content");
        p.root.Symlink(p.root.Path("drive"), "linked");
        const std::string linked = p.root.Path("linked") + "/";
        // Assigned into the platform's own drive source, the one its services were built with, so
        // the next window lists the link.
        p.drives = StaticDriveSource({{"Local Disk (" + linked + ")", linked}});
        LinuxTrash trash(p.root.Path("home/.local/share"));
        // The trash is set before the window below is built; the window from init() was created
        // without one.
        p.services.trash = &trash;
        m_window = std::make_unique<TFrm_Main>(p.services);  // a window with this drive and trash
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        TFrm_Main& w = *m_window;

        QSignalSpy scanned(&w, &TFrm_Main::ScanEnded);
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        QVERIFY(scanned.wait(10000));
        QCOMPARE(w.Results->Model->rowCount(), 3);
        // Marks all but the first file of the group: row 1 is kept and row 2 will be deleted.
        w.Results->cbSelectAllDel->setChecked(true);
        // Copied before the deletion, so the later checks do not depend on what the list holds by
        // then.
        const QString marked = QString::fromStdString(w.ResultRows[2].Path());
        // The path must start with the link, not with the folder it leads to.
        QVERIFY(marked.startsWith(QString::fromStdString(linked)));

        QSignalSpy deleted(w.findChild<DeletionFlow*>(), &DeletionFlow::DeletionEnded);
        // Answers Yes to the question that comes before the deletion.
        AnsweredMessageBoxes boxes(QMessageBox::Yes);
        QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
        QVERIFY(deleted.wait(10000));
        const QTableWidget* report = w.Report->FinishListView;
        QCOMPARE(report->rowCount(), 1);
        QCOMPARE(report->item(0, 0)->text(), marked);
        QCOMPARE(report->item(0, 1)->text(), QStringLiteral("Succeeded"));
        // The path has gone from the drive, while the file in row 1, the last copy, must still be
        // there.
        QVERIFY(!std::filesystem::exists(marked.toStdString()));
        QVERIFY(std::filesystem::exists(w.ResultRows[1].Path()));
        m_window.reset();  // before the trash goes
    }

    // The digest cache lives where the platform says, and the "UseCache" setting turns it off.
    void theDigestCacheIsUsedUnlessTheSettingSaysNo()
    {
        FakePlatform& p = *m_platform;
        p.root.Write("drive/a/one.txt", std::string(10000, 'z'));
        p.root.Write("drive/b/two.txt", std::string(10000, 'z'));
        const std::string cacheFile = p.root.Path("cache/twinsift/digests.sqlite");
        // "0" has to come first: the cache file is checked by its presence, and one written by the
        // "1" pass would still be on disk.
        for (const char* setting : {"0", "1"}) {
            p.settings.WriteString("UseCache", setting);
            p.services.cacheFolder = p.root.Path("cache/twinsift");
            // A new window per pass, built after the setting and the cache folder are in place. It
            // is destroyed at the end of the pass, beside the untouched window from init().
            TFrm_Main w(p.services);
            w.show();
            QSignalSpy scanned(&w, &TFrm_Main::ScanEnded);
            Tick(w.Criteria->tvDiskDir, FirstDrive(w));
            QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
            QVERIFY(scanned.wait(10000));
            // The rows are the same with and without the cache; it may change the work done but
            // not the result.
            QCOMPARE(w.Results->Model->rowCount(), 3);
            QCOMPARE(std::filesystem::exists(cacheFile), std::string(setting) == "1");
        }
    }

    void closingDuringAScanStopsIt()
    {
        FakePlatform& p = *m_platform;
        p.root.Write("drive/held/x.txt", "x");
        TFrm_Main& w = *m_window;
        Tick(w.Criteria->tvDiskDir, FirstDrive(w));
        QTest::mouseClick(w.ScanNowButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p.gated.Holding(), 10000);

        const auto before = std::chrono::steady_clock::now();
        // The walk is still held and the gate is not released, so close() itself has to stop the
        // scan. It must also accept the close, which is what the returned true means.
        QVERIFY(w.close());
        QVERIFY(std::chrono::steady_clock::now() - before < std::chrono::seconds(1));
        // No event loop runs between close() and this check, so the scan must be over by the time
        // close() returns.
        QVERIFY(!w.ScanRunning());
        QCOMPARE(w.Control().State(), ScanState::Stopped);
        QVERIFY(!w.isVisible());
    }

    void helpOpensTheFileBesideTheProgramElseTheOnlineHelp()
    {
        FakePlatform& p = *m_platform;
        // The program folder holds no help file yet, so the request is for a web address.
        m_window->HelpBtnClick();
        QCOMPARE(p.desktop.Requests().size(), std::size_t(1));
        QCOMPARE(p.desktop.Requests()[0].kind, RecordingDesktop::Request::Url);
        QVERIFY(p.desktop.Requests()[0].target.ends_with("/products/system-utility/tarkeld-twinsift/help/"));

        p.desktop.Clear();
        // The file is added while the window is open, so the choice has to be made at each click
        // and not once at the start.
        const std::string chm = p.root.Write("program/Tarkeld Twinsift.chm", "help");
        m_window->HelpBtnClick();
        QCOMPARE(p.desktop.Requests(), (std::vector<RecordingDesktop::Request>{{RecordingDesktop::Request::Path, chm}}));
    }

    void buttonsSwapTheirPicturesOnHover()
    {
        TImageEx* button = m_window->ScanNowButton;
        // Pictures are compared as images, pixel by pixel.
        const QImage normal = button->pixmap().toImage();
        QVERIFY(!normal.isNull());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is made by hand and handled before sendEvent() returns, so no real pointer is
        // needed and the new picture can be read at once.
        QApplication::sendEvent(button, &enter);
        const QImage hot = button->pixmap().toImage();
        QVERIFY(hot != normal);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // Leaving must bring back exactly the first picture.
        QCOMPARE(button->pixmap().toImage(), normal);
    }

    void linksAreUnderlinedWhileThePointerIsOverThem()
    {
        // Each link is taken through all three states by itself: plain, underlined on entering,
        // plain again on leaving.
        for (QLabel* link : {m_window->HelpBtn, m_window->AboutBtn}) {
            QVERIFY(!link->font().underline());
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(link, &enter);
            QVERIFY(link->font().underline());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            QVERIFY(!link->font().underline());
        }
    }

private:
    // Declared first and so destroyed last, after the window that uses it.
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<TFrm_Main> m_window;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepareApplication(app);
    // closingDuringAScanStopsIt() closes the last visible window; by default that would ask the
    // application to quit while later tests still need its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindowTest test;
    // qExec() returns the number of failed tests, so the exit code is 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
