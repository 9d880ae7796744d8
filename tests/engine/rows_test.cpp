#include "liverows.h"
#include "rows.h"

#include "rowfacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace twinsift {
namespace {

TScanResultBye File(std::string folder, std::string name, std::int64_t modified, std::int64_t created = 0,
                    std::uint64_t size = 100)
{
    TScanResultBye file{std::move(name), FolderPath(std::move(folder)), Instant{modified}, Instant{created}};
    file.Stamp.size = size;
    return file;
}

TSearchStatBye Group(std::vector<TScanResultBye> items)
{
    TSearchStatBye g;
    g.Count = static_cast<std::int32_t>(items.size());
    g.Items = std::move(items);
    return g;
}

// Whether `file` is one of the group's own records, not a copy of one.
bool OneOf(const TSearchStatBye& g, const TScanResultBye* file)
{
    return file != nullptr && file >= g.Items.data() && file < g.Items.data() + g.Items.size();
}

std::vector<std::string> Names(const TSearchStatBye& g)
{
    std::vector<std::string> names;
    for (const auto& item : g.Items)
        names.push_back(item.FileName);
    return names;
}

// The files of a folder share its text, which lives as long as any of them, on any thread: a
// group's files are made on the scan's thread and let go on the window's.
TEST(FolderPathTest, CopiesShareOneTextThatOutlivesTheFirstOwnerOnEveryThread)
{
    std::vector<FolderPath> copies;
    {
        FolderPath made("/home/user/photos/");
        copies.assign(1000, made);
        FolderPath moved(std::move(made));
        EXPECT_EQ(made.Text(), "");
        copies[1] = moved;
        copies[2] = copies[2];
    }
    EXPECT_EQ(&copies[0].Text(), &copies[999].Text());
    EXPECT_EQ(copies[2].Text(), "/home/user/photos/");
    EXPECT_EQ(copies[0], FolderPath("/home/user/photos/"));
    EXPECT_EQ(FolderPath().Text(), "");

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        std::vector<FolderPath> part(copies.begin() + t * 250, copies.begin() + (t + 1) * 250);
        threads.emplace_back([part = std::move(part)]() mutable {
            for (int i = 0; i < 1000; ++i)
                part.push_back(part[static_cast<std::size_t>(i)]);
            part.clear();
        });
    }
    copies.clear();
    for (std::thread& thread : threads)
        thread.join();
}

// Ties end where the swapping selection pass leaves them; every case names its files in the
// order found and the order expected.
TEST(SortGroupFilesTest, OrderIncludingTiesIsThatOfTheSelectionPass)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> modified;  // key of files "0", "1", ... in found order
        bool descending;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"B B' A ascending", {2, 2, 1}, false, {"2", "1", "0"}},
        {"B B' A descending", {2, 2, 1}, true, {"0", "1", "2"}},
        {"A B B' descending", {1, 2, 2}, true, {"1", "2", "0"}},
        {"t2 t1 t3 descending (after the scan)", {2, 1, 3}, true, {"2", "0", "1"}},
        {"t2 t1 t3 ascending", {2, 1, 3}, false, {"1", "0", "2"}},
        {"all equal keys never move", {5, 5, 5, 5}, false, {"0", "1", "2", "3"}},
        {"C A B A' ascending", {3, 1, 2, 1}, false, {"1", "3", "2", "0"}},
        {"one file", {7}, true, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TScanResultBye> items;
        for (std::size_t i = 0; i < c.modified.size(); ++i)
            items.push_back(File("/d/", std::to_string(i), c.modified[i]));
        ScanGroupList groups{Group(items)};
        SortGroupFiles(groups, static_cast<std::uint8_t>(SortKey::Modified), c.descending);
        EXPECT_EQ(Names(groups[0]), c.expected);
    }
}

TEST(SortGroupFilesTest, PathKeyTrimsControlCharactersAndComparesUnsignedBytes)
{
    ScanGroupList groups{Group({
        File("/p/a/", "lower", 0),
        File("/p/Z/", "upper", 0),
        File(" \t/p/B/\x01", "trimmed", 0),
        File("/p/\xC3\xA9/", "utf8", 0),  // bytes above 127 sort after ASCII
        File("/p/", "prefix", 0),          // a prefix is smaller
    })};
    SortGroupFiles(groups, static_cast<std::uint8_t>(SortKey::Path), false);
    EXPECT_EQ(Names(groups[0]), (std::vector<std::string>{"prefix", "trimmed", "upper", "lower", "utf8"}));
    // The group's own header keeps naming the file that started it.
    EXPECT_EQ(groups[0].FileName(), "lower");
}

