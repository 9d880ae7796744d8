#include "duplicatesmodel.h"

#include "pictures.h"
#include "rowtexts.h"
#include "windowlook.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace twinsift {

// Only a reference to the rows is kept, so the list must outlive the model.
DuplicatesModel::DuplicatesModel(const ResultRowList& rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows) {}

// The reset makes attached views drop their selection and every index they hold, as befits a new
// set of rows. RowsChanged leaves both alone.
void DuplicatesModel::SetItemCount(int count)
{
    beginResetModel();
    m_count = count;
    endResetModel();
}

void DuplicatesModel::RowsChanged()
{
    // With no rows there is no last cell to name. With 3 rows the range runs from cell (0, 0) to
    // (2, 4).
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, kColumnCount - 1));
}

int DuplicatesModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows; Qt expects this of table
    // models.
    return parent.isValid() ? 0 : m_count;
}

int DuplicatesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Checks both the count and the list's real size, because the list can shrink before SetItemCount
// is told. The pointer leads into the list and must not be kept once the rows change.
const TSearchResult* DuplicatesModel::Row(int row) const
{
    if (row < 0 || row >= m_count || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

QString DuplicatesModel::CellText(int row, int column) const
{
    const TSearchResult* r = Row(row);
    if (!r)
        return {};
    // A row holds no texts: they are made from its records here, when the view asks.
    const bool header = r->Kind == 0;
    switch (static_cast<Columns>(column)) {
    case Columns::NameAndPath:
        return PathText(r->Path());
    case Columns::FileSize:
        return header ? QStringLiteral("%1 files").arg(r->Group()->Count) : SizeText(r->File()->FileSize());
    case Columns::Modified:
        return header ? QString() : DateText(r->File()->Modified);
    case Columns::Created:
        return header ? QString() : DateText(r->File()->Created);
    case Columns::Group:
        return QString::number(r->GroupId);
    }
    return {};
}

QVariant DuplicatesModel::data(const QModelIndex& index, int role) const
{
    const TSearchResult* r = Row(index.row());
    if (!r)
        return {};
    const bool header = r->Kind == 0;
    const auto column = static_cast<Columns>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::DecorationRole:
        // Only the first column carries the box; picture 2 is the marked one and 1 the unmarked,
        // the same numbers ImageIndexRole reports.
        if (column == Columns::NameAndPath)
            return DiskStatImage(r->Marked ? 2 : 1);
        return {};
    case Qt::TextAlignmentRole:
        if (column == Columns::NameAndPath)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == Columns::FileSize)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return QStringLiteral("Double click to open your specified directory  ");
    // The drawing rule: a group's header row is bold blue on light grey.
    case Qt::BackgroundRole:
        return header ? QVariant(QBrush(QColor(245, 245, 245))) : QVariant();
    case Qt::ForegroundRole:
        return QBrush(header ? QColor(0, 0, 255) : QColor(0, 0, 0));
    case Qt::FontRole:
        return PixelFont(QStringLiteral("MS Sans Serif"), 11, header);
    case RowKindRole:
        return int{r->Kind};
    case MarkedRole:
        return r->Marked;
    case ImageIndexRole:
        return r->Marked ? 2 : 1;
    default:
        return {};
    }
}

QVariant DuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The captions stand in the order of the Columns values, as the section number picks them. The
    // alignments further down repeat those in data(), so that each caption lines up with its
    // cells.
    static const char* const captions[kColumnCount] = {"Name and Path", "File Size", "Modified", "Created", "Group"};
    if (role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString::fromLatin1(captions[section]);
    if (role == Qt::TextAlignmentRole) {
        if (section == static_cast<int>(Columns::NameAndPath))
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (section == static_cast<int>(Columns::FileSize))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags DuplicatesModel::flags(const QModelIndex& index) const
{
    // No user-checkable flag is given: the box is a plain picture, and its clicks are handled by
    // the listener to MouseDown.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace twinsift
