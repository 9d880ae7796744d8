#pragma once

// The scan's rules written as plainly as they can be, for comparison with the engine: one
// thread, groups visited front to back, equality by reading both whole files and comparing their
// bytes. It keeps the result after every offered entry, so a stopped scan can be checked against
// every prefix of the walk.

#include "category.h"
#include "datetime.h"
#include "filesystem.h"
#include "records.h"
#include "walkrules.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace twinsift::testing {

class ReferenceScanner {
public:
    ReferenceScanner(FileSystem& fs, const ScanCriteria& criteria) : m_fs(fs), m_criteria(criteria)
    {
        m_snapshots.push_back({});
    }

    void ScanFolder(const std::string& path)
    {
        const std::string p = NormaliseFolderPath(path);
        const auto status = m_fs.StatFile(p);
        if (status && m_seen.count(status->id))
            return;
        Walk(p, status ? &status->id : nullptr);
    }

    const ScanGroupList& Result() const { return m_groups; }
    // The groups after the first k offered entries, for k from 0 to the end.
    const std::vector<ScanGroupList>& Snapshots() const { return m_snapshots; }

private:
    // Only folders walked count as met; a file is met when listed.
    void Walk(const std::string& p, const FileId* id)
    {
        auto dir = m_fs.OpenDirectory(nullptr, {}, p);
        if (!dir)
            return;
        if (id)
            m_seen.insert(*id);
        const std::string system = AsciiLower(m_fs.SystemFolder());
        while (auto e = dir->Next()) {
            const bool folder = (e->attributes & Attr::Directory) != 0;
            if (folder ? m_seen.count(e->id) > 0 : !m_seen.insert(e->id).second)
                continue;
            const std::string& n = e->name;
            if (IsPlainEntryWord(e->attributes) && n != "." && n != ".." && IsWalkableFolderWord(e->attributes) &&
                AsciiLower(p + n) != system)
                Walk(p + n + "/", &e->id);
            Decide(p, *e);
            m_snapshots.push_back(m_groups);
        }
    }

    void Decide(const std::string& p, const DirEntry& e)
    {
        const std::string& n = e.name;
        bool pending = true;
        if (e.size != 0) {
            for (TSearchStatBye& g : m_groups) {
                if (g.FileSize != e.size || !SameBytes(p + n, g.FilePath + g.FileName, e.size))
                    continue;
                pending = false;
                const bool passes = PassesCategory(m_criteria, n) &&
                                    (!m_criteria.sameDate || InstantOf(e.modified) == g.Modified) &&
                                    e.size >= m_criteria.ThresholdBytes();
                if (passes) {
                    g.Items.push_back(Item(p, e));
                    ++g.Count;
                }
                break;
            }
        }
        if (!pending || n == "." || n == ".." || n.find('.') == std::string::npos || e.attributes == 16)
            return;
        if (!PassesCategory(m_criteria, n) || e.size < m_criteria.ThresholdBytes())
            return;
        TScanResultBye item = Item(p, e);
        m_groups.push_back(TSearchStatBye{n, p, e.size, item.Modified, 1, {item}});
    }

    static TScanResultBye Item(const std::string& p, const DirEntry& e)
    {
        return {e.name, p, e.size, InstantOf(e.modified), InstantOf(e.created)};
    }

    // The whole content, or nothing when the file cannot be read through at its listed size.
    std::optional<std::string> Content(const std::string& path, std::uint64_t size)
    {
        auto reader = m_fs.OpenFile(path);
        if (!reader)
            return std::nullopt;
        std::string content;
        std::byte buffer[7919];
        for (;;) {
            const std::ptrdiff_t got = reader->Read(buffer);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            content.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
        }
        if (content.size() != size)
            return std::nullopt;
        return content;
    }

    bool SameBytes(const std::string& a, const std::string& b, std::uint64_t size)
    {
        const auto ca = Content(a, size);
        const auto cb = Content(b, size);
        return ca && cb && *ca == *cb;
    }

    FileSystem& m_fs;
    ScanCriteria m_criteria;
    std::set<FileId> m_seen;
    ScanGroupList m_groups;
    std::vector<ScanGroupList> m_snapshots;
};

}  // namespace twinsift::testing
