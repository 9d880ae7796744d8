#pragma once

// Rows of the duplicate list for tests: what a row shows, as plain values to compare, and rows
// made by hand over records kept alongside them (a row only refers to its records).

#include "records.h"

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>

namespace twinsift::testing {

// Everything a row shows or hands on, read through its records.
struct RowFacts {
    int kind = 0;
    bool marked = false;
    std::int32_t groupId = 0;
    std::int32_t count = 0;  // a header row's: its group's files
    std::string path;        // the file it names (a header row: the file that started its group)
    std::uint64_t size = 0;  // a file row's alone, as the times and the stamp
    Instant modified;
    Instant created;
    FileStamp stamp;
    bool operator==(const RowFacts&) const = default;

    friend std::ostream& operator<<(std::ostream& out, const RowFacts& f)
    {
        return out << (f.kind == 0 ? "header " : "file ") << f.groupId << ' ' << f.path << " (" << f.count
                   << " files, " << f.size << " bytes, modified " << f.modified.ms << ")" << (f.marked ? " marked" : "");
    }
};

inline RowFacts FactsOf(const TSearchResult& row)
{
    RowFacts facts{row.Kind, row.Marked, row.GroupId, row.Kind == 0 ? row.Group()->Count : 0, row.Path()};
    if (row.Kind != 0) {
        facts.size = row.File()->FileSize();
        facts.modified = row.File()->Modified;
        facts.created = row.File()->Created;
        facts.stamp = row.File()->Stamp;
    }
    return facts;
}

// Rows made by hand: each header row opens a group of its own, and the file rows after it
// belong to that group. The records stay here, where the rows refer to them.
class HandMadeRows {
public:
    TSearchResult Header(const std::string& path, std::int32_t groupId = 0, bool marked = false)
    {
        // The group holds just the file its header names; the file rows after it refer to
        // records of their own.
        TSearchStatBye& group = m_groups.emplace_back();
        const std::size_t slash = path.rfind('/') + 1;
        TScanResultBye& started = group.Items.emplace_back();
        started.FilePath = FolderPath(path.substr(0, slash));
        started.FileName = path.substr(slash);
        group.Count = 1;
        return TSearchResult::HeaderRow(group, groupId, marked);
    }

    TSearchResult File(const std::string& path, TScanResultBye record = {}, std::int32_t groupId = 0,
                       bool marked = false)
    {
        if (m_groups.empty())
            Header(path);
        const std::size_t slash = path.rfind('/') + 1;
        record.FilePath = FolderPath(path.substr(0, slash));
        record.FileName = path.substr(slash);
        const TScanResultBye& file = m_files.emplace_back(std::move(record));
        return TSearchResult::FileRow(file, groupId, marked);
    }

private:
    std::deque<TSearchStatBye> m_groups;
    std::deque<TScanResultBye> m_files;
};

}  // namespace twinsift::testing
