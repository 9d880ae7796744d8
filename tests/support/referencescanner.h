#pragma once

// The scan's rules written as plainly as they can be, for comparison with the engine: one
// thread, groups visited front to back, equality by reading both whole files and comparing their
// bytes. It keeps, for every size, the groups of that size after each of its entries, so that a
// stopped scan can be checked against every prefix of every size.

#include "category.h"
#include "datetime.h"
#include "filesystem.h"
#include "records.h"
#include "walkrules.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace twinsift::testing {

class ReferenceScanner {
public:
    ReferenceScanner(FileSystem& fs, const ScanCriteria& criteria) : m_fs(fs), m_criteria(criteria) {}

    void ScanFolder(const std::string& path)
    {
        const std::string p = NormaliseFolderPath(path);
        const auto status = m_fs.StatFile(p);
        if (status && m_seen.count(status->id))
            return;
        Walk(p, status ? &status->id : nullptr);
    }

    const ScanGroupList& Result() const { return m_groups; }

    // The groups of one size as the full paths of their files.
    using SizeGroups = std::vector<std::vector<std::string>>;
    // For each size met, its groups after its first k entries, for k from 0 to the end.
    const std::map<std::uint64_t, std::vector<SizeGroups>>& SnapshotsBySize() const { return m_bySize; }
    // Where each entry came in the walk, by full path.
    std::size_t WalkIndex(const std::string& path) const { return m_walkIndex.at(path); }

private:
    // Only folders walked count as met; a file is met when listed.
    void Walk(const std::string& p, const FileId* id)
    {
        auto dir = m_fs.OpenDirectory(nullptr, {}, p).listing;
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
            m_walkIndex.emplace(p + n, m_walkIndex.size());
            Decide(p, *e);
            auto& snapshots = m_bySize[e->size];
            if (snapshots.empty())
                snapshots.emplace_back();
            snapshots.push_back(GroupsOfSize(e->size));
        }
    }

    void Decide(const std::string& p, const DirEntry& e)
    {
        const std::string& n = e.name;
        bool pending = true;
        if (e.size != 0) {
            // With "Same date" a group of another instant is not met at all: the file goes on
            // to the other groups, and may start its own.
            for (TSearchStatBye& g : m_groups) {
                if (g.FileSize() != e.size || (m_criteria.sameDate && InstantOf(e.modified) != g.Modified()) ||
                    !SameBytes(p + n, g.Path(), e.size))
                    continue;
                pending = false;
                const bool passes = PassesCategory(m_criteria, n) && e.size >= m_criteria.ThresholdBytes();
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
        m_groups.push_back(TSearchStatBye{1, 0, {Item(p, e)}});
    }

    SizeGroups GroupsOfSize(std::uint64_t size) const
    {
        SizeGroups out;
        for (const TSearchStatBye& g : m_groups) {
            if (g.FileSize() != size)
                continue;
            auto& paths = out.emplace_back();
            for (const auto& item : g.Items)
                paths.push_back(item.Path());
        }
        return out;
    }

    static TScanResultBye Item(const std::string& p, const DirEntry& e)
    {
        TScanResultBye item{e.name, FolderPath(p), InstantOf(e.modified), InstantOf(e.created)};
        item.Stamp.size = e.size;
        return item;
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
    std::map<std::uint64_t, std::vector<SizeGroups>> m_bySize;
    std::map<std::string, std::size_t> m_walkIndex;
};

}  // namespace twinsift::testing
