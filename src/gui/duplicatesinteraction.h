#pragma once

#include <QObject>
#include <QPoint>

namespace twinsift {

class TFrm_Main;

// What the user does to the duplicate list: ticking boxes, "Select All", opening a row's folder
// and re-ordering by a column. The marks live in the window's ResultRows; while a deletion runs
// the list is locked and none of these changes them.
class DuplicatesInteraction : public QObject {
    Q_OBJECT
public:
    explicit DuplicatesInteraction(TFrm_Main& window);

    // Holds off every change to the rows (marks, Select All, re-ordering) while set.
    void SetLocked(bool locked);
    bool Locked() const { return m_locked; }

    void DuplicatesListViewMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& point);
    void cbSelectAllDelClick(bool checked);
    void DuplicatesListViewDblClick();
    void DuplicatesListViewColumnClick(int column);

    // The context menu's items, on the row it was opened on.
    void OpenWithDirectoryClick(int row);
    void PropertyClick(int row);
    void KeepThisFileClick(int row);
    void MarkFolderClick(int row);
    void UnmarkFolderClick(int row);
    void SaveListAsClick();

private:
    // The row's mark tool applied and the list redrawn, unless the rows are locked.
    template <typename Tool>
    void ApplyMarkTool(int row, Tool tool);

    TFrm_Main& m_window;
    bool m_locked = false;
};

}  // namespace twinsift
