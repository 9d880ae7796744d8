// The engine against the plain reference of its rules, on random trees built to trip a staged
// matcher: many files of one size, files equal in their head or tail only, links, hidden and
// unreadable files, every criteria setting, and stops at random points.

#include "fakefilesystem.h"
#include "randomcontent.h"
#include "rows.h"
#include "referencescanner.h"
#include "scanhelpers.h"

#include "rowfacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

namespace twinsift {
namespace {

using testing::FakeFileSystem;

struct RandomTree {
    std::mt19937 rng;
    explicit RandomTree(unsigned seed) : rng(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::string Name(int i)
    {
        static const char* stems[] = {"a", "Photo", "song", ".hidden", "x.y", "notes", "README"};
        static const char* extensions[] = {".doc", ".TXT", ".jpg", ".mp4", ".mp3", ".bak", "", ".", ".avi"};
        return std::string(stems[Pick(7)]) + std::to_string(i) + extensions[Pick(9)];
    }

    std::string Content() { return testing::RandomContent(rng); }

    void Fill(FakeFileSystem& fs, const std::string& folder, int depth, int& counter,
              std::vector<std::string>& files, std::vector<std::string>& folders)
    {
        static const std::uint32_t folderWords[] = {16, 16, 16, 18, 19, 17, 48, 1040};
        static const std::uint32_t fileWords[] = {32, 32, 32, 34, 33, 128, 256, 38, 1056};
        const int entries = 2 + Pick(6);
        for (int i = 0; i < entries; ++i) {
            const std::string path = folder + "/" + Name(counter++);
            if (depth < 3 && Chance(25)) {
                fs.Folder(path, folderWords[Pick(8)]);
                folders.push_back(path);
                Fill(fs, path, depth + 1, counter, files, folders);
            } else if (!files.empty() && Chance(5)) {
                fs.HardLink(path, files[static_cast<std::size_t>(Pick(static_cast<int>(files.size())))]);
            } else {
                auto& node = fs.File(path, Content(), fileWords[Pick(9)]);
                node.modified = {1000 + Pick(2) * 1000, Pick(2) * 300'000'000};
                node.created = {500, Pick(3) * 1'000'000};
                if (Chance(4))
                    node.unreadable = true;
                else if (Chance(4) && node.size > 10)
                    node.failReadAfter = Pick(static_cast<int>(node.size));
                if (Chance(30))  // partly or not at all in memory: read again by a thread that waits
                    node.cachedBytes = static_cast<std::uint64_t>(Pick(static_cast<int>(node.size) + 1));
                files.push_back(path);
            }
        }
    }
};

ScanCriteria RandomCriteria(RandomTree& r)
{
    static const Category categories[] = {Category::All, Category::All, Category::Documents, Category::Pictures,
                                          Category::Music, Category::Video};
    static const std::int64_t kbs[] = {0, 1, 4, 5, 64, 70, 150};
    ScanCriteria k;
    k.category = categories[r.Pick(6)];
    k.sameDate = r.Chance(30);
    k.leaveOutSmall = r.Chance(30);
    k.smallerThanKB = kbs[r.Pick(7)];
    return k;
}

void ExpectSameGroups(const ScanGroupList& actual, const ScanGroupList& expected, unsigned seed)
{
    ASSERT_EQ(actual.size(), expected.size()) << "seed " << seed;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        EXPECT_EQ(a.Path(), e.Path()) << "seed " << seed << " group " << i;
        EXPECT_EQ(a.FileSize(), e.FileSize());
        EXPECT_EQ(a.Modified(), e.Modified());
        ASSERT_EQ(a.Count, e.Count) << "seed " << seed << " group " << i << " " << e.Path();
        ASSERT_EQ(a.Items.size(), e.Items.size());
        for (std::size_t j = 0; j < a.Items.size(); ++j) {
            EXPECT_EQ(a.Items[j].Path(), e.Items[j].Path()) << "seed " << seed;
            EXPECT_EQ(a.Items[j].Created, e.Items[j].Created);
            EXPECT_EQ(a.Items[j].Modified, e.Items[j].Modified);
        }
    }
}

// A stopped scan keeps, in every size, the files decided so far: a prefix of that size's files
// in walk order. Its groups must be the rules applied to such prefixes, in the walk's order; with
// `duplicatesOnly`, the groups of two or more files of them.
void ExpectGroupsOfPerSizePrefixes(const ScanGroupList& groups, const testing::ReferenceScanner& reference,
                                   unsigned seed, bool duplicatesOnly = false)
{
    std::map<std::uint64_t, testing::ReferenceScanner::SizeGroups> bySize;
    std::size_t lastFirst = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& g = groups[i];
        const std::size_t first = reference.WalkIndex(g.Path());
        EXPECT_TRUE(i == 0 || first > lastFirst) << "seed " << seed << ": groups out of walk order";
        lastFirst = first;
        auto& paths = bySize[g.FileSize()].emplace_back();
        for (const auto& item : g.Items)
            paths.push_back(item.Path());
    }
    for (const auto& [size, kept] : bySize) {
        auto snapshots = reference.SnapshotsBySize().at(size);
        if (duplicatesOnly)
            for (auto& snapshot : snapshots)
                std::erase_if(snapshot, [](const auto& group) { return group.size() < 2; });
        EXPECT_NE(std::find(snapshots.begin(), snapshots.end(), kept), snapshots.end())
            << "seed " << seed << ": the groups of size " << size << " are those of no prefix of its files";
    }
}

ScanGroupList DuplicatesOf(const ScanGroupList& groups)
{
    ScanGroupList duplicates;
    for (const auto& g : groups)
        if (g.Count >= 2)
            duplicates.push_back(g);
    return duplicates;
}

// The groups and rows built while the scan handed its groups over must be those built at once
// from the groups it handed over.
void ExpectLiveRowsOf(const testing::HandedOverScan& scan, const SortOrder& order, unsigned seed)
{
    ScanGroupList groups = scan.groups;
    const ResultRowsBuild once = BuildResultRows(groups, order);
    ExpectSameGroups(scan.liveGroups, groups, seed);
    EXPECT_EQ(scan.liveCounts.groups, once.groups) << "seed " << seed;
    EXPECT_EQ(scan.liveCounts.files, once.files) << "seed " << seed;
    ASSERT_EQ(scan.liveRows.size(), once.rows.size()) << "seed " << seed;
    for (std::size_t i = 0; i < once.rows.size(); ++i) {
        const TSearchResult& a = scan.liveRows[i];
        const TSearchResult& e = once.rows[i];
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " row " << i);
        EXPECT_EQ(testing::FactsOf(a), testing::FactsOf(e));
    }
}

