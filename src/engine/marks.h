#pragma once

#include "records.h"

#include <cstddef>

namespace twinsift {

// The marks of the duplicate list live in the rows themselves. These are the two ways the user
// changes them; both leave the first file of every group alone when marking a whole group, so
// that one copy always stays.

// A left click on the box of `row`. A file row flips its own mark. A group's header row acts on
// its group: unmarked, it marks itself and every file but the group's first (which it clears);
// marked, it clears itself and every file of the group. An index past the rows does nothing.
void ClickMarkBox(ResultRowList& rows, std::size_t row);

// "Select All" turned on or off: every header row and every file row but each group's first
// take `marked`; each group's first file row is cleared either way.
void SelectAllRows(ResultRowList& rows, bool marked);

}  // namespace twinsift
