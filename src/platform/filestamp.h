#pragma once

#include <cstdint>
#include <string>

namespace twinsift {

// What the scan saw of a file: enough to tell, when it is deleted, that a name still stands for
// that very file and that it is unchanged. The change time catches a file rewritten and then
// dated back, since nobody can set it. Times are PackedNanoseconds (filetypes.h).
//
// Kept free of other headers: window headers that the meta-object compiler reads include it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

// A folder the user gave a scan, as the scan found it: the path as given (ending in a slash), and
// the identity of the folder it led to. Links in that path are the user's choice; below it the
// walk follows none, and neither does anything done later to the files it found.
struct ScanRoot {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const ScanRoot&) const = default;
};

}  // namespace twinsift
