#pragma once

#include "filesystem.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace twinsift {

// Why a file did or did not reach the trash.
enum class TrashResult {
    Trashed,         // the file lies in a trash's files/ folder, described by its .trashinfo
    Vanished,        // nothing by that name any more
    NotRegularFile,  // the name now stands for a folder, a link or a device
    Changed,         // not the file, size or last-write time that was expected
    NoTrashFolder,   // no trash on the file's file system could be found or made
    InfoNotWritten,  // the .trashinfo could not be written
    NotMoved,        // the rename into the trash failed; the file is where it was
};

struct TrashOutcome {
    TrashResult result = TrashResult::NotMoved;
    std::string trashedPath;  // where the file now lies, when trashed
    std::string infoPath;     // its .trashinfo, when trashed
    int systemError = 0;      // errno of the step that failed, 0 if none

    bool Trashed() const { return result == TrashResult::Trashed; }
};

// The user's trash can, as the desktop shares it: a file moved here can be listed and restored
// by the desktop's file manager.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves one regular file to the trash, provided it is still the file described by
    // `expected` (identity, size and last-write time). Never copies and never deletes: on any
    // failure the file stays where it was.
    virtual TrashOutcome MoveToTrash(const std::string& path, const FileSystem::Status& expected) = 0;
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
// without splitting a UTF-8 character.
std::string StoredName(std::string_view name, std::size_t attempt);

}  // namespace trashformat

}  // namespace twinsift
