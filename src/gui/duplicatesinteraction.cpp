#include "duplicatesinteraction.h"

#include "desktop.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "filesystem.h"
#include "mainwindow.h"
#include "marks.h"
#include "resultspage.h"
#include "rows.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace twinsift {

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
}

void DuplicatesInteraction::SetLocked(bool locked)
{
    m_locked = locked;
    m_window.Results->cbSelectAllDel->setEnabled(!locked);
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
    ClickMarkBox(m_window.ResultRows, static_cast<std::size_t>(row));
    m_window.Results->Model->RowsChanged();
}

void DuplicatesInteraction::cbSelectAllDelClick(bool checked)
{
    if (m_locked)
        return;
    SelectAllRows(m_window.ResultRows, checked);
    m_window.Results->Model->RowsChanged();
}

void DuplicatesInteraction::DuplicatesListViewDblClick()
{
    const DuplicatesListView* view = m_window.Results->DuplicatesListView;
    const QModelIndexList selected = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty())
        return;
    const std::string text = m_window.Results->Model->CellText(selected.first().row(), 0).toStdString();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = text.substr(0, slash + 1);
    // A folder gone since the scan is passed over in silence.
    if (m_window.Platform().fs.FolderExists(folder))
        m_window.Platform().desktop.OpenPath(folder);
}

void DuplicatesInteraction::DuplicatesListViewColumnClick(int column)
{
    if (m_locked || m_window.ResultRows.empty())
        return;
    m_window.Order = twinsift::DuplicatesListViewColumnClick(m_window.Order, column);
    // A rebuild makes fresh rows: every mark is cleared.
    m_window.BuildResultRows();
}

}  // namespace twinsift
