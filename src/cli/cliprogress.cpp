/*
 * Joins the counts and the elapsed time into one string led by kClearLine, passing seconds as
 * days: 43200 becomes 0.5.
 */
#include "cliprogress.h"

#include "scanrun.h"

namespace twinsift::cli {

std::string ProgressLine(std::int64_t groups, std::int64_t files, double elapsedSeconds)
{
    return std::string(kClearLine) + "Duplicate groups found: " + std::to_string(groups) +
           "   Files in duplicate groups: " + std::to_string(files) +
           "   Elapsed time: " + ElapsedTimeText(0, elapsedSeconds / 86400.0);
}

}  // namespace twinsift::cli
