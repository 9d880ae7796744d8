#include "rows.h"

#include <algorithm>
#include <bit>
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

// Folder and name as one byte string, compared as unsigned bytes; the buffers are kept, so a
// large group is ordered without an allocation per comparison.
int CompareWholePaths(const TScanResultBye& a, const TScanResultBye& b)
{
    thread_local std::string left, right;
    left.assign(a.FilePath.Text()).append(a.FileName);
    right.assign(b.FilePath.Text()).append(b.FileName);
    const int c = left.compare(right);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Three-way comparison of two files by a key; string_view compares bytes as unsigned values.
int CompareBy(SortKey key, const TScanResultBye& a, const TScanResultBye& b)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
    case SortKey::Path: {
        if (&a.FilePath.Text() == &b.FilePath.Text())
            return 0;  // one folder's files share its text
        const int c = TrimmedPath(a.FilePath.Text()).compare(TrimmedPath(b.FilePath.Text()));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case SortKey::Size:
        return sign(a.FileSize(), b.FileSize());
    case SortKey::Modified:
        return sign(a.Modified, b.Modified);
    case SortKey::Created:
        return sign(a.Created, b.Created);
    case SortKey::WholePath:
        return CompareWholePaths(a, b);
    }
    return 0;
}

// A Fenwick tree of counts: prefix sums, and the k-th counted slot.
class CountTree {
public:
    explicit CountTree(std::size_t n) : m_tree(n + 1, 0) {}

    void Add(std::size_t at, std::int32_t delta)
    {
        for (++at; at < m_tree.size(); at += at & (~at + 1))
            m_tree[at] += delta;
    }

    // Sum of the counts of the slots before `end`.
    std::int32_t Before(std::size_t end) const
    {
        std::int32_t sum = 0;
        for (; end > 0; end -= end & (~end + 1))
            sum += m_tree[end];
        return sum;
    }

    // The slot of the k-th unit counted, k from 0; every count is 0 or 1 where this is used.
    std::size_t Find(std::int32_t k) const
    {
        std::size_t at = 0;
        for (std::size_t step = std::bit_floor(m_tree.size() - 1); step > 0; step >>= 1) {
            if (at + step < m_tree.size() && m_tree[at + step] <= k) {
                at += step;
                k -= m_tree[at];
            }
        }
        return at;
    }

private:
    std::vector<std::int32_t> m_tree;
};

// The order the selection pass leaves, computed without running it: the pass is quadratic even
// in the number of swaps it makes. Seen column by column instead of pass by pass, position j
// meets the files that the earlier passes hold when they reach it, in pass order, and trades
// places with each one it strictly beats. The held files always stand in rank order, so the
// file of position j joins the end of its own rank, and every worse rank that holds files hands
// its first file on to the next: each such rank turns by one. After the last column the held
// files are the result.
//
// So per rank, files are appended and the whole rank turns by one whenever a better file
// arrives. A rank is a ring with a head: turning moves the head, appending inserts just before
// it. Turns are counted (files of better rank arrived so far) and applied when the ring next
// grows; the insertions are placed at the end, last first, each taking the free slot its index
// names. Every step costs O(log n).
std::vector<std::uint32_t> SelectionPassOrder(const std::vector<std::uint32_t>& rank, std::uint32_t ranks)
{
    const std::size_t n = rank.size();
    struct Ring {
        std::uint32_t size = 0;
        std::uint32_t head = 0;       // index of the first file within the ring
        std::int32_t betterSeen = 0;  // files of better rank that had arrived when it last grew
    };
    auto turned = [](const Ring& ring, std::int32_t better) {
        return static_cast<std::uint32_t>((ring.head + static_cast<std::uint64_t>(better - ring.betterSeen)) % ring.size);
    };
    std::vector<Ring> rings(ranks);
    std::vector<std::uint32_t> insertedAt(n);
    CountTree arrived(ranks);
    for (std::size_t k = 0; k < n; ++k) {
        Ring& ring = rings[rank[k]];
        const std::int32_t better = arrived.Before(rank[k]);
        insertedAt[k] = 0;
        if (ring.size > 0) {
            ring.head = turned(ring, better);
            insertedAt[k] = ring.head++;
        }
        ++ring.size;
        ring.betterSeen = better;
        arrived.Add(rank[k], 1);
    }

    std::vector<std::uint32_t> start(ranks + 1, 0);  // where each rank's files begin in the result
    for (std::uint32_t r = 0; r < ranks; ++r)
        start[r + 1] = start[r] + rings[r].size;
    std::vector<std::uint32_t> byRank(n);  // the files grouped by rank, each rank in found order
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            byRank[next[rank[k]]++] = static_cast<std::uint32_t>(k);
    }

    std::vector<std::uint32_t> order(n);
    std::vector<std::uint32_t> ring;
    for (std::uint32_t r = 0; r < ranks; ++r) {
        const std::uint32_t size = rings[r].size;
        if (size == 0)
            continue;
        // The last file inserted stands exactly at its index; each earlier one at the slot its
        // index names among those still free.
        ring.assign(size, 0);
        CountTree free(size);
        for (std::uint32_t s = 0; s < size; ++s)
            free.Add(s, 1);
        for (std::uint32_t m = size; m-- > 0;) {
            const std::uint32_t file = byRank[start[r] + m];
            const std::size_t slot = free.Find(static_cast<std::int32_t>(insertedAt[file]));
            ring[slot] = file;
            free.Add(slot, -1);
        }
        // Every file of a better rank arrived by the end; the turns since the ring last grew.
        const std::uint32_t head = turned(rings[r], static_cast<std::int32_t>(start[r]));
        for (std::uint32_t t = 0; t < size; ++t)
            order[start[r] + t] = ring[(head + t) % size];
    }
    return order;
}