// The header names the file that started the group however often, and by whichever key, the
// files are ordered: in groups ordered by the pass and in those ordered by rank.
TEST(SortGroupFilesTest, HeaderFollowsTheStartingFileThroughEveryOrdering)
{
    for (const int files : {5, 40}) {
        std::vector<TScanResultBye> items;
        for (int f = 0; f < files; ++f) {
            const int key = (f * 17 + 5) % 11;  // ties on every key
            items.push_back(File("/p/" + std::to_string(key) + "/", f == 0 ? "started" : "f" + std::to_string(f), key,
                                 files - key, 100));
        }
        ScanGroupList groups{Group(std::move(items))};
        const TSearchStatBye& group = groups[0];
        for (const SortKey key : {SortKey::Path, SortKey::Modified, SortKey::Created, SortKey::WholePath, SortKey::Size})
            for (const bool descending : {false, true}) {
                SortGroupFiles(groups, static_cast<std::uint8_t>(key), descending);
                EXPECT_EQ(group.FileName(), "started") << files << " files, key " << int(key) << ", " << descending;
                EXPECT_EQ(group.Path(), "/p/5/started");
                EXPECT_EQ(group.Modified(), Instant{5});
            }
    }
}

// The whole path, folder and name as one string of bytes, untrimmed, in groups small enough for
// the pass and large enough for the ranked order.
TEST(SortGroupFilesTest, WholePathKeyComparesFolderAndNameTogether)
{
    for (const std::size_t copies : {1u, 20u}) {
        std::vector<TScanResultBye> items;
        for (std::size_t k = 0; k < copies; ++k) {
            const std::string n = std::to_string(k);
            items.push_back(File("/a/", "z.txt" + n, 0));
            items.push_back(File("/a/b/", "a.txt" + n, 0));
            items.push_back(File("/a/", "b.txt" + n, 0));  // "/a/b." before "/a/b/"
            items.push_back(File(" /a/", "c.txt" + n, 0));  // a blank is a byte like another
        }
        ScanGroupList groups{Group(items)};
        SortGroupFiles(groups, static_cast<std::uint8_t>(SortKey::WholePath), false);
        std::vector<std::string> paths;
        for (const auto& item : groups[0].Items)
            paths.push_back(item.Path());
        std::vector<std::string> expected = paths;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << copies;
        EXPECT_EQ(paths[0], " /a/c.txt0");
    }
}

// The procedure as written, swapping whole records: what every group must end as.
std::vector<TScanResultBye> LiteralOrder(std::vector<TScanResultBye> items, bool descending)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        TScanResultBye cur = items[i];
        for (std::size_t j = i; j < items.size(); ++j) {
            const bool swap = descending ? cur.Modified < items[j].Modified : items[j].Modified < cur.Modified;
            if (swap) {
                items[i] = items[j];
                items[j] = cur;
                cur = items[i];
            }
        }
    }
    return items;
}

TEST(SortGroupFilesTest, RandomGroupsMatchTheLiteralProcedure)
{
    // Sizes on both sides of the small-group path, from all keys equal to all keys distinct,
    // and runs of falling keys, where the pass swaps the most.
    struct Table {
        int files;
        int keys;  // distinct keys drawn from; 0: falling keys with ties in pairs
    };
    const Table tables[] = {{5, 2}, {32, 3}, {33, 1}, {40, 2}, {64, 3}, {300, 17}, {500, 500}, {700, 0}, {1000, 4}};
    unsigned seed = 12345;
    for (const Table& table : tables) {
        for (int round = 0; round < 4; ++round) {
            std::vector<TScanResultBye> items;
            for (int i = 0; i < table.files; ++i) {
                seed = seed * 1103515245u + 12345u;
                const std::int64_t key = table.keys > 0 ? static_cast<std::int64_t>((seed >> 16) % table.keys)
                                                        : static_cast<std::int64_t>((table.files - i) / 2 + (seed >> 16) % 3);
                items.push_back(File("/d/", std::to_string(i), key));
            }
            for (bool descending : {false, true}) {
                SCOPED_TRACE(::testing::Message() << table.files << " files, " << table.keys << " keys, round "
                                                  << round << (descending ? ", descending" : ", ascending"));
                ScanGroupList groups{Group(items)};
                SortGroupFiles(groups, static_cast<std::uint8_t>(SortKey::Modified), descending);
                EXPECT_EQ(Names(groups[0]), Names(Group(LiteralOrder(items, descending))));
            }
        }
    }
}

