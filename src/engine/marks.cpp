#include "marks.h"

namespace twinsift {
namespace {

constexpr std::int32_t HeaderKind = 0;

// The file rows of the group that `row` belongs to: [first, end).
struct GroupSpan {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Walks back to the nearest header, then on to the next one or the list's end. For rows header,
// file, file, header, row 0, 1 or 2 gives {1, 3}. `row` must be a valid index.
GroupSpan GroupOf(const ResultRowList& rows, std::size_t row)
{
    std::size_t header = row;
    while (header > 0 && rows[header].Kind != HeaderKind)
        --header;
    std::size_t end = header + 1;
    while (end < rows.size() && rows[end].Kind != HeaderKind)
        ++end;
    return {rows[header].Kind == HeaderKind ? header + 1 : header, end};
}

// The match is exact, so files in subfolders do not count.
bool InFolder(const TSearchResult& row, std::string_view folder)
{
    return row.Kind != HeaderKind && row.Folder() == folder;
}

}  // namespace

std::string_view FolderOfPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

void KeepOnlyFile(ResultRowList& rows, std::size_t row)
{
    if (row >= rows.size())
        return;
    const GroupSpan group = GroupOf(rows, row);
    std::size_t kept = row;
    if (rows[row].Kind == HeaderKind) {
        // The file that started the group, if its rows still hold it.
        const TSearchStatBye& opened = *rows[row].Group();
        kept = group.end;
        for (std::size_t i = group.first; i < group.end && kept == group.end; ++i)
            if (rows[i].File()->FilePath == opened.FilePath() && rows[i].File()->FileName == opened.FileName())
                kept = i;
        if (kept == group.end)
            return;
    }
    for (std::size_t i = group.first; i < group.end; ++i)
        rows[i].Marked = i != kept;
}

void MarkCopiesInFolder(ResultRowList& rows, std::string_view folder)
{
    for (std::size_t first = 0; first < rows.size();) {
        const GroupSpan group = GroupOf(rows, first);
        // Settled for the whole group before any mark changes. The unmarked file found lies
        // outside the folder, so the marking below cannot touch it.
        bool keepsCopyElsewhere = false;
        for (std::size_t i = group.first; i < group.end; ++i)
            keepsCopyElsewhere = keepsCopyElsewhere || (!rows[i].Marked && !InFolder(rows[i], folder));
        if (keepsCopyElsewhere)
            for (std::size_t i = group.first; i < group.end; ++i)
                if (InFolder(rows[i], folder))
                    rows[i].Marked = true;
        first = group.end > first ? group.end : first + 1;
    }
}

void UnmarkFolder(ResultRowList& rows, std::string_view folder)
{
    for (TSearchResult& row : rows)
        if (InFolder(row, folder))
            row.Marked = false;
}

void ClickMarkBox(ResultRowList& rows, std::size_t row)
{
    if (row >= rows.size())
        return;
    TSearchResult& clicked = rows[row];
    if (clicked.Kind != HeaderKind) {
        clicked.Marked = !clicked.Marked;
        return;
    }
    // The header's own mark decides, not the marks of its files: ticking or clearing single
    // files never changes it.
    const bool markGroup = !clicked.Marked;
    clicked.Marked = markGroup;
    // The first file ends up unmarked whichever way the header flips.
    bool first = true;
    for (std::size_t i = row + 1; i < rows.size() && rows[i].Kind != HeaderKind; ++i) {
        rows[i].Marked = markGroup && !first;
        first = false;
    }
}

void SelectAllRows(ResultRowList& rows, bool marked)
{
    bool firstOfGroup = false;
    for (TSearchResult& row : rows) {
        if (row.Kind == HeaderKind) {
            row.Marked = marked;
            firstOfGroup = true;
        } else {
            row.Marked = marked && !firstOfGroup;
            firstOfGroup = false;
        }
    }
}

}  // namespace twinsift
