#pragma once

#include "filesystem.h"
#include "uniquefd.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace twinsift {

class LinuxFolderHandle;

// The folders the walk keeps open after listing them, so that their files are opened by name
// alone. At most `limit` are kept (half the descriptors the process may hold), which leaves the
// walk and the readers room; and should an open fail for want of descriptors all the same, the
// oldest kept folders let theirs go and the open is tried again. A folder let go is reached by
// its path from then on: running short of descriptors costs time, never a file.
//
// Readers use the kept descriptors on threads of their own. Letting one go only drops the
// handle's share of it, under the lock; a reader that took a share first keeps the descriptor
// open until its open is done. Closed under a reader's feet, its number could be given at once
// to another folder, and the reader would open a file of the same name there.
class KeptFolders : public std::enable_shared_from_this<KeptFolders> {
public:
    explicit KeptFolders(std::size_t limit) : m_limit(limit) {}
    KeptFolders(const KeptFolders&) = delete;
    KeptFolders& operator=(const KeptFolders&) = delete;

    // A handle sharing `fd`, a listed folder's descriptor, or nothing when as many folders are
    // kept as may be. `path` gives the folder's full path once the descriptor was let go.
    std::unique_ptr<FolderHandle> Keep(std::shared_ptr<const Fd> fd, std::function<std::string()> path);

    // Lets the descriptors of the oldest kept folders go: a quarter of them, at least one. False
    // when no folder is kept, so that there was nothing to let go.
    bool LetOldestGo();

    struct Opened {
        Fd fd;
        bool outOfDescriptors = false;  // it failed only for want of descriptors
        int error = 0;                  // why it failed: the system's error number
    };
    // Runs `open` (an open wrapped in an Fd, errno telling why it failed) until it gives a
    // descriptor or fails for another reason than a lack of descriptors, letting the oldest kept
    // folders go between tries.
    template <typename Open>
    Opened MakingRoom(const Open& open)
    {
        for (;;) {
            Fd fd = open();
            const int error = fd ? 0 : errno;
            if (fd || !OutOfDescriptors(error))
                return {std::move(fd), false, error};
            if (!LetOldestGo())
                return {Fd(), true, error};
        }
    }

private:
    friend class LinuxFolderHandle;

    std::mutex m_mutex;
    std::list<LinuxFolderHandle*> m_kept;  // oldest first; those still holding a descriptor
    const std::size_t m_limit;
};

// A kept folder, for FileSystem::OpenFileIn.
class LinuxFolderHandle final : public FolderHandle {
public:
    ~LinuxFolderHandle() override;
    LinuxFolderHandle(const LinuxFolderHandle&) = delete;
    LinuxFolderHandle& operator=(const LinuxFolderHandle&) = delete;

    // The folder's descriptor, nothing once it was let go; the share taken keeps it open.
    std::shared_ptr<const Fd> Descriptor() const;
    // Where the folder is, to open its files by path once its descriptor was let go.
    std::string Path() const { return m_path ? m_path() : std::string(); }

private:
    friend class KeptFolders;
    LinuxFolderHandle(std::shared_ptr<KeptFolders> owner, std::function<std::string()> path)
        : m_owner(std::move(owner)), m_path(std::move(path))
    {
    }

    const std::shared_ptr<KeptFolders> m_owner;
    const std::function<std::string()> m_path;
    std::shared_ptr<const Fd> m_fd;                   // under the owner's lock; none once let go
    std::list<LinuxFolderHandle*>::iterator m_place;  // in the owner's list while m_fd is held
};

}  // namespace twinsift
