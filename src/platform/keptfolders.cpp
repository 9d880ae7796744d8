/*
 * A handle stands in the owner's list exactly while it holds its descriptor: Keep enters it,
 * LetOldestGo or the handle's destructor takes it out, and the owner's one mutex guards both list
 * and descriptor.
 */
#include "keptfolders.h"

#include <algorithm>
#include <vector>

namespace twinsift {

std::unique_ptr<FolderHandle> KeptFolders::Keep(std::shared_ptr<const Fd> fd, std::function<std::string()> path)
{
    // Made before the lock is taken: a handle that goes takes the lock itself.
    std::unique_ptr<LinuxFolderHandle> handle(new LinuxFolderHandle(shared_from_this(), std::move(path)));
    std::lock_guard lock(m_mutex);
    if (m_kept.size() >= m_limit)
        return nullptr;
    handle->m_place = m_kept.insert(m_kept.end(), handle.get());
    // `fd` must not be null: the destructor reads an empty m_fd as having left the list already.
    handle->m_fd = std::move(fd);
    return handle;
}

bool KeptFolders::LetOldestGo()
{
    std::vector<std::shared_ptr<const Fd>> letGo;  // closed once the lock is let go
    std::lock_guard lock(m_mutex);
    if (m_kept.empty())
        return false;
    // Of 10 kept folders 2 go, of 3 just 1.
    const std::size_t count = std::max<std::size_t>(1, m_kept.size() / 4);
    letGo.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        letGo.push_back(std::move(m_kept.front()->m_fd));
        m_kept.pop_front();
    }
    return true;
}

LinuxFolderHandle::~LinuxFolderHandle()
{
    std::lock_guard lock(m_owner->m_mutex);
    // Once let go, m_place points to an element already popped and must not be erased.
    if (m_fd)
        m_owner->m_kept.erase(m_place);
}

std::shared_ptr<const Fd> LinuxFolderHandle::Descriptor() const
{
    std::lock_guard lock(m_owner->m_mutex);
    return m_fd;
}

}  // namespace twinsift
