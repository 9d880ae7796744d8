#pragma once

#include <cstdint>
#include <string>

namespace twinsift::cli {

// The Scanning page's figures as one terminal line, written over the previous one: the
// duplicate groups and their files found so far and the elapsed time (hh:mm:ss of the day, as
// the page shows it).
std::string ProgressLine(std::int64_t groups, std::int64_t files, double elapsedSeconds);

// Takes the status line off the terminal, leaving the cursor at the start of the empty line.
inline constexpr const char* kClearLine = "\r\033[K";

}  // namespace twinsift::cli