TEST(BuildResultRowsTest, OnlyGroupsOfTwoOrMoreGetNumberedRows)
{
    ScanGroupList groups{
        Group({File("/a/", "g1.txt", 1)}),
        Group({File("/b/", "g2.txt", 2), File("/c/", "g2.txt", 3), File("/d/", "g2.txt", 1)}),
        Group({File("/e/", "g3.txt", 5, 6, 42), File("/f/", "g3.txt", 4, 7, 42)}),
    };
    const ResultRowsBuild build = BuildResultRows(groups, SortOrder{});
    ASSERT_EQ(build.rows.size(), 7u);
    EXPECT_EQ(build.groups, 2);
    EXPECT_EQ(build.files, 5);
    EXPECT_EQ(build.summary, "2 duplicate groups found where 5 files are contained within.");

    const TSearchResult& header = build.rows[0];
    EXPECT_EQ(header.Kind, 0);
    EXPECT_EQ(header.Path(), "/b/g2.txt");
    EXPECT_EQ(header.Group()->Count, 3);
    EXPECT_EQ(header.GroupId, 1);
    EXPECT_EQ(header.File(), nullptr);
    // Newest first by default; file rows refer to files of their group and carry its number.
    EXPECT_EQ(build.rows[1].Path(), "/c/g2.txt");
    EXPECT_EQ(build.rows[2].Path(), "/b/g2.txt");
    EXPECT_EQ(build.rows[3].Path(), "/d/g2.txt");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(build.rows[i].Kind, 1);
        EXPECT_TRUE(OneOf(*header.Group(), build.rows[i].File()));
        EXPECT_EQ(build.rows[i].Group(), nullptr);
        EXPECT_EQ(build.rows[i].GroupId, 1);
    }
    EXPECT_EQ(build.rows[4].GroupId, 2);
    EXPECT_EQ(build.rows[5].File()->FileSize(), 42u);
    EXPECT_EQ(build.rows[5].File()->Created, Instant{6});
    for (const TSearchResult& row : build.rows)
        EXPECT_FALSE(row.Marked);
}

TEST(AppendResultRowsTest, RowsMadeBatchByBatchAreThoseMadeAtOnce)
{
    const ScanGroupList found{
        Group({File("/b/", "g1.txt", 2), File("/c/", "g1.txt", 3)}),
        Group({File("/a/", "single.txt", 1)}),
        Group({File("/e/", "g2.txt", 5), File("/f/", "g2.txt", 7), File("/g/", "g2.txt", 6)}),
        Group({File("/h/", "g3.txt", 1), File("/i/", "g3.txt", 1)}),
    };
    ScanGroupList whole = found;
    const ResultRowsBuild once = BuildResultRows(whole, SortOrder{});

    ScanGroupList growing;
    growing.reserve(found.size());  // the rows made first refer to the groups: they never move
    ResultRowList rows;
    RowCounts counts;
    for (const std::size_t end : {std::size_t{2}, found.size()}) {
        const std::size_t from = growing.size();
        growing.insert(growing.end(), found.begin() + static_cast<std::ptrdiff_t>(from),
                       found.begin() + static_cast<std::ptrdiff_t>(end));
        AppendResultRows(growing, from, SortOrder{}, rows, counts);
    }
    ASSERT_EQ(rows.size(), once.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(testing::FactsOf(rows[i]), testing::FactsOf(once.rows[i])) << i;
    }
    EXPECT_EQ(counts.groups, once.groups);
    EXPECT_EQ(counts.files, once.files);
}

