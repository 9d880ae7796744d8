#pragma once

#include "records.h"

#include <cstddef>
#include <string>
#include <string_view>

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

// The review tools act on file rows only, as ticking single files does: header rows keep their
// own marks. A header row stands for the file that opened its group.

// The folder part of a path, up to and including its last slash ("" when there is none).
std::string_view FolderOfPath(std::string_view path);

// "Keep This File": every file of the row's group is marked but the one the row names, which is
// cleared. A header row whose file is no longer among its rows changes nothing.
void KeepOnlyFile(ResultRowList& rows, std::size_t row);

// "Mark Copies in This Folder": marks the files that lie directly in `folder` (ending in a
// slash), group by group, but only in groups that keep at least one unmarked file elsewhere;
// a group with no unmarked file outside the folder is left as it is, so no group is ever left
// without a copy.
void MarkCopiesInFolder(ResultRowList& rows, std::string_view folder);

// "Unmark This Folder": clears the marks of every file that lies directly in `folder`.
void UnmarkFolder(ResultRowList& rows, std::string_view folder);

}  // namespace twinsift
