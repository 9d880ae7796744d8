#pragma once

#include <memory>
#include <string>

namespace twinsift {

// What a program that replaces its own files needs of the system so that a crash or a power cut
// at any instant leaves something it can make whole: data that is on the disk before a name
// points to it, renames that are on the disk before the next step counts on them, and one such
// program at a time.

// Flushes a file's data and size to the disk. False when it could not be opened or flushed.
bool SyncFile(const std::string& path);

// Flushes a folder's entries to the disk: the names made, renamed or removed in it.
bool SyncFolder(const std::string& folder);

// An exclusive hold on a lock file, for as long as the object lives (and no longer: the system
// lets it go when the process ends, however it ends).
class FileLock {
public:
    // Takes the lock at `path`, making the file if needed; nothing when another process holds it
    // or it cannot be made; `error`, when given, then tells which (EWOULDBLOCK: held).
    static std::unique_ptr<FileLock> TryTake(const std::string& path, int* error = nullptr);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace twinsift