// The groups of a scan handed over piece by piece, at random moments: each group once it holds
// two files, the rest of its files later, and the groups in an order of their own.
std::vector<GroupHandOver> RandomHandOvers(const ScanGroupList& inWalkOrder, std::mt19937& rng, int pieces)
{
    std::vector<GroupHandOver> handOvers(static_cast<std::size_t>(pieces));
    auto pick = [&](int from) { return std::uniform_int_distribution<int>(from, pieces - 1)(rng); };
    struct Piece {
        int at;
        std::size_t group;
    };
    std::vector<Piece> starts;
    for (std::size_t g = 0; g < inWalkOrder.size(); ++g)
        starts.push_back({pick(0), g});
    std::shuffle(starts.begin(), starts.end(), rng);
    std::stable_sort(starts.begin(), starts.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
    std::int32_t id = 0;
    for (const Piece& start : starts) {
        const TSearchStatBye& whole = inWalkOrder[start.group];
        TSearchStatBye first = whole;
        first.Items.resize(2);
        first.Count = 2;
        handOvers[static_cast<std::size_t>(start.at)].started.push_back({start.group * 10, first});
        int at = start.at;
        for (std::size_t f = 2; f < whole.Items.size(); ++f) {
            at = pick(at);
            handOvers[static_cast<std::size_t>(at)].joined.push_back({id, whole.Items[f]});
        }
        ++id;
    }
    // A file joins only a group of an earlier hand-over: those of the same one come with it.
    for (std::size_t h = 0; h < handOvers.size(); ++h) {
        auto& joined = handOvers[h].joined;
        const auto startedHere = static_cast<std::int32_t>(handOvers[h].started.size());
        std::int32_t before = 0;
        for (std::size_t k = 0; k < h; ++k)
            before += static_cast<std::int32_t>(handOvers[k].started.size());
        for (auto it = joined.begin(); it != joined.end();) {
            if (it->group >= before && it->group < before + startedHere) {
                auto& group = handOvers[h].started[static_cast<std::size_t>(it->group - before)].group;
                group.Items.push_back(it->file);
                ++group.Count;
                it = joined.erase(it);
            } else {
                ++it;
            }
        }
    }
    return handOvers;
}

TEST(LiveResultRowsTest, RowsMadeAsGroupsComeAreThoseMadeAtTheEnd)
{
    // Times repeat, so ties are ordered as the selection pass orders them; one group is large
    // enough to be ordered by ranks.
    std::vector<TScanResultBye> large;
    for (int i = 0; i < 45; ++i)
        large.push_back(File("/l" + std::to_string(i % 7) + "/", "large.bin", i % 5, (i * 7) % 3, 4000));
    const ScanGroupList inWalkOrder{
        Group({File("/b/", "g1.txt", 2), File("/c/", "g1.txt", 3)}),
        Group({File("/e/", "g2.txt", 5, 1), File("/f/", "g2.txt", 7, 1), File("/g/", "g2.txt", 5, 2),
               File(" /d/", "g2.txt", 5, 0)}),
        Group(large),
        Group({File("/h/", "g3.txt", 1), File("/i/", "g3.txt", 1), File("/a/", "g3.txt", 1)}),
        Group({File("/j/", "g4.txt", 9), File("/k/", "g4.txt", 8)}),
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        for (const std::uint8_t column : {1, 2, 3, 4}) {
            for (const bool descending : {false, true}) {
                const SortOrder order{column, descending};
                SCOPED_TRACE(::testing::Message() << "round " << round << " column " << int(column) << " descending "
                                                  << descending);
                ScanGroupList groups;
                ResultRowList rows;
                LiveResultRows live;
                live.Start(order);
                for (GroupHandOver& handOver : RandomHandOvers(inWalkOrder, rng, 1 + round % 6))
                    live.Take(handOver, rows);
                const RowCounts counts = live.Finish(rows);
                // The rows are read after the groups moved: they must follow them.
                live.ArrangeGroups(groups, rows);

                ScanGroupList expectedGroups = inWalkOrder;
                const ResultRowsBuild expected = BuildResultRows(expectedGroups, order);
                EXPECT_EQ(counts.groups, expected.groups);
                EXPECT_EQ(counts.files, expected.files);
                ASSERT_EQ(groups.size(), expectedGroups.size());
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    EXPECT_EQ(groups[g].Path(), expectedGroups[g].Path());
                    EXPECT_EQ(groups[g].Count, expectedGroups[g].Count);
                    EXPECT_EQ(Names(groups[g]), Names(expectedGroups[g]));
                }
                ASSERT_EQ(rows.size(), expected.rows.size());
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    EXPECT_EQ(testing::FactsOf(rows[i]), testing::FactsOf(expected.rows[i])) << i;
                    const TSearchStatBye& group = groups[static_cast<std::size_t>(rows[i].GroupId - 1)];
                    if (rows[i].Kind == 0)
                        EXPECT_EQ(rows[i].Group(), &group) << i;
                    else
                        EXPECT_TRUE(OneOf(group, rows[i].File())) << i;
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(LiveResultRowsTest, AfterAResetTheScanIsLeftAlone)
{
    ScanGroupList groups;
    ResultRowList rows;
    LiveResultRows live;
    live.Start(SortOrder{});
    GroupHandOver first;
    first.started.push_back({1, Group({File("/a/", "x.txt", 1), File("/b/", "x.txt", 2)})});
    live.Take(first, rows);
    // The window let the scan's groups go while it still ran: the rest of it goes nowhere.
    groups.clear();
    rows.clear();
    live.Reset();
    GroupHandOver later;
    later.joined.push_back({0, File("/c/", "x.txt", 3)});
    later.started.push_back({2, Group({File("/d/", "y.txt", 1), File("/e/", "y.txt", 2)})});
    live.Take(later, rows);
    const RowCounts counts = live.Finish(rows);
    live.ArrangeGroups(groups, rows);
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(counts.groups, 0);
}

TEST(BuildResultRowsTest, NoDuplicatesGiveNoRows)
{
    ScanGroupList groups{Group({File("/a/", "x.txt", 1)})};
    ResultRowList old(3);
    old[0].Marked = true;
    const ResultRowsBuild build = BuildResultRows(groups, SortOrder{}, std::move(old));
    EXPECT_TRUE(build.rows.empty());
    EXPECT_EQ(build.summary, "0 duplicate groups found where 0 files are contained within.");
}

TEST(SummaryLineTest, SaysOneGroupInTheSingular)
{
    EXPECT_EQ(SummaryLine(0, 0), "0 duplicate groups found where 0 files are contained within.");
    EXPECT_EQ(SummaryLine(1, 2), "1 duplicate group found where 2 files are contained within.");
    EXPECT_EQ(SummaryLine(3, 7), "3 duplicate groups found where 7 files are contained within.");
}

// The window and twinsift-cli both say it so; nothing at all when everything was read.
TEST(UnreadableLineTest, CountsEachKindInPlainWords)
{
    const struct {
        std::int64_t folders, files;
        const char* line;
    } cases[] = {{0, 0, ""},
                 {1, 0, "1 folder could not be read"},
                 {0, 12, "12 files could not be read"},
                 {3, 12, "3 folders and 12 files could not be read"},
                 {1, 1, "1 folder and 1 file could not be read"}};
    for (const auto& c : cases)
        EXPECT_EQ(UnreadableLine(c.folders, c.files), c.line) << c.folders << " " << c.files;
}

TEST(ColumnClickTest, KeyAndDirectionFollowTheClicks)
{
    struct Case {
        const char* what;
        SortOrder before;
        int column;
        SortOrder after;
    };
    const Case cases[] = {
        {"Modified after a reset: oldest first", {3, true}, 2, {3, false}},
        {"Modified again: newest first", {3, false}, 2, {3, true}},
        {"a new column orders ascending", {3, true}, 0, {1, false}},
        {"File Size from descending Modified", {3, false}, 1, {2, false}},
        {"Created", {1, true}, 3, {4, false}},
        {"Group reverses the current key", {3, true}, 4, {3, false}},
        {"Group reverses it back", {3, false}, 4, {3, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DuplicatesListViewColumnClick(c.before, c.column), c.after);
    }
}

TEST(ColumnClickTest, ReorderingClearsMarks)
{
    ScanGroupList groups{Group({File("/a/", "x.txt", 1), File("/b/", "x.txt", 2)})};
    ResultRowsBuild build = BuildResultRows(groups, SortOrder{});
    for (auto& row : build.rows)
        row.Marked = true;
    // Rebuilt over the old rows, as the window does: nothing of them may show through.
    const ResultRowsBuild fresh = BuildResultRows(groups, DuplicatesListViewColumnClick(SortOrder{}, 2));
    build = BuildResultRows(groups, DuplicatesListViewColumnClick(SortOrder{}, 2), std::move(build.rows));
    for (const auto& row : build.rows)
        EXPECT_FALSE(row.Marked);
    EXPECT_EQ(build.rows[1].Path(), "/a/x.txt");  // oldest first now
    ASSERT_EQ(build.rows.size(), fresh.rows.size());
    for (std::size_t i = 0; i < build.rows.size(); ++i) {
        EXPECT_EQ(testing::FactsOf(build.rows[i]), testing::FactsOf(fresh.rows[i]));
    }
}

}  // namespace
}  // namespace twinsift
