#pragma once

#include <QTableView>

class QAction;
class QMenu;

namespace twinsift {

class DuplicatesModel;

// DuplicatesListView: the report view of the duplicate groups. It shows the model's rows and
// reports the presses on it; what a press does to the marks is the business of whoever listens.
class DuplicatesListView : public QTableView {
    Q_OBJECT
public:
    explicit DuplicatesListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // The row whose check-box picture lies under a viewport point, or -1.
    int RowOfCheckImage(const QPoint& point) const;
    // The viewport rectangle of a row's check-box picture.
    QRect CheckImageRect(int row) const;

    // Column 0 takes what the other four columns leave of the list's width, less 20 pixels.
    void FitFirstColumn();

    // The list's context menu, pmDuplicates. Its items act on the row it was opened on, which
    // is selected as it opens; -1 when it was opened below the rows (then only the list-wide
    // items are enabled).
    QMenu* ContextMenu() const { return m_menu; }
    int MenuRow() const { return m_menuRow; }
    QAction* OpenWithDirectoryAction;
    QAction* PropertyAction;
    QAction* KeepThisFileAction;
    QAction* MarkFolderAction;
    QAction* UnmarkFolderAction;
    QAction* SaveListAction;
    // Holds off the items that change marks, as while a deletion runs.
    void SetMarkItemsEnabled(bool enabled) { m_markItemsEnabled = enabled; }

signals:
    // Every press on the rows' area, before the view's own handling (selection).
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* m_menu;
    int m_menuRow = -1;
    bool m_markItemsEnabled = true;
};

}  // namespace twinsift
