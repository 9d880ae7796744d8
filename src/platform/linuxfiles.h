#pragma once

// What the Linux file system's parts share: how a file is opened for reading, and what its
// status words mean.

#include "filesystem.h"
#include "uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace twinsift {

// O_NONBLOCK: should a FIFO have taken a file's place since the listing, opening it must not
// wait for a writer. The type is checked right after, on the open descriptor.
inline constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

inline FileTime ToFileTime(const struct statx_timestamp& t)
{
    return FileTime{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)};
}

// A reader for a file just opened, or nothing when it is not a regular file.
std::unique_ptr<FileReader> RegularFileReader(Fd fd);

}  // namespace twinsift
