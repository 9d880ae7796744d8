#include "rows.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <vector>

namespace twinsift {
namespace {

// The folder with every character of code 32 or below taken off both ends.
std::string_view TrimmedPath(const std::string& path)
{
    std::string_view v(path);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= 32)
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= 32)
        v.remove_suffix(1);
    return v;
}

// Three-way comparison of two files by a key; string_view compares bytes as unsigned values.
int CompareBy(SortKey key, const TScanResultBye& a, const TScanResultBye& b)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
    case SortKey::Path: {
        const int c = TrimmedPath(a.FilePath).compare(TrimmedPath(b.FilePath));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case SortKey::Size:
        return sign(a.FileSize, b.FileSize);
    case SortKey::Modified:
        return sign(a.Modified, b.Modified);
    case SortKey::Created:
        return sign(a.Created, b.Created);
    }
    return 0;
}

// The selection pass over ranked files, each packed as rank << 32 | index: for each position,
// walk the rest and swap in every rank strictly better than the one held, the displaced file
// going where the better one was. The held file stays in a register for the whole walk.
template <typename Better>
void SelectionPass(std::vector<std::uint64_t>& files, Better better)
{
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t held = files[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            if (better(files[j] >> 32, held >> 32))
                std::swap(files[j], held);
        }
        files[i] = held;
    }
}

void SortItems(std::vector<TScanResultBye>& items, SortKey key, bool descending)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;

    // Small groups, by far the most common, are ordered in place; moving a record is cheap.
    if (n <= 32) {
        const int better = descending ? 1 : -1;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (CompareBy(key, items[j], items[i]) == better)
                    std::swap(items[i], items[j]);
        return;
    }

    // The pass is quadratic, so it runs on small integer ranks rather than on the records:
    // equal keys get equal ranks, which leaves the pass's treatment of ties unchanged.
    std::vector<std::uint32_t> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return CompareBy(key, items[a], items[b]) < 0; });
    std::vector<std::uint32_t> rank(n);
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && CompareBy(key, items[byKey[k - 1]], items[byKey[k]]) != 0)
            ++r;
        rank[byKey[k]] = r;
    }

    std::vector<std::uint64_t> files(n);
    for (std::size_t k = 0; k < n; ++k)
        files[k] = static_cast<std::uint64_t>(rank[k]) << 32 | k;
    if (descending)
        SelectionPass(files, [](std::uint64_t x, std::uint64_t y) { return x > y; });
    else
        SelectionPass(files, [](std::uint64_t x, std::uint64_t y) { return x < y; });

    std::vector<TScanResultBye> sorted;
    sorted.reserve(n);
    for (const std::uint64_t file : files)
        sorted.push_back(std::move(items[file & 0xFFFFFFFFu]));
    items = std::move(sorted);
}

}  // namespace

void SortGroupFiles(ScanGroupList& groups, std::uint8_t sortColumn, bool sortDescending)
{
    if (sortColumn < 1 || sortColumn > 4)
        return;
    const auto key = static_cast<SortKey>(sortColumn);
    for (TSearchStatBye& group : groups)
        SortItems(group.Items, key, sortDescending);
}

std::string SummaryLine(std::int32_t groups, std::int32_t files)
{
    char text[128];
    std::snprintf(text, sizeof text, "%d duplicate groups found where %d files are contained within.", groups, files);
    return text;
}

ResultRowsBuild BuildResultRows(ScanGroupList& groups, const SortOrder& order, ResultRowList reuse)
{
    SortGroupFiles(groups, order.SortColumn, order.SortDescending);

    std::size_t rowCount = 0;
    for (const TSearchStatBye& group : groups)
        if (group.Count > 1)
            rowCount += 1 + group.Items.size();

    // Every field of every row is assigned, so rows handed in for reuse come back exactly as new
    // ones would; their strings keep their storage, which is what makes a re-order of a million
    // rows cheap.
    ResultRowsBuild build;
    build.rows = std::move(reuse);
    build.rows.resize(rowCount);
    std::size_t at = 0;
    for (const TSearchStatBye& group : groups) {
        if (group.Count <= 1)
            continue;
        ++build.groups;
        TSearchResult& header = build.rows[at++];
        header.Marked = false;
        header.Kind = 0;
        header.Caption.assign(group.FilePath).append(group.FileName);
        header.Count = group.Count;
        header.GroupId = build.groups;
        header.FileSize = 0;
        header.Modified = 0;
        header.Created = 0;
        header.FullPath.clear();
        for (const TScanResultBye& item : group.Items) {
            ++build.files;
            TSearchResult& row = build.rows[at++];
            row.Marked = false;
            row.Kind = 1;
            row.Caption.assign(group.FileName);
            row.Count = group.Count;
            row.GroupId = build.groups;
            row.FileSize = item.FileSize;
            row.Modified = item.Modified;
            row.Created = item.Created;
            row.FullPath.assign(item.FilePath).append(item.FileName);
        }
    }
    build.summary = SummaryLine(build.groups, build.files);
    return build;
}

SortOrder DuplicatesListViewColumnClick(const SortOrder& current, int column)
{
    SortOrder next = current;
    next.SortDescending = !next.SortDescending;
    if (column < static_cast<int>(DuplicateColumn::NameAndPath) || column > static_cast<int>(DuplicateColumn::Created))
        return next;  // "Group" has no key of its own: it only reverses the direction
    const auto code = static_cast<std::uint8_t>(column + 1);
    if (code != next.SortColumn)
        next.SortDescending = false;
    next.SortColumn = code;
    return next;
}

}  // namespace twinsift
