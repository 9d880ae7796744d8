/*
 * Answers what the user does to the duplicate list by changing or reading the window's ResultRows.
 * Signals from the list, its header, its menu and the Select All box arrive here. A handler that
 * changes marks calls one of the mark functions on ResultRows and then Model->RowsChanged, since
 * the model reads the same rows and cannot notice the change itself. Re-ordering goes through
 * BuildResultRows instead. Handlers that change rows check m_locked themselves, while those that
 * only open, describe or save work under the lock too.
 */
#include "duplicatesinteraction.h"

#include "csvlist.h"
#include "desktophandoff.h"
#include "drives.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "filesystem.h"
#include "mainwindow.h"
#include "marks.h"
#include "messagebox.h"
#include "propertywindow.h"
#include "resultspage.h"
#include "rows.h"
#include "savedialog.h"
#include "savefile.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <sstream>

namespace twinsift {

// The window is the QObject parent and so owns this object. Its Results page, with the list and
// the Select All box, must exist already, because the connections below reach through it.
DuplicatesInteraction::DuplicatesInteraction(TFrm_Main& window) : QObject(&window), m_window(window)
{
    ResultsPage* page = window.Results;
    connect(page->DuplicatesListView, &DuplicatesListView::MouseDown, this,
            &DuplicatesInteraction::DuplicatesListViewMouseDown);
    connect(page->DuplicatesListView, &QAbstractItemView::doubleClicked, this,
            &DuplicatesInteraction::DuplicatesListViewDblClick);
    connect(page->DuplicatesListView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DuplicatesInteraction::DuplicatesListViewColumnClick);
    // Every change of the box's state counts, the reset's included.
    connect(page->cbSelectAllDel, &QCheckBox::toggled, this, &DuplicatesInteraction::cbSelectAllDelClick);

    DuplicatesListView* view = page->DuplicatesListView;
    // Turns a handler taking a row into a slot without arguments. MenuRow() is read when the item
    // is triggered, not when it is connected, so the handler gets the row of the latest opening of
    // the menu.
    const auto onMenuRow = [this, view](void (DuplicatesInteraction::*item)(int)) {
        return [this, view, item] { (this->*item)(view->MenuRow()); };
    };
    connect(view->OpenWithDirectoryAction, &QAction::triggered, this, onMenuRow(&DuplicatesInteraction::OpenWithDirectoryClick));
    connect(view->PropertyAction, &QAction::triggered, this, onMenuRow(&DuplicatesInteraction::PropertyClick));
    connect(view->KeepThisFileAction, &QAction::triggered, this, onMenuRow(&DuplicatesInteraction::KeepThisFileClick));
    connect(view->MarkFolderAction, &QAction::triggered, this, onMenuRow(&DuplicatesInteraction::MarkFolderClick));
    connect(view->UnmarkFolderAction, &QAction::triggered, this, onMenuRow(&DuplicatesInteraction::UnmarkFolderClick));
    connect(view->SaveListAction, &QAction::triggered, this, &DuplicatesInteraction::SaveListAsClick);
}

// Disabling the controls only stops the user at the widgets. The flag is what the handlers test,
// for calls that arrive some other way.
void DuplicatesInteraction::SetLocked(bool locked)
{
    m_locked = locked;
    m_window.Results->cbSelectAllDel->setEnabled(!locked);
    m_window.Results->DuplicatesListView->SetMarkItemsEnabled(!locked);
    m_window.Results->DuplicatesListView->horizontalHeader()->setSectionsClickable(!locked);
}

void DuplicatesInteraction::DuplicatesListViewMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers,
                                                        const QPoint& point)
{
    if (m_locked || button != Qt::LeftButton)
        return;
    // Only the box at the start of the first column toggles; the text and the other columns
    // just select.
    const int row = m_window.Results->DuplicatesListView->RowOfCheckImage(point);
    if (row < 0)
        return;
    // The view's row number is also the index into ResultRows, as the model maps rows one to one.
    // The cast is sound only because negative rows have returned above.
    ClickMarkBox(m_window.ResultRows, static_cast<std::size_t>(row));
    m_window.Results->Model->RowsChanged();
}

void DuplicatesInteraction::cbSelectAllDelClick(bool checked)
{
    // A disabled check box still emits toggled when code changes its state, so the lock has to be
    // tested here as well.
    if (m_locked)
        return;
    SelectAllRows(m_window.ResultRows, checked);
    m_window.Results->Model->RowsChanged();
}

