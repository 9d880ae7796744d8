#pragma once

#include <cstdint>

namespace twinsift {

// The file categories of the Criteria page; All means no category test.
enum class Category : std::int8_t { All = -1, Documents = 0, Pictures = 1, Music = 2, Video = 3 };

// The scan criteria as a plain value, read once when a scan starts.
struct ScanCriteria {
    Category category = Category::All;
    bool sameSize = false;  // every member of a group already has the same size
    bool sameDate = false;  // members must share the last-write time of the group's first file
    bool leaveOutSmall = false;
    std::int64_t smallerThanKB = 10;  // threshold of leaveOutSmall, in kilobytes

    // The size threshold in bytes, computed in 64 bits; 0 when the option is off.
    std::uint64_t ThresholdBytes() const
    {
        if (!leaveOutSmall || smallerThanKB <= 0)
            return 0;
        // Past 2^54 KB the shift would wrap; no file is that large, so every file is left out.
        if (smallerThanKB >= (std::int64_t{1} << 54))
            return UINT64_MAX;
        return static_cast<std::uint64_t>(smallerThanKB) << 10;
    }
};

}  // namespace twinsift