SortOrder RandomOrder(unsigned seed)
{
    return SortOrder{static_cast<std::uint8_t>(1 + seed % 4), (seed / 4) % 2 == 0};
}

struct Case {
    FakeFileSystem fs;
    ScanCriteria criteria;
    std::vector<std::string> roots;
};

void Build(Case& c, unsigned seed)
{
    RandomTree r(seed);
    int counter = 0;
    std::vector<std::string> files, folders{"/t"};
    c.fs.Folder("/t");
    r.Fill(c.fs, "/t", 0, counter, files, folders);
    c.criteria = RandomCriteria(r);
    if (r.Chance(20))
        c.fs.systemFolder = folders[static_cast<std::size_t>(r.Pick(static_cast<int>(folders.size())))];
    c.roots.push_back("/t");
    if (r.Chance(30))  // a nested folder ticked as well, before or after
        c.roots.insert(r.Chance(50) ? c.roots.begin() : c.roots.end(),
                       folders[static_cast<std::size_t>(r.Pick(static_cast<int>(folders.size())))]);
}

// The counters the window reads must tell the groups of two or more files in `groups`.
template <typename Outcome>
void ExpectCountersOf(const Outcome& out, const ScanGroupList& groups, unsigned seed)
{
    std::int64_t duplicateGroups = 0, files = 0;
    for (const auto& g : groups) {
        if (g.Count >= 2) {
            ++duplicateGroups;
            files += g.Count;
        }
    }
    EXPECT_EQ(out.duplicateGroups, duplicateGroups) << "seed " << seed;
    EXPECT_EQ(out.filesInDuplicateGroups, files) << "seed " << seed;
}

TEST(Differential, SameGroupsAsTheReferenceOnRandomTrees)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Case c;
        Build(c, seed);
        testing::ReferenceScanner reference(c.fs, c.criteria);
        for (const auto& root : c.roots)
            reference.ScanFolder(root);

        const auto out = testing::RunScan(c.fs, c.criteria, c.roots);
        ExpectSameGroups(out.groups, reference.Result(), seed);
        ExpectCountersOf(out, reference.Result(), seed);

        // Handed over while the scan runs, as the window takes them.
        const auto handedOver = testing::RunScanHandingOver(c.fs, c.criteria, c.roots, RandomOrder(seed));
        ExpectSameGroups(handedOver.groups, DuplicatesOf(reference.Result()), seed);
        ExpectCountersOf(handedOver, reference.Result(), seed);
        ExpectLiveRowsOf(handedOver, RandomOrder(seed), seed);
        if (HasFailure())
            return;
    }
}

