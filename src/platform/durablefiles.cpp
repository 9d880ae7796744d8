/*
 * Flushes files and folders through descriptors opened just for that, and guards against a second
 * process with a non-blocking flock held by an object.
 */
#include "durablefiles.h"

#include "uniquefd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace twinsift {

bool SyncFile(const std::string& path)
{
    // Read-only is enough: fsync flushes the file, whichever descriptor wrote it.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

bool SyncFolder(const std::string& folder)
{
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

std::unique_ptr<FileLock> FileLock::TryTake(const std::string& path, int* error)
{
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        // A failed open skips flock, so errno names the first failure.
        if (error)
            *error = errno;
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd.release()));
}

FileLock::~FileLock()
{
    ::close(m_fd);  // lets the lock go
}

}  // namespace twinsift
