// The duplicate list's context menu on the offscreen platform: the row it acts on, opening the
// folder with the file selected, the property window, the review tools' marks (with a group
// that must keep its last unmarked copy), and "Save List As..." read back; and the box the
// window shows when the desktop opens none of what it is handed.

#include "guitestkit.h"
#include "testgroups.h"

#include "csvreader.h"
#include "datetime.h"
#include "duplicatesinteraction.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "imagebutton.h"
#include "mainwindow.h"
#include "propertywindow.h"
#include "resultspage.h"
#include "savedialog.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace twinsift;
using namespace twinsift::testing;

namespace {

// 'H'/'h' a marked/unmarked header row, 'F'/'f' a file row; groups apart by a blank.
QString Marks(const TFrm_Main& w)
{
    // The blank goes in front of a header row once some text exists, so the string neither starts
    // nor ends with one. Groups of 3, 2, 2 and 2 unmarked files read "hfff hff hff hff".
    QString marks;
    for (const TSearchResult& row : w.ResultRows) {
        if (row.Kind == 0 && !marks.isEmpty())
            marks += ' ';
        marks += row.Kind == 0 ? (row.Marked ? 'H' : 'h') : (row.Marked ? 'F' : 'f');
    }
    return marks;
}

// A name with a comma, a quote, a line break and a byte that is not UTF-8.
const std::string kAwkward = "d/a,b \"q\"\nn\xE9.txt";

}  // namespace

class ListMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        FakePlatform& p = *m_platform;
        for (const char* name : {"drive/a/one.txt", "drive/b/one.txt", "drive/c/one.txt"})
            p.root.Write(name, "content A");
        for (const char* name : {"drive/a/two.txt", "drive/b/two.txt"})
            p.root.Write(name, "content B!");
        for (const char* name : {"drive/a/x.dat", "drive/a/y.dat"})  // both copies in one folder
            p.root.Write(name, "content C, both in a");
        // "content D" is 9 bytes long, the size propertyWindowShowsTheFile() expects for this
        // file.
        p.root.Write("drive/" + kAwkward, "content D");
        p.root.Write("drive/e/plain.txt", "content D");

        m_window = std::make_unique<TFrm_Main>(p.services);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        TFrm_Main& w = *m_window;
        const auto group = [&p](const std::vector<std::string>& files) { return GroupOfFiles(p, files); };
        // The groups are handed to the window directly and no scan runs, so their order, and with
        // it the row numbers, is fixed.
        w.ScanGroups = {group({"drive/a/one.txt", "drive/b/one.txt", "drive/c/one.txt"}),
                        group({"drive/a/two.txt", "drive/b/two.txt"}), group({"drive/a/x.dat", "drive/a/y.dat"}),
                        group({"drive/" + kAwkward, "drive/e/plain.txt"})};
        w.BuildResultRows();
        w.ApplyPageState(PageStateAfter(WindowEvent::ScanEndedWithRows));
        // Thirteen rows, all unmarked. When a check in init() fails, Qt Test skips the slot, so no
        // test works with other row numbers.
        QCOMPARE(Marks(w), QStringLiteral("hfff hff hff hff"));
    }

    void cleanup()
    {
        // A property window is a top-level widget of its own, and a check that fails in a test
        // returns early and leaves it open. topLevelWidgets() returns a list by value, so deleting
        // a widget does not disturb the loop.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TFrm_Property*>(top))
                delete top;
        // The window goes first because it was built on services that belong to the platform.
        m_window.reset();
        m_platform.reset();
    }

    void menuActsOnTheRowItWasOpenedOn()
    {
        TFrm_Main& w = *m_window;
        DuplicatesListView* view = w.Results->DuplicatesListView;
        QCOMPARE(view->ContextMenu()->defaultAction(), view->OpenWithDirectoryAction);

        OpenMenuOn(2);
        QCOMPARE(view->MenuRow(), 2);
        // value(0) on an empty selection gives an invalid index, whose row is -1, so a missing
        // selection fails the comparison instead of reading past the list.
        QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), 2);
        view->OpenWithDirectoryAction->trigger();
        OpenMenuOn(0);  // a header row: the file that opened the group
        view->OpenWithDirectoryAction->trigger();
        // Both requests are expected in the order they were triggered, as the desktop is not
        // cleared in between. For the header the path comes from ResultRows[0] itself.
        const std::vector<RecordingDesktop::Request> expected = {
            {RecordingDesktop::Request::ShownInFolder, w.ResultRows[2].Path()},
            {RecordingDesktop::Request::ShownInFolder, w.ResultRows[0].Path()}};
        QVERIFY(m_platform->desktop.Requests() == expected);

        // Beside the rows only the list-wide item is offered.
        view->ContextMenu()->close();
        // The point has to lie to the right of the last column. If the columns filled the
        // viewport, it would hit a row at height 10 and MenuRow() would not be -1.
        const QPoint besidePoint(view->viewport()->width() - 4, 10);
        QContextMenuEvent beside(QContextMenuEvent::Mouse, besidePoint, view->viewport()->mapToGlobal(besidePoint));
        QApplication::sendEvent(view->viewport(), &beside);
        QCOMPARE(view->MenuRow(), -1);
        for (QAction* item : {view->OpenWithDirectoryAction, view->PropertyAction, view->KeepThisFileAction,
                              view->MarkFolderAction, view->UnmarkFolderAction})
            QVERIFY(!item->isEnabled());
        QVERIFY(view->SaveListAction->isEnabled());
        view->ContextMenu()->close();

        // A folder gone since the scan: nothing is opened.
        m_platform->desktop.Clear();
        // Row 3 is drive/c/one.txt, the one row whose folder is removed here. The list still holds
        // it, so the action has to notice at the moment it is triggered.
        std::filesystem::remove_all(m_platform->root.Path("drive/c"));
        OpenMenuOn(3);
        view->OpenWithDirectoryAction->trigger();
        QVERIFY(m_platform->desktop.Requests().empty());
    }

    // Runs one table of actions twice, first with a desktop that refuses and then with one that
    // accepts. The refusing desktop still records what it was asked, so the first pass can count
    // requests as well as boxes.
    void aHandOffTheDesktopRefusesIsSaid()
    {
        TFrm_Main& w = *m_window;
        FakePlatform& p = *m_platform;
        p.desktop.SetFailing(true);
        DuplicatesListView* view = w.Results->DuplicatesListView;
        const std::string file = w.ResultRows[2].Path();
        // Keeps the trailing slash: ".../drive/b/one.txt" gives ".../drive/b/".
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        const std::string helpFile = p.root.Path("program/Tarkeld Twinsift.chm");
        struct HandOff {
            const char* name;
            std::function<void()> act;
            QString said;  // what the box must name
        };
        // The order matters: "online help" needs the program folder without a help file, and "help
        // file" then writes one. In the second pass the file is already there, so both entries
        // open it.
        const std::vector<HandOff> handOffs = {
            {"double-click", [&] {
                 // Column 1 keeps the click away from column 0, where the model supplies the tick
                 // picture.
                 const QPoint point = view->visualRect(w.Results->Model->index(2, 1)).center();
                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                 QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
             }, QStringLiteral("folder could not be opened:\r") + QString::fromStdString(folder)},
            {"open with directory", [&] {
                 OpenMenuOn(2);
                 view->OpenWithDirectoryAction->trigger();
                 view->ContextMenu()->close();
             }, QStringLiteral("folder could not be opened:\r") + QString::fromStdString(folder)},
            {"online help", [&] { w.HelpBtnClick(); },
             QStringLiteral("web address could not be opened:\rhttp://")},
            {"help file", [&] {
                 p.root.Write("program/Tarkeld Twinsift.chm", "help");
                 w.HelpBtnClick();
             }, QStringLiteral("file could not be opened:\r") + QString::fromStdString(helpFile)},
        };
        for (const HandOff& handOff : handOffs) {
            // A fresh object per action, so the count below covers this action alone. Its
            // destructor puts the earlier hook back before the next round installs its own.
            AnsweredMessageBoxes boxes;
            p.desktop.Clear();
            handOff.act();
            QVERIFY2(p.desktop.Requests().size() == 1, handOff.name);
            QVERIFY2(boxes.Shown().size() == 1, handOff.name);
            const MessageBoxRequest& box = boxes.Shown().front();
            QCOMPARE(box.caption, ErrorCaption());
            QCOMPARE(box.icon, QMessageBox::Warning);
            QVERIFY2(box.text.contains(handOff.said), qPrintable(box.text));
        }

        // A desktop that opens them says nothing.
        p.desktop.SetFailing(false);
        AnsweredMessageBoxes boxes;
        for (const HandOff& handOff : handOffs)
            handOff.act();
        QVERIFY(p.desktop.Requests().size() >= handOffs.size());  // a quick second click may open again
        QVERIFY(boxes.Shown().empty());
    }

    // The steps build on each other: each starts from the marks the one before left. Marking a
    // folder skips a file when that would leave its group without an unmarked copy.
    void reviewToolsChangeFileMarksOnly()
    {
        TFrm_Main& w = *m_window;
        DuplicatesListView* view = w.Results->DuplicatesListView;
        QCheckBox* all = w.Results->cbSelectAllDel;
        const auto use = [&](int row, QAction* item) {
            OpenMenuOn(row);
            item->trigger();
            view->ContextMenu()->close();
        };
        // Step 1 keeps row 2, so rows 1 and 3 are marked: "hFfF". Step 4 is opened on header 4 and
        // keeps row 5, a/two, so row 6 is marked: "hfF". Step 5 then marks row 1 again but leaves
        // row 5 alone, as row 6 is already marked.
        const struct {
            const char* what;
            int row;
            QAction* item;
            const char* marks;
        } steps[] = {
            {"keep b/one", 2, view->KeepThisFileAction, "hFfF hff hff hff"},
            // a/two is marked; a/x and a/y have no copy outside a/ and stay unmarked.
            {"mark the copies in a/", 1, view->MarkFolderAction, "hFfF hFf hff hff"},
            {"unmark a/", 5, view->UnmarkFolderAction, "hffF hff hff hff"},
            {"keep the file that opened group 2, from its header", 4, view->KeepThisFileAction, "hffF hfF hff hff"},
            // Group 2's only unmarked file is in a/: it stays unmarked.
            {"mark the copies in a/ again", 1, view->MarkFolderAction, "hFfF hfF hff hff"},
            {"keep a/y, the other copy in a/", 9, view->KeepThisFileAction, "hFfF hfF hFf hff"},
        };
        for (const auto& step : steps) {
            use(step.row, step.item);
            QVERIFY2(Marks(w) == QString::fromLatin1(step.marks), step.what);
            // The model must follow the marks on header rows too: picture 2 for a marked row, 1
            // for an unmarked one.
            for (int row = 0; row < int(w.ResultRows.size()); ++row)
                QCOMPARE(w.Results->Model->index(row, 0).data(DuplicatesModel::ImageIndexRole).toInt(),
                         w.ResultRows[row].Marked ? 2 : 1);
        }
        QVERIFY(!all->isChecked());

        // "Select All" and the group ticks keep their own rules: the tools leave header marks and
        // the box as they are, and the next header click acts on the header's own mark.
        all->setChecked(true);
        // "Select All" replaces what the tools had chosen: it marks each header and all files but
        // the first of a group, so group 1 goes from "hFfF" to "HfFF".
        QCOMPARE(Marks(w), QStringLiteral("HfFF HfF HfF HfF"));
        use(3, view->KeepThisFileAction);
        QCOMPARE(Marks(w), QStringLiteral("HFFf HfF HfF HfF"));
        QVERIFY(all->isChecked());
        // Header 0 is still marked although row 3 is not, so the click clears the header and its
        // three files.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CheckImageRect(0).center());
        QCOMPARE(Marks(w), QStringLiteral("hfff HfF HfF HfF"));
        const QString summary = w.Results->ScanRoustLabel->text();

        // While the rows are locked (a deletion runs) the tools are offered but change nothing.
        w.findChild<DuplicatesInteraction*>()->SetLocked(true);
        OpenMenuOn(1);
        // The lock takes away the item that changes marks; opening the folder changes none and
        // stays available.
        QVERIFY(!view->KeepThisFileAction->isEnabled());
        QVERIFY(view->OpenWithDirectoryAction->isEnabled());
        view->ContextMenu()->close();
        // Calls the handler past the disabled menu item, so the lock has to hold in the handler
        // too. Without it, keeping row 1 would turn "hfff" into "hfFF".
        w.findChild<DuplicatesInteraction*>()->KeepThisFileClick(1);
        QCOMPARE(Marks(w), QStringLiteral("hfff HfF HfF HfF"));
        w.findChild<DuplicatesInteraction*>()->SetLocked(false);
        QCOMPARE(w.Results->ScanRoustLabel->text(), summary);
    }

    void propertyWindowShowsTheFile()
    {
        TFrm_Main& w = *m_window;
        DuplicatesListView* view = w.Results->DuplicatesListView;
        // The three groups before it take 4 + 3 + 3 rows, so row 10 is the fourth header and row
        // 11 its first file.
        const int awkwardRow = 11;
        QCOMPARE(w.ResultRows[awkwardRow].Path(), m_platform->root.Path("drive/" + kAwkward));
        OpenMenuOn(awkwardRow);
        view->PropertyAction->trigger();
        TFrm_Property* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            window = window ? window : qobject_cast<TFrm_Property*>(top);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Looks a value up by the object name of its label. The line breaks the window puts in are
        // taken out, so the result does not depend on where a long path was broken.
        const auto value = [window](const char* name) {
            const QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text().remove(QLatin1Char('\n')) : QStringLiteral("(none)");
        };
        // The window breaks long lines; the name's own line break is shown escaped.
        QCOMPARE(value("Name and Path"), QString::fromStdString(m_platform->root.Path("drive/d/a,b \"q\"")) +
                                             QStringLiteral("\\x0An\\xE9.txt"));
        QCOMPARE(value("Size"), QStringLiteral("9 bytes"));
        QCOMPARE(value("Hard links"), QStringLiteral("1"));
        QCOMPARE(value("Drive"), QString::fromStdString(m_platform->drives.FixedDrives()[0].name));
        // The rights of group and others depend on the umask of the test run, so the check covers
        // just the owner's read and write.
        QVERIFY(value("Permissions").startsWith(QStringLiteral("rw")));
        QVERIFY(!value("Owner").isEmpty());
        QVERIFY(!value("Modified").isEmpty());
        // The pointer turns null when the window is destroyed, which may happen after the click
        // has returned; QTRY_VERIFY runs the event loop until then.
        const QPointer<TFrm_Property> guard(window);
        QTest::mouseClick(window->OKBtn, Qt::LeftButton);
        QTRY_VERIFY(!guard);  // closed and gone

        // The special bits share the execute places: 04755 turns the owner's x into s, while 02640
        // gives a capital S because the group has no execute right. The octal part is padded to
        // four digits, so 0 reads "0000".
        const struct {
            std::uint32_t mode;
            const char* text;
        } modes[] = {{0644, "rw-r--r-- (0644)"}, {04755, "rwsr-xr-x (4755)"}, {02640, "rw-r-S--- (2640)"},
                     {01777, "rwxrwxrwt (1777)"}, {0, "--------- (0000)"}};
        for (const auto& m : modes)
            QCOMPARE(PermissionText(m.mode), QString::fromLatin1(m.text));
        // Without a status, two lines remain.
        const auto gone = FilePropertyLines("/nowhere/x", std::nullopt, {});
        QCOMPARE(gone.size(), std::size_t(2));
    }

    void saveListWritesTheRowsAsShown()
    {
        TFrm_Main& w = *m_window;
        DuplicatesListView* view = w.Results->DuplicatesListView;
        OpenMenuOn(2);
        view->KeepThisFileAction->trigger();
        view->ContextMenu()->close();

        const std::string target = m_platform->root.Path("saved list.csv");
        std::vector<SaveDialogRequest> asked;
        const SaveDialogHook previous = SetSaveDialogHook([&](const SaveDialogRequest& r) {
            asked.push_back(r);
            return QString::fromStdString(target);
        });
        view->SaveListAction->trigger();
        QCOMPARE(asked.size(), std::size_t(1));
        std::ifstream in(target, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto records = ReadCsv(text);
        QCOMPARE(records.size(), std::size_t(10));
        QCOMPARE(records[0], (CsvRecord{"group", "path", "size", "modified", "created", "marked"}));
        std::size_t line = 1;
        for (const TSearchResult& row : w.ResultRows) {
            if (row.Kind == 0)
                continue;
            const CsvRecord& r = records[line++];
            QCOMPARE(r.size(), std::size_t(6));
            QCOMPARE(r[0], std::to_string(row.GroupId));
            QCOMPARE(r[1], row.Path());
            QCOMPARE(r[2], std::to_string(row.File()->FileSize()));
            QCOMPARE(r[3], FormatIsoWithOffset(row.File()->Modified));
            QCOMPARE(r[5], std::string(row.Marked ? "1" : "0"));
        }
        QCOMPARE(records[2][5], std::string("0"));  // b/one, the file kept
        QCOMPARE(records[8][1], m_platform->root.Path("drive/" + kAwkward));

        // A folder that cannot take the file: the user is told, nothing is left behind.
        AnsweredMessageBoxes boxes;
        SetSaveDialogHook([&](const SaveDialogRequest&) { return QString::fromStdString(m_platform->root.Path("no/such/list.csv")); });
        view->SaveListAction->trigger();
        QCOMPARE(boxes.Shown().size(), std::size_t(1));
        QVERIFY(!std::filesystem::exists(m_platform->root.Path("no")));
        // Cancel: nothing is written, nothing is said.
        SetSaveDialogHook([](const SaveDialogRequest&) { return QString(); });
        view->SaveListAction->trigger();
        QCOMPARE(boxes.Shown().size(), std::size_t(1));
        SetSaveDialogHook(previous);
    }

private:
    // Opens the context menu with the mouse over a row's text.
    void OpenMenuOn(int row)
    {
        DuplicatesListView* view = m_window->Results->DuplicatesListView;
        // Closes a menu left open by an earlier call, so a test may open one row after another.
        view->ContextMenu()->close();
        // visualRect() gives a place outside the viewport for a row scrolled out of view, so the
        // row is brought in first.
        view->scrollTo(m_window->Results->Model->index(row, 1));
        const QPoint point = view->visualRect(m_window->Results->Model->index(row, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        // sendEvent() returns after the event was handled, so callers can read MenuRow() and
        // trigger items at once.
        QApplication::sendEvent(view->viewport(), &event);
    }

    // Declared before the window so that it is destroyed after it, the same order cleanup()
    // follows.
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<TFrm_Main> m_window;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepareApplication(app);
    // The tests close and destroy windows all the time; quitting with the last one would break the
    // event loops that later waits run.
    QApplication::setQuitOnLastWindowClosed(false);
    ListMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "listmenu_test.moc"