// Works from the selection rather than from the index the signal carries; the list is in single
// selection mode, so the first selected row is the only one.
void DuplicatesInteraction::DuplicatesListViewDblClick()
{
    const DuplicatesListView* view = m_window.Results->DuplicatesListView;
    // A view has no selection model until it has been given a model.
    const QModelIndexList selected = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty())
        return;
    const std::size_t row = static_cast<std::size_t>(selected.first().row());
    // The view's row count is set separately from ResultRows, so the row is checked against the
    // list itself before it is used.
    if (row >= m_window.ResultRows.size())
        return;
    const std::string folder = m_window.ResultRows[row].Folder();
    // A folder gone since the scan is passed over in silence.
    if (!folder.empty() && m_window.Platform().fs.FolderExists(folder))
        OpenFolderOnDesktop(&m_window, m_window.Platform().desktop, folder);
}

void DuplicatesInteraction::OpenWithDirectoryClick(int row)
{
    // MenuRow() is -1 when the menu was opened off the rows. The sign is tested before the cast,
    // which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= m_window.ResultRows.size())
        return;
    const std::string path = m_window.ResultRows[static_cast<std::size_t>(row)].Path();
    const std::string& folder = m_window.ResultRows[static_cast<std::size_t>(row)].Folder();
    // As the double-click: a folder gone since the scan is passed over in silence.
    if (!folder.empty() && m_window.Platform().fs.FolderExists(folder))
        ShowFileInFolderOnDesktop(&m_window, m_window.Platform().desktop, path, folder);
}

void DuplicatesInteraction::PropertyClick(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_window.ResultRows.size())
        return;
    PlatformServices& platform = m_window.Platform();
    const std::string path = m_window.ResultRows[static_cast<std::size_t>(row)].Path();
    // The main window is the parent and deletes this window at the latest when it goes itself.
    // show() returns at once, so the list stays in use behind it.
    auto* window = new TFrm_Property(FilePropertyLines(path, platform.fs.DescribeFile(path), platform.drives.FixedDrives()),
                                     &m_window);
    window->show();
}

// The one place where the mark tools are checked against the lock and the row range; `tool` runs
// only with a valid index. The template's body is in this source file, so only code here can
// instantiate it.
template <typename Tool>
void DuplicatesInteraction::ApplyMarkTool(int row, Tool tool)
{
    if (m_locked || row < 0 || static_cast<std::size_t>(row) >= m_window.ResultRows.size())
        return;
    tool(static_cast<std::size_t>(row));
    m_window.Results->Model->RowsChanged();
}

void DuplicatesInteraction::KeepThisFileClick(int row)
{
    ApplyMarkTool(row, [this](std::size_t at) { KeepOnlyFile(m_window.ResultRows, at); });
}

void DuplicatesInteraction::MarkFolderClick(int row)
{
    ApplyMarkTool(row, [this](std::size_t at) {
        // A copy of the folder's text, so that what the rows are compared with does not hang on
        // the rows being changed.
        const std::string folder = m_window.ResultRows[at].Folder();
        MarkCopiesInFolder(m_window.ResultRows, folder);
    });
}

void DuplicatesInteraction::UnmarkFolderClick(int row)
{
    ApplyMarkTool(row, [this](std::size_t at) {
        const std::string folder = m_window.ResultRows[at].Folder();
        UnmarkFolder(m_window.ResultRows, folder);
    });
}

// An empty list returns before any dialog appears, and a cancelled dialog gives an empty name,
// which ends it without a message.
void DuplicatesInteraction::SaveListAsClick()
{
    if (m_window.ResultRows.empty())
        return;
    const QString chosen = AskSaveFileName(&m_window, {QStringLiteral("Save List As"), QStringLiteral("duplicates.csv"),
                                                       QStringLiteral("CSV files (*.csv);;All files (*)")});
    if (chosen.isEmpty())
        return;
    // The whole list is put together in memory first and handed over in one call, so SaveWholeFile
    // gets the complete contents. encodeName turns the chosen name into the bytes the file system
    // uses.
    std::ostringstream csv;
    WriteCsvList(m_window.ResultRows, csv, CsvMarks::Written);
    const SaveResult saved = SaveWholeFile(QFile::encodeName(chosen).toStdString(), csv.str());
    if (!saved.saved)
        ShowMessageBox(&m_window, QString(),
                       QStringLiteral("The list could not be saved to %1: %2").arg(chosen, QString::fromStdString(saved.error)),
                       QMessageBox::Warning, QMessageBox::Ok);
}

void DuplicatesInteraction::DuplicatesListViewColumnClick(int column)
{
    if (m_locked || m_window.ResultRows.empty())
        return;
    // The namespace is spelled out because the member function of the same name hides the free
    // one, which works out the new order from the current order and the clicked column.
    m_window.Order = twinsift::DuplicatesListViewColumnClick(m_window.Order, column);
    // A rebuild makes fresh rows: every mark is cleared.
    m_window.BuildResultRows();
}

}  // namespace twinsift