TEST(Differential, AStoppedScanKeepsTheGroupsOfAPrefixOfEachSize)
{
    for (unsigned seed = 1000; seed < 1300; ++seed) {
        Case c;
        Build(c, seed);
        testing::ReferenceScanner reference(c.fs, c.criteria);
        for (const auto& root : c.roots)
            reference.ScanFolder(root);

        ScanControl control;
        control.SetState(ScanState::Running);
        std::atomic<int> reads{0};
        const int stopAt = static_cast<int>(seed % 61);
        c.fs.onRead = [&](const std::string&) {
            if (reads.fetch_add(1) == stopAt)
                control.RequestStop();
        };
        const auto out = testing::RunScan(c.fs, c.criteria, c.roots, &control);
        ExpectGroupsOfPerSizePrefixes(out.groups, reference, seed);
        // The counters show the same groups.
        ExpectCountersOf(out, out.groups, seed);

        // Handed over while the scan runs, as the window takes them.
        ScanControl handingOver;
        handingOver.SetState(ScanState::Running);
        reads = 0;
        c.fs.onRead = [&](const std::string&) {
            if (reads.fetch_add(1) == stopAt)
                handingOver.RequestStop();
        };
        const auto handedOver = testing::RunScanHandingOver(c.fs, c.criteria, c.roots, RandomOrder(seed), &handingOver);
        ExpectGroupsOfPerSizePrefixes(handedOver.groups, reference, seed, true);
        ExpectCountersOf(handedOver, handedOver.groups, seed);
        ExpectLiveRowsOf(handedOver, RandomOrder(seed), seed);
        if (HasFailure())
            return;
    }
}


// Sizes shared by many files that each start a group, sets larger than are compared side by
// side, and more contents in one set than its first files' bytes that are kept in memory: every
// stage's index and every way of proving equality, against the reference. Some files are only
// partly in memory, and some fail part way, so that keys read together come back apart.
TEST(Differential, ManyGroupsOfOneSizeAndHead)
{
    struct Shape {
        std::uint64_t size;
        int files;
        int contents;
        std::uint64_t fromEnd;  // where the files differ, counted from their end
    };
    const Shape shapes[] = {
        {3000, 120, 100, 1},       // the head is the whole file
        {20000, 120, 100, 1},      // head, then whole contents
        {20000, 100, 3, 1},        // a few contents, many files each
        {66000, 100, 90, 2000},    // the tails tell them apart
        {66000, 90, 70, 33000},    // equal tails, the middle differs
        {40000, 500, 300, 1},      // more firsts' contents than are kept in memory
    };
    int joinedLater = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.size << " bytes, " << shape.files << " files");
        FakeFileSystem fs;
        std::mt19937 rng(static_cast<unsigned>(shape.size + shape.files));
        std::string base(shape.size, '\0');
        for (auto& ch : base)
            ch = static_cast<char>(rng());
        for (int i = 0; i < shape.files; ++i) {
            std::string content = base;
            const int pick = static_cast<int>(rng() % static_cast<unsigned>(shape.contents));
            content[shape.size - shape.fromEnd] = static_cast<char>(pick);
            auto& node = fs.File("/r/" + std::string(i % 2 ? "a/" : "b/") + "f" + std::to_string(1000 + i) + ".bin",
                                 content);
            if (i % 7 == 3)
                node.cachedBytes = shape.size / 2;
            else if (i % 29 == 5)
                node.failReadAfter = static_cast<std::int64_t>(shape.size - 100);
        }
        testing::ReferenceScanner reference(fs, {});
        reference.ScanFolder("/r");
        const auto out = testing::RunScan(fs, {}, {"/r"});
        const auto seed = static_cast<unsigned>(shape.size);
        ExpectSameGroups(out.groups, reference.Result(), seed);
        ExpectCountersOf(out, reference.Result(), seed);
        // Handed over while the scan runs; slow reads let the groups grow across hand-overs.
        fs.onRead = [](const std::string&) { std::this_thread::sleep_for(std::chrono::microseconds(50)); };
        const auto handedOver = testing::RunScanHandingOver(fs, {}, {"/r"}, RandomOrder(seed));
        joinedLater += handedOver.joinedLater;
        ExpectSameGroups(handedOver.groups, DuplicatesOf(reference.Result()), seed);
        ExpectLiveRowsOf(handedOver, RandomOrder(seed), seed);
    }
}

}  // namespace
}  // namespace twinsift
