#pragma once

#include <string>
#include <string_view>

namespace twinsift {

// Writes a whole file that the user asked for: the bytes go to a new file beside it, which
// replaces the file of that name only once every byte is on the disk, so a failed save leaves
// an older file of that name as it was. A link at `path` is followed: the file it names is the one
// replaced, and the link stays. A replaced file keeps its mode, and its owner where the system lets
// this user keep it. Returns the reason in words when it fails.
struct SaveResult {
    bool saved = false;
    std::string error;
};
SaveResult SaveWholeFile(const std::string& path, std::string_view bytes);

}  // namespace twinsift
