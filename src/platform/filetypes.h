#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace twinsift {

// Attribute bits of a directory entry. The walk's rules are written in these words; the Linux
// listing synthesises them from lstat (see linuxfilesystem.cpp for the mapping).
namespace Attr {
inline constexpr std::uint32_t ReadOnly = 1;
inline constexpr std::uint32_t Hidden = 2;
inline constexpr std::uint32_t System = 4;
inline constexpr std::uint32_t Directory = 16;
inline constexpr std::uint32_t Archive = 32;
inline constexpr std::uint32_t Normal = 128;
inline constexpr std::uint32_t Temporary = 256;
inline constexpr std::uint32_t ReparsePoint = 1024;
}  // namespace Attr

// A point in time as the file system records it: UTC, seconds and nanoseconds since 1970.
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};

// What makes a file the same file whatever name reaches it: its device and inode.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept
    {
        return static_cast<std::size_t>(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

// A file time as one count of nanoseconds since 1970, saturated outside about 1678 to 2262: half
// the room of a FileTime, for what is kept of every file.
constexpr std::int64_t PackedNanoseconds(FileTime t)
{
    constexpr std::int64_t limit = INT64_MAX / 1'000'000'000 - 1;
    if (t.seconds > limit)
        return INT64_MAX;
    if (t.seconds < -limit)
        return INT64_MIN;
    return t.seconds * 1'000'000'000 + t.nanoseconds;
}

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;  // full 64-bit size; 0 for folders and links
    FileTime modified;
    FileTime created;  // birth time where the file system keeps it, else the last-write time
    FileTime changed;  // last change of contents or attributes (ctime); no owner can set it back
    FileId id;
    std::uint32_t links = 1;  // names of the file; above 1 a file can be met twice (hard links)
};

// Which file system a file lives on, in words that outlast a reboot or a re-plug (a device
// number does not): the file system's type and the identity it gives itself.
struct VolumeId {
    std::uint64_t type = 0;
    std::uint64_t id = 0;
    bool operator==(const VolumeId&) const = default;
};

}  // namespace twinsift
