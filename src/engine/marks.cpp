#include "marks.h"

namespace twinsift {
namespace {

constexpr std::int32_t HeaderKind = 0;

}  // namespace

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
