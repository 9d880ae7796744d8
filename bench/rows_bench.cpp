// Times the rebuild of the duplicate list's rows and the ordering of one large group, the two
// things a column click does, on results far larger than a usual scan's.
#include "rows.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace twinsift;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

ScanGroupList ManyGroups(int groups, int filesPerGroup)
{
    ScanGroupList list;
    list.reserve(groups);
    for (int g = 0; g < groups; ++g) {
        TSearchStatBye group;
        for (int f = 0; f < filesPerGroup; ++f) {
            TScanResultBye item{"file" + std::to_string(g) + ".dat", FolderPath("/home/user/folder" + std::to_string(f) + "/"),
                                Instant{40000 + (g * 7 + f * 13) % 1000}, Instant{39000 + f}};
            item.Stamp.size = 4096;
            group.Items.push_back(std::move(item));
        }
        group.Count = filesPerGroup;
        list.push_back(std::move(group));
    }
    return list;
}

// Keys in strictly falling order ordered ascending: every comparison of the literal pass swaps.
ScanGroupList OneWorstCaseGroup(int files, bool pathKey)
{
    TSearchStatBye group;
    for (int f = 0; f < files; ++f) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "/srv/archive/%08d/", files - f);
        TScanResultBye& item = group.Items.emplace_back(
            TScanResultBye{"same.bin", FolderPath(folder), Instant{pathKey ? 40000 : 40000 + files - f}, Instant{}});
        item.Stamp.size = 1 << 20;
    }
    group.Count = files;
    return ScanGroupList{std::move(group)};
}

}  // namespace

int main()
{
    {
        ScanGroupList groups = ManyGroups(200000, 5);
        auto start = std::chrono::steady_clock::now();
        ResultRowsBuild build = BuildResultRows(groups, SortOrder{});
        const double first = MillisecondsSince(start);
        // A column click rebuilds over the rows it replaces, as the window does.
        start = std::chrono::steady_clock::now();
        build = BuildResultRows(groups, DuplicatesListViewColumnClick(SortOrder{}, 0), std::move(build.rows));
        const double byPath = MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        build = BuildResultRows(groups, DuplicatesListViewColumnClick(SortOrder{}, 2), std::move(build.rows));
        const double byModified = MillisecondsSince(start);
        std::printf("rows: 200000 groups, 1000000 files -> %zu rows: first build %.0f ms; rebuild on a column "
                    "click %.0f ms (path), %.0f ms (modified)\n",
                    build.rows.size(), first, byPath, byModified);
    }
    for (int files : {20000, 80000}) {
        for (bool pathKey : {false, true}) {
            ScanGroupList groups = OneWorstCaseGroup(files, pathKey);
            const auto start = std::chrono::steady_clock::now();
            SortGroupFiles(groups, static_cast<std::uint8_t>(pathKey ? SortKey::Path : SortKey::Modified), false);
            std::printf("rows: one group of %d files, worst-case order, key %s ascending: %.0f ms\n", files,
                        pathKey ? "path" : "modified", MillisecondsSince(start));
        }
    }
    {
        // A group of identical files copied at a few moments: long runs of equal keys.
        ScanGroupList groups = ManyGroups(1, 80000);
        for (std::size_t f = 0; f < groups[0].Items.size(); ++f)
            groups[0].Items[f].Modified = Instant{static_cast<std::int64_t>(40000 + (f * 7919) % 40)};
        const auto start = std::chrono::steady_clock::now();
        SortGroupFiles(groups, static_cast<std::uint8_t>(SortKey::Modified), true);
        std::printf("rows: one group of 80000 files, 40 distinct times, newest first: %.0f ms\n",
                    MillisecondsSince(start));
    }
    return 0;
}
