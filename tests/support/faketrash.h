#pragma once

#include "trash.h"

#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <vector>

namespace twinsift {

// A trash that touches nothing: it records what it was asked to trash and answers Trashed,
// or the result set for a path (as a real trash would after its own looks at the file: for
// instance ReplacementTrashed when a stranger took the name and went in the file's place). A
// hook runs inside each call, as if the trashing took time.
class FakeTrash final : public Trash {
public:
    TrashOutcome MoveToTrash(const std::string& path, const FileStamp&, const ScanRoot*) override
    {
        std::function<void(const std::string&)> hook;
        TrashOutcome outcome;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(path);
            hook = m_hook;
            const auto answer = m_answers.find(path);
            outcome.result = answer == m_answers.end() ? TrashResult::Trashed : answer->second;
            if (outcome.result == TrashResult::Trashed || outcome.result == TrashResult::ReplacementTrashed) {
                outcome.trashedPath = "/trash/files/" + path.substr(path.rfind('/') + 1);
                outcome.infoPath = outcome.trashedPath + ".trashinfo";
            }
        }
        if (hook)
            hook(path);
        return outcome;
    }

    void Answer(const std::string& path, TrashResult result)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = result;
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
    std::map<std::string, TrashResult> m_answers;
    std::function<void(const std::string&)> m_hook;
    std::vector<std::string> m_calls;
};

}  // namespace twinsift
