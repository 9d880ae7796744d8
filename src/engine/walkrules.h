#pragma once

#include "criteria.h"
#include "filetypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace twinsift {

class FileSystem;

// The folder that the scan never walks: the one holding the system's own programs ("/usr"),
// without a trailing slash; empty when it cannot be told, and then nothing is left out.
std::string GetWindowsDir(FileSystem& fs);

// A folder path as the walk lists it: every "//" (non-overlapping, left to right) made one "/",
// and a "/" at the end.
std::string NormaliseFolderPath(std::string_view path);

// Lower-cases A to Z only, as the system-folder comparison does.
std::string AsciiLower(std::string_view text);

// The six attribute words whose entries are shown in the scan message and may be descended:
// 16, 18, 19 (plain, hidden, hidden read-only folder) and 32, 128, 256 (archive, normal,
// temporary file). An entry with any other bit (a link, a mount point, a read-only folder) is
// listed but never walked.
bool IsPlainEntryWord(std::uint32_t attributes);
bool IsWalkableFolderWord(std::uint32_t attributes);

// Whether an entry of the listing that no group of equal content took may start a group:
// its name is not "." or "..", holds a dot, it is not a plain folder, and it passes the
// category and size filters.
bool MayStartGroup(const ScanCriteria& criteria, std::string_view name, std::uint32_t attributes,
                   std::uint64_t size);

// The size filter of "When files size less than": true when the file is kept.
bool PassesThreshold(const ScanCriteria& criteria, std::uint64_t size);

}  // namespace twinsift
