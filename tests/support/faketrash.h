#pragma once

#include "trash.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace twinsift {

// A trash that touches nothing: it records what it was asked to trash and answers Trashed,
// or the result set for a path. A hook runs inside each call, as if the trashing took time.
class FakeTrash final : public Trash {
public:
    TrashOutcome MoveToTrash(const std::string& path, const FileSystem::Status&) override
    {
        std::function<void(const std::string&)> hook;
        TrashOutcome outcome;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(path);
            hook = m_hook;
            if (m_refused.count(path)) {
                outcome.result = TrashResult::NotMoved;
            } else {
                outcome.result = TrashResult::Trashed;
                outcome.trashedPath = "/trash/files/" + path.substr(path.rfind('/') + 1);
                outcome.infoPath = outcome.trashedPath + ".trashinfo";
            }
        }
        if (hook)
            hook(path);
        return outcome;
    }

    void Refuse(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_refused.insert(path);
    }
    void SetHook(std::function<void(const std::string&)> hook)
    {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_refused;
    std::function<void(const std::string&)> m_hook;
    std::vector<std::string> m_calls;
};

}  // namespace twinsift
