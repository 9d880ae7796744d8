#pragma once

#include <string>
#include <string_view>

namespace twinsift {

// Writes a whole file that the user asked for: the bytes go to a new file beside it, which
// replaces the file of that name only once every byte is on the disk, so a failed save leaves
// an older file of that name as it was. Returns the reason in words when it fails.
struct SaveResult {
    bool saved = false;
    std::string error;
};
SaveResult SaveWholeFile(const std::string& path, std::string_view bytes);

}  // namespace twinsift
