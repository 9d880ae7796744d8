#pragma once

#include "filestamp.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace twinsift {

// Why a file did or did not reach the trash. Only Trashed puts the file meant in the trash.
enum class TrashResult {
    Trashed,             // the file lies in a trash's files/ folder, described by its .trashinfo
    ReplacementTrashed,  // another file took its name in the instant of the move and went to the
                         // trash in its place, and yet another took the name before it could be
                         // put back: the stranger lies in the trash with its .trashinfo, and the
                         // file meant was not moved
    Vanished,            // nothing by that name any more, or a folder of its path is gone
    Changed,             // not the file the scan saw: other contents or times, another file, not a
                         // regular file, or the folder the user gave now leads elsewhere
    LinkInPath,          // a link now stands where the file or a folder of its path was
    ReadOnlyDrive,       // the file's drive is mounted read-only
    TrashDriveFull,      // the drive that holds the trash is full, or the user's quota on it
    NoTrash,             // no trash on the file's drive could be found or made
    NoPermission,        // the system refused the user the move of the file
    NoTrashPermission,   // the system refused the user a write into the trash
    NameTooLong,         // the drive does not take the name the trash needs
    NotMoved,            // any other failure; the file is where it was
};

struct TrashOutcome {
    TrashResult result = TrashResult::NotMoved;
    std::string trashedPath;  // what now lies in the trash, when something does
    std::string infoPath;     // its .trashinfo
    int systemError = 0;      // errno of the step that failed, 0 if none

    // The file meant lies in the trash.
    bool Trashed() const { return result == TrashResult::Trashed; }
};

// The user's trash can, as the desktop shares it: a file moved here can be listed and restored
// by the desktop's file manager.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves one regular file to the trash, provided it is still the file the scan saw: same
    // identity, size, last-write and change times. Never copies and never deletes: on any failure
    // the file stays where it was. Afterwards it looks at what really went to the trash.
    //
    // `given`, when the scan found the file below a folder the user gave (its path a prefix of
    // `path`), is reached by the path the user gave, links and all, and must still be the folder
    // the scan saw; below it no link is followed. Without it, none is followed from the top.
    virtual TrashOutcome MoveToTrash(const std::string& path, const FileStamp& expected, const ScanRoot* given) = 0;
};

// Pieces of the trash's on-disk format, kept apart from the system calls so they can be checked
// on their own.
namespace trashformat {

// A path as a .trashinfo stores it: every byte but letters, digits, "-_.!~*'()" and "/" as %XX.
std::string EscapePath(std::string_view path);

// The contents of a .trashinfo file. `deletionDate` is local time as YYYY-MM-DDThh:mm:ss.
std::string InfoText(std::string_view escapedPath, std::string_view deletionDate);

// The name under which a file called `name` is stored in the trash on the attempt numbered
// `attempt` (0 for the first): the name itself, then "stem.2.ext", "stem.3.ext", and so on.
// The result leaves room for ".trashinfo" within a file name's 255 bytes, shortening the stem
// without splitting a UTF-8 character. A name keeps its bytes, whatever they are: it never
// comes out empty, nor hidden when it was not.
std::string StoredName(std::string_view name, std::size_t attempt);

}  // namespace trashformat

}  // namespace twinsift