// The order the selection pass leaves the files in, as their indexes, for a group of more than
// a few files: ordered on small integer ranks rather than on the records, equal keys getting
// equal ranks, which leaves the pass's treatment of ties unchanged.
std::vector<std::uint32_t> RankedOrder(const std::vector<TScanResultBye>& items, SortKey key, bool descending)
{
    const std::size_t n = items.size();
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

    // Better means smaller from here on, so a descending order counts ranks from the greatest.
    if (descending)
        for (std::uint32_t& value : rank)
            value = r - value;
    return SelectionPassOrder(rank, r + 1);
}

// Small groups, by far the most common, are ordered by the pass itself.
constexpr std::size_t kPassedInPlace = 32;

// The selection pass over `n` places: `at(i)` is the file at place i, `swap(i, j)` trades two
// places.
template <typename At, typename Swap>
void SelectionPass(std::size_t n, SortKey key, bool descending, At at, Swap swap)
{
    const int better = descending ? 1 : -1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (CompareBy(key, at(j), at(i)) == better)
                swap(i, j);
}

// Orders a group's Items; the header goes on naming the file that started the group, wherever
// that file moves.
void SortItems(TSearchStatBye& group, SortKey key, bool descending)
{
    std::vector<TScanResultBye>& items = group.Items;
    const std::size_t n = items.size();
    if (n < 2)
        return;
    auto started = static_cast<std::size_t>(group.StartedBy);
    // Moving a record is cheap.
    if (n <= kPassedInPlace) {
        SelectionPass(
            n, key, descending, [&](std::size_t i) -> const TScanResultBye& { return items[i]; },
            [&](std::size_t i, std::size_t j) {
                std::swap(items[i], items[j]);
                if (started == i)
                    started = j;
                else if (started == j)
                    started = i;
            });
        group.StartedBy = static_cast<std::int32_t>(started);
        return;
    }
    std::vector<TScanResultBye> sorted;
    sorted.reserve(n);
    for (const std::uint32_t file : RankedOrder(items, key, descending)) {
        if (file == started)
            group.StartedBy = static_cast<std::int32_t>(sorted.size());
        sorted.push_back(std::move(items[file]));
    }
    items = std::move(sorted);
}

}  // namespace

void SortGroupFiles(ScanGroupList& groups, std::uint8_t sortColumn, bool sortDescending)
{
    for (TSearchStatBye& group : groups)
        SortGroupFiles(group, sortColumn, sortDescending);
}

void SortGroupFiles(TSearchStatBye& group, std::uint8_t sortColumn, bool sortDescending)
{
    if (sortColumn >= 1 && sortColumn <= kLastSortKey)
        SortItems(group, static_cast<SortKey>(sortColumn), sortDescending);
}

