#pragma once

#include "records.h"
#include "rows.h"

#include <QAbstractTableModel>

namespace twinsift {

// The duplicate list's model: a window onto ResultRows, which the main window owns. It holds no
// item per row; texts are made when the view asks for them, and the row count is set from
// outside, as a virtual list's item count is.
class DuplicatesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Columns = DuplicateColumn;
    static constexpr int kColumnCount = 5;

    enum Role {
        // The row's Kind as a number: 0 a group's header row, 1 a file row.
        RowKindRole = Qt::UserRole + 1,
        MarkedRole,
        // The image index of the row's box: 2 marked, 1 not.
        ImageIndexRole,
    };

    explicit DuplicatesModel(const ResultRowList& rows, QObject* parent = nullptr);

    // Sets the item count (call after the rows were rebuilt or cleared); rows at or beyond the
    // count are never read.
    void SetItemCount(int count);
    int ItemCount() const { return m_count; }
    // Asks the views to draw the rows anew, after marks changed.
    void RowsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // DuplicatesListViewData: the texts of one cell.
    QString CellText(int row, int column) const;

private:
    const TSearchResult* Row(int row) const;

    const ResultRowList& m_rows;
    int m_count = 0;
};

}  // namespace twinsift
