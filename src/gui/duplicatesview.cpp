/*
 * Shows the duplicate groups as a table, draws the mark box in the first column and reports
 * presses and menu choices. CheckImageIn is the one source of the box's position: the delegate
 * paints by it and RowOfCheckImage tests clicks by it, so the two must keep sharing it. A press
 * goes out as MouseDown, and the listener asks RowOfCheckImage whether it hit a box. The context
 * menu stores its row before it pops up, for the handlers that run later.
 */
#include "duplicatesview.h"

#include "duplicatesmodel.h"
#include "windowlook.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace twinsift {
namespace {

constexpr int kImage = 16;
constexpr int kImageLeft = 2;

// Where a row's box stands in its first cell: file rows are indented by one picture's width.
QRect CheckImageIn(const QRect& cell, int rowKind)
{
    // In a cell that starts at x = 0 a header's box begins at 2 and a file's at 2 + 16 = 18.
    const int indent = rowKind == 1 ? kImage : 0;
    return {cell.left() + kImageLeft + indent, cell.top() + (cell.height() - kImage) / 2, kImage, kImage};
}

// Paints the first column in three layers: the empty cell, the box, then the text. The other
// columns are left to the base class.
class FirstColumnDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // initStyleOption has filled the icon from the model's DecorationRole. The picture must be
        // taken now, before the icon is cleared below.
        const QPixmap box = opt.icon.pixmap(kImage, kImage);
        const QRect boxRect = CheckImageIn(opt.rect, index.data(DuplicatesModel::RowKindRole).toInt());
        // Draw the row as usual but without its picture, then put the box at its place.
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.icon = QIcon();
        // right() is the box's last pixel, so a box from 18 to 33 puts the text area at 36 and
        // leaves two pixels free.
        opt.rect.setLeft(boxRect.right() + 3);
        // A second copy with the full cell rectangle, emptied of text and picture. It paints the
        // background and selection under the box too, which the narrowed `opt` no longer covers.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        // Comes after the background, which would otherwise cover it. The text drawn next starts
        // to the right of the box and leaves it alone.
        painter->drawPixmap(boxRect, box);
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
};

}  // namespace

DuplicatesListView::DuplicatesListView(QWidget* parent) : QTableView(parent), m_menu(new QMenu(this))
{
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(kImage, kImage));
    setItemDelegate(new FirstColumnDelegate(this));
    setToolTip(QStringLiteral("Double click to open your specified directory  "));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One pixel more than the height of the box.
    verticalHeader()->setDefaultSectionSize(17);
    // Clickable sections make the header emit sectionClicked, which is how re-ordering is asked
    // for; the view's own sorting is not switched on.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);

    OpenWithDirectoryAction = m_menu->addAction(QStringLiteral("Open with Directory"));
    QFont bold = OpenWithDirectoryAction->font();
    bold.setBold(true);
    OpenWithDirectoryAction->setFont(bold);
    m_menu->setDefaultAction(OpenWithDirectoryAction);
    PropertyAction = m_menu->addAction(QStringLiteral("Property"));
    // The review tools change marks only; deleting still takes Delete and its question.
    m_menu->addSeparator();
    KeepThisFileAction = m_menu->addAction(QStringLiteral("Keep This File"));
    MarkFolderAction = m_menu->addAction(QStringLiteral("Mark Copies in This Folder"));
    UnmarkFolderAction = m_menu->addAction(QStringLiteral("Unmark This Folder"));
    m_menu->addSeparator();
    SaveListAction = m_menu->addAction(QStringLiteral("Save List As..."));
}

void DuplicatesListView::setModel(QAbstractItemModel* model)
{
    // The model goes in first, because the header has no columns to size until it knows one.
    QTableView::setModel(model);
    static const int widths[DuplicatesModel::kColumnCount] = {145, 55, 120, 120, 45};
    for (int c = 0; c < DuplicatesModel::kColumnCount; ++c)
        setColumnWidth(c, widths[c]);
}

void DuplicatesListView::FitFirstColumn()
{
    int others = 0;
    for (int c = 1; c < DuplicatesModel::kColumnCount; ++c)
        others += columnWidth(c);
    // With the starting widths the others take 55 + 120 + 120 + 45 = 340, so a list 600 wide gives
    // the first column 240.
    setColumnWidth(0, width() - others - 20);
}

QRect DuplicatesListView::CheckImageRect(int row) const
{
    // The empty rectangle contains no point, so a row out of range can never count as hit.
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QModelIndex cell = model()->index(row, 0);
    return CheckImageIn(visualRect(cell), cell.data(DuplicatesModel::RowKindRole).toInt());
}

// For a file row whose cell starts at x = 0, a press at x = 18 to 33 can hit the box, while one at
// 34 gives -1 although it is still in the first column.
int DuplicatesListView::RowOfCheckImage(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != 0)
        return -1;
    return CheckImageRect(index.row()).contains(point) ? index.row() : -1;
}

void DuplicatesListView::mousePressEvent(QMouseEvent* event)
{
    // Directly connected listeners run before the base class moves the selection, so during this
    // signal the old row is still selected.
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void DuplicatesListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse's menu comes through the viewport, in its coordinates; the keyboard's acts on the
    // current row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    // Kept in a member because popup() returns at once and the chosen item is triggered only
    // later.
    m_menuRow = index.isValid() ? index.row() : -1;
    if (m_menuRow >= 0)
        selectRow(m_menuRow);
    const bool onRow = m_menuRow >= 0;
    OpenWithDirectoryAction->setEnabled(onRow);
    PropertyAction->setEnabled(onRow);
    // The flag is read only as the menu opens. A menu already on screen keeps its items as they
    // are, so the handlers must check the lock for themselves.
    for (QAction* markItem : {KeepThisFileAction, MarkFolderAction, UnmarkFolderAction})
        markItem->setEnabled(onRow && m_markItemsEnabled);
    // Saving concerns the whole list, so it needs rows in the model but no row under the pointer.
    SaveListAction->setEnabled(model() && model()->rowCount() > 0);
    m_menu->popup(event->globalPos());
}

}  // namespace twinsift