void GroupFileOrder(const TSearchStatBye& group, const SortOrder& order, std::vector<std::uint32_t>& files)
{
    const std::vector<TScanResultBye>& items = group.Items;
    const std::size_t n = items.size();
    if (n > kPassedInPlace && order.SortColumn >= 1 && order.SortColumn <= kLastSortKey) {
        files = RankedOrder(items, static_cast<SortKey>(order.SortColumn), order.SortDescending);
        return;
    }
    files.resize(n);
    std::iota(files.begin(), files.end(), 0u);
    if (order.SortColumn < 1 || order.SortColumn > kLastSortKey)
        return;
    SelectionPass(
        n, static_cast<SortKey>(order.SortColumn), order.SortDescending,
        [&](std::size_t i) -> const TScanResultBye& { return items[files[i]]; },
        [&](std::size_t i, std::size_t j) { std::swap(files[i], files[j]); });
}

std::string SummaryLine(std::int32_t groups, std::int32_t files)
{
    char text[128];
    std::snprintf(text, sizeof text, "%d duplicate %s found where %d %s contained within.", groups,
                  groups == 1 ? "group" : "groups", files, files == 1 ? "file is" : "files are");
    return text;
}

std::string UnreadableLine(std::int64_t folders, std::int64_t files)
{
    const auto counted = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::string what;
    if (folders > 0)
        what = counted(folders, "folder", "folders");
    if (files > 0)
        what += (what.empty() ? "" : " and ") + counted(files, "file", "files");
    return what.empty() ? what : what + " could not be read";
}

namespace {

// A row refers to its records: making one writes a few words.
void FillFileRow(const TScanResultBye& item, std::int32_t id, TSearchResult& row)
{
    row = TSearchResult::FileRow(item, id);
}

void FillHeaderRow(const TSearchStatBye& group, std::int32_t id, TSearchResult& header)
{
    header = TSearchResult::HeaderRow(group, id);
}

// Writes the header row and the file rows of one group of two or more files at `at`, its files
// as they stand.
TSearchResult* FillGroupRows(const TSearchStatBye& group, std::int32_t id, TSearchResult* at)
{
    FillHeaderRow(group, id, *at++);
    for (const TScanResultBye& item : group.Items)
        FillFileRow(item, id, *at++);
    return at;
}

// Orders the files of groups[from] onwards and writes their rows from rows[at] on, growing the
// list to hold them; rows already there past `at` are written over.
void WriteResultRows(ScanGroupList& groups, std::size_t from, const SortOrder& order, ResultRowList& rows,
                     std::size_t at, RowCounts& counts)
{
    std::size_t needed = 0;
    for (std::size_t g = from; g < groups.size(); ++g) {
        SortGroupFiles(groups[g], order.SortColumn, order.SortDescending);
        if (groups[g].Count > 1)
            needed += 1 + groups[g].Items.size();
    }
    rows.resize(at + needed);
    TSearchResult* next = rows.data() + at;
    for (std::size_t g = from; g < groups.size(); ++g) {
        const TSearchStatBye& group = groups[g];
        if (group.Count <= 1)
            continue;
        ++counts.groups;
        counts.files += static_cast<std::int32_t>(group.Items.size());
        next = FillGroupRows(group, counts.groups, next);
    }
}

}  // namespace

TSearchResult* WriteGroupRows(const TSearchStatBye& group, const std::vector<std::uint32_t>& files, std::int32_t id,
                              TSearchResult* at)
{
    FillHeaderRow(group, id, *at++);
    for (const std::uint32_t file : files)
        FillFileRow(group.Items[file], id, *at++);
    return at;
}

ResultRowsBuild BuildResultRows(ScanGroupList& groups, const SortOrder& order, ResultRowList reuse)
{
    ResultRowsBuild build;
    build.rows = std::move(reuse);
    RowCounts counts;
    WriteResultRows(groups, 0, order, build.rows, 0, counts);
    build.groups = counts.groups;
    build.files = counts.files;
    build.summary = SummaryLine(build.groups, build.files);
    return build;
}

void AppendResultRows(ScanGroupList& groups, std::size_t from, const SortOrder& order, ResultRowList& rows,
                      RowCounts& counts)
{
    WriteResultRows(groups, from, order, rows, rows.size(), counts);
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
