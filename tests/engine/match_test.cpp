#include "datetime.h"
#include "fakefilesystem.h"
#include "referencescanner.h"
#include "rows.h"
#include "scanhelpers.h"
#include "scopedtimezone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

namespace twinsift {
namespace {

using testing::FakeFileSystem;
using testing::PathGroups;
using testing::PathsOf;
using testing::RunScan;

ScanCriteria WithCategory(Category c)
{
    ScanCriteria k;
    k.category = c;
    return k;
}

TEST(Match, EqualFilesFormOneGroupInFoundOrderWithExactCounters)
{
    FakeFileSystem fs;
    auto& first = fs.File("/r/a.txt", "content");
    first.modified = {1'600'000'000, 250'000'000};
    first.created = {1'500'000'000, 0};
    fs.File("/r/b.txt", "content");
    fs.File("/r/c.txt", "other!!");  // same size, other content
    fs.File("/r/d.txt", "content");
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/a.txt", "/r/b.txt", "/r/d.txt"}}));
    EXPECT_EQ(out.duplicateGroups, 1);
    EXPECT_EQ(out.filesInDuplicateGroups, 3);
    ASSERT_EQ(out.groups.size(), 2u);  // c.txt's group of one is handed over too
    const TSearchStatBye& g = out.groups[0];
    EXPECT_EQ(g.FileName(), "a.txt");
    EXPECT_EQ(g.FilePath().Text(), "/r/");
    EXPECT_EQ(g.FileSize(), 7u);
    EXPECT_EQ(g.Count, 3);
    EXPECT_EQ(g.Modified(), Instant{1'600'000'000'250});
    EXPECT_EQ(g.Items[0].Created, Instant{1'500'000'000'000});
    // The files of one folder share its text rather than each holding a copy.
    EXPECT_EQ(&g.Items[0].FilePath.Text(), &g.Items[2].FilePath.Text());
    EXPECT_EQ(out.groups[1].Count, 1);
}

TEST(Match, EmptyFilesAndNamesWithoutADot)
{
    FakeFileSystem fs;
    fs.File("/r/e1.txt", "");
    fs.File("/r/e2.txt", "");
    fs.File("/r/README", "text");  // starts nothing: no dot
    fs.File("/r/x.txt", "text");
    fs.File("/r/LICENSE", "text");  // joins x.txt's group under "All files"
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/x.txt", "/r/LICENSE"}}));
}

TEST(Match, FilterAtTheFirstGroupOfEqualContentIsFinal)
{
    {  // a.doc first: a.bak is turned away at a.doc's group and starts nothing either
        FakeFileSystem fs;
        fs.File("/r/a.doc", "same");
        fs.File("/r/a.bak", "same");
        fs.File("/r/b.doc", "same");
        const auto out = RunScan(fs, WithCategory(Category::Documents), {"/r"});
        EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/a.doc", "/r/b.doc"}}));
    }
    {  // a.bak first: it starts nothing, so a.doc starts its own group
        FakeFileSystem fs;
        fs.File("/r/a.bak", "same");
        fs.File("/r/a.doc", "same");
        const auto out = RunScan(fs, WithCategory(Category::Documents), {"/r"});
        EXPECT_TRUE(PathsOf(out.groups).empty());
        ASSERT_EQ(out.groups.size(), 1u);
        EXPECT_EQ(out.groups[0].FileName(), "a.doc");
    }
}

// With "Same date" the groups are the classes of content and last-write instant, whatever order
// the files come in: a file that meets a group of its content but another instant goes on and
// starts its own.
TEST(Match, SameDateGroupsContentAndInstantTogether)
{
    FakeFileSystem fs;
    fs.File("/r/x.txt", "same").modified = {1000, 0};
    fs.File("/r/y.txt", "same").modified = {2000, 0};
    fs.File("/r/z.txt", "same").modified = {2000, 0};
    fs.File("/r/w.txt", "same").modified = {1000, 400'000};  // same millisecond as x.txt
    fs.File("/r/nodot", "same").modified = {3000, 0};         // would be alone, and may start nothing
    fs.File("/r/v.txt", "same").modified = {3000, 0};
    ScanCriteria sameDate;
    sameDate.sameDate = true;
    EXPECT_EQ(PathsOf(RunScan(fs, sameDate, {"/r"}).groups),
              (PathGroups{{"/r/x.txt", "/r/w.txt"}, {"/r/y.txt", "/r/z.txt"}}));
    EXPECT_EQ(PathsOf(RunScan(fs, {}, {"/r"}).groups),
              (PathGroups{{"/r/x.txt", "/r/y.txt", "/r/z.txt", "/r/w.txt", "/r/nodot", "/r/v.txt"}}));
}

// The night the clocks go back, 02:30 comes twice: x was written at the first, y and z at the
// second. y and z are copies by every criterion, whichever of the three the walk meets first.
TEST(Match, SameDateGroupsDoNotDependOnTheWalksOrder)
{
    testing::ScopedTimeZone berlin("Europe/Berlin");
    std::vector<std::string> order = {"x", "y", "z"};
    do {
        FakeFileSystem fs;
        for (const std::string& name : order)
            fs.File("/r/" + name + ".txt", std::string(5000, 'c')).modified = {
                name == "x" ? testing::kBerlinFirst0230 : testing::kBerlinSecond0230, 0};
        ScanCriteria sameDate;
        sameDate.sameDate = true;
        const PathGroups groups = PathsOf(RunScan(fs, sameDate, {"/r"}).groups);
        ASSERT_EQ(groups.size(), 1u) << order[0] << order[1] << order[2];
        std::vector<std::string> members = groups[0];
        std::sort(members.begin(), members.end());
        EXPECT_EQ(members, (std::vector<std::string>{"/r/y.txt", "/r/z.txt"}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Match, TimesAreInstantsNotLocalClockReadings)
{
    // Berlin's clocks read 02:30 twice on that night: the files were written an hour apart.
    testing::ScopedTimeZone berlin("Europe/Berlin");
    FakeFileSystem fs;
    fs.File("/r/later.txt", "same").modified = {testing::kBerlinSecond0230, 0};
    fs.File("/r/earlier.txt", "same").modified = {testing::kBerlinFirst0230, 0};
    ScanCriteria sameDate;
    sameDate.sameDate = true;
    EXPECT_TRUE(PathsOf(RunScan(fs, sameDate, {"/r"}).groups).empty());

    ScanGroupList groups = RunScan(fs, {}, {"/r"}).groups;
    const auto rows = BuildResultRows(groups, SortOrder{static_cast<std::uint8_t>(SortKey::Modified), false}).rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Path(), "/r/earlier.txt");
    EXPECT_EQ(rows[2].Path(), "/r/later.txt");
}

// A file written to while it is read equals nothing, even when the bytes read happen to match.
// b differs from c at every instant, but the difference moves from a late offset to an early one
// between the proof's block reads, so the blocks read look like c. c's true copy a is found.
TEST(Match, AFileWrittenToWhileItIsReadEqualsNothing)
{
    const std::size_t size = 1 << 20, early = 200'000, late = 600'000;
    const std::string c(size, 'c');
    std::string bEarly = c, bLate = c;
    bEarly[early] = 'B';
    bLate[late] = 'B';
    for (const bool handingOver : {false, true}) {
        SCOPED_TRACE(handingOver ? "handed over while scanning" : "built at the end");
        FakeFileSystem fs;
        fs.File("/r/c.dat", c);
        fs.File("/r/b.dat", bLate);
        fs.File("/r/a.dat", c);
        std::atomic<bool> earlyRead{false}, moved{false};
        fs.onReadAt = [&](const std::string& path, std::uint64_t offset, std::size_t length) {
            if (path != "/r/b.dat" || moved)
                return;
            if (offset <= early && early < offset + length)
                earlyRead = true;  // read while the difference is still late
            else if (earlyRead && offset > early && !moved.exchange(true))
                fs.Rewrite("/r/b.dat", bEarly);
        };
        const PathGroups groups = handingOver ? PathsOf(testing::RunScanHandingOver(fs, {}, {"/r"}, SortOrder{}).groups)
                                              : PathsOf(RunScan(fs, {}, {"/r"}).groups);
        EXPECT_TRUE(moved);
        EXPECT_EQ(groups, (PathGroups{{"/r/c.dat", "/r/a.dat"}}));
    }
}

// A file whose change time moves while its key is read (a writer put back the same bytes) is no
// longer the file listed: it equals nothing.
TEST(Match, AFileWhoseChangeTimeMovesDuringAKeyReadEqualsNothing)
{
    FakeFileSystem fs;
    fs.File("/r/y.txt", "same words");
    fs.File("/r/x.txt", "same words");
    fs.File("/r/z.txt", "same words");
    std::atomic<bool> touched{false};
    fs.onRead = [&](const std::string& path) {
        if (path == "/r/x.txt" && !touched.exchange(true))
            fs.Rewrite(path, "same words", true);
    };
    EXPECT_EQ(PathsOf(RunScan(fs, {}, {"/r"}).groups), (PathGroups{{"/r/y.txt", "/r/z.txt"}}));
    EXPECT_TRUE(touched);
}

// A group's first file changes while a later file is proven against it: the group goes on with
// its next file, which the later file is then proven against. Two groups share the keys, so each
// file is proven on its own.
TEST(Match, AGroupWhoseFirstChangedGoesOnWithItsNextFile)
{
    const std::size_t size = 1 << 20;
    const std::string same(size, 'x');
    std::string other = same;
    other[size / 2] = 'o';
    for (const bool handingOver : {false, true}) {
        SCOPED_TRACE(handingOver ? "handed over while scanning" : "built at the end");
        FakeFileSystem fs;
        fs.File("/r/first.dat", same);
        fs.File("/r/other.dat", other);
        fs.File("/r/m.dat", same);
        fs.File("/r/n.dat", same);
        std::atomic<bool> otherProven{false}, rewritten{false};
        std::atomic<bool> taken{!handingOver};  // the window has {first, m}
        const auto waitFor = [](const std::atomic<bool>& flag) {
            for (int i = 0; i < 500 && !flag; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        fs.onReadAt = [&](const std::string& path, std::uint64_t offset, std::size_t length) {
            const bool keyRead = length <= 4096;
            if (path == "/r/other.dat" && !keyRead)
                otherProven = true;
            // m and n get their keys once other is being proven against first, so neither is
            // taken along in that proof: each is proven on its own.
            if ((path == "/r/m.dat" || path == "/r/n.dat") && keyRead)
                waitFor(otherProven);
            // n's proof starts: m joined first's group by now.
            if (path == "/r/n.dat" && offset == 0 && !keyRead && !rewritten) {
                waitFor(taken);
                fs.Rewrite("/r/first.dat", std::string(size, 'y'));
                rewritten = true;
            }
        };
        if (handingOver) {
            const testing::HandedOverScan out =
                testing::RunScanHandingOver(fs, {}, {"/r"}, SortOrder{}, nullptr, [&](const testing::HandedOverScan& s) {
                    if (PathsOf(s.groups) == PathGroups{{"/r/first.dat", "/r/m.dat"}})
                        taken = true;
                });
            EXPECT_TRUE(taken);
            EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/m.dat", "/r/n.dat"}}));
            EXPECT_EQ(PathsOf(out.liveGroups), (PathGroups{{"/r/m.dat", "/r/n.dat"}}));
            ASSERT_EQ(out.liveRows.size(), 3u);
            EXPECT_EQ(out.liveRows[0].Path(), "/r/m.dat");
            EXPECT_EQ(out.liveCounts.groups, 1);
            EXPECT_EQ(out.liveCounts.files, 2);
            EXPECT_EQ(out.duplicateGroups, 1);
            EXPECT_EQ(out.filesInDuplicateGroups, 2);
        } else {
            const auto out = RunScan(fs, {}, {"/r"});
            EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/m.dat", "/r/n.dat"}}));
            EXPECT_EQ(out.duplicateGroups, 1);
            EXPECT_EQ(out.filesInDuplicateGroups, 2);
        }
        EXPECT_TRUE(rewritten);
    }
}

TEST(Match, SizeThresholdInKilobytes)
{
    const struct {
        std::uint64_t size;
        std::int64_t kb;
        bool grouped;
    } cases[] = {{10239, 10, false}, {10240, 10, true}, {5, 0, true}, {5, -3, true}, {1, 1, false},
                 {4096, INT64_MAX, false}};
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.File("/r/a.bin", std::string(c.size, 'q'));
        fs.File("/r/b.bin", std::string(c.size, 'q'));
        ScanCriteria k;
        k.leaveOutSmall = true;
        k.smallerThanKB = c.kb;
        EXPECT_EQ(PathsOf(RunScan(fs, k, {"/r"}).groups).size(), c.grouped ? 1u : 0u) << c.size << " " << c.kb;
    }
}

TEST(Match, JoinsTheGroupOfEqualContentAmongSeveralOfTheSameSize)
{
    FakeFileSystem fs;
    fs.File("/r/1.txt", "aaaa");
    fs.File("/r/2.txt", "bbbb");
    fs.File("/r/3.txt", "cccc");
    fs.File("/r/4.txt", "bbbb");
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/2.txt", "/r/4.txt"}}));
    for (const auto& [path, opens] : fs.fileOpens)
        EXPECT_LE(opens, 1) << path << " read more than once";
}

TEST(Match, UnreadableOrBrokenFilesEqualNothing)
{
    FakeFileSystem fs;
    fs.File("/r/ok.txt", std::string(200000, 'z'));
    fs.File("/r/locked.txt", std::string(200000, 'z')).unreadable = true;
    fs.File("/r/broken.txt", std::string(200000, 'z')).failReadAfter = 150000;
    fs.File("/r/l1.txt", "ab").unreadable = true;  // two unreadable files of one size
    fs.File("/r/l2.txt", "ab").unreadable = true;
    auto& shrunk = fs.File("/r/shrunk.txt", std::string(199999, 'z'));
    shrunk.size = 200000;  // listed larger than it reads now
    fs.File("/r/small.txt", "abcd");
    fs.File("/r/grown.txt", "abcdX").size = 4;  // grew since listed: its first 4 bytes equal small.txt
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_TRUE(PathsOf(out.groups).empty());
    EXPECT_EQ(out.duplicateGroups, 0);
}

TEST(Match, AHardLinkIsNeverGroupedWithItself)
{
    FakeFileSystem fs;
    fs.File("/r/a.txt", "data");
    fs.HardLink("/r/sub/link.txt", "/r/a.txt");
    fs.File("/r/sub/copy.txt", "data");
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/a.txt", "/r/sub/copy.txt"}}));
}

TEST(Match, SizesAreFull64BitValues)
{
    FakeFileSystem fs;
    fs.File("/r/small.bin", "0123456789");
    fs.File("/r/huge.bin", "").size = (std::uint64_t{4} << 30) + 10;   // 4 GiB + 10
    fs.File("/r/three.bin", "").size = std::uint64_t{3} << 30;          // reads as negative in 32 bits
    ScanCriteria k;
    k.leaveOutSmall = true;
    k.smallerThanKB = 1;
    const auto out = RunScan(fs, k, {"/r"});
    // Different sizes are never candidates, so nothing is opened; the large files start groups.
    EXPECT_EQ(fs.TotalFileOpens(), 0);
    ASSERT_EQ(out.groups.size(), 2u);
    EXPECT_EQ(out.groups[0].FileSize(), (std::uint64_t{4} << 30) + 10);
    EXPECT_EQ(out.groups[1].FileSize(), std::uint64_t{3} << 30);
}

// Proofs run as files come, so a group's first is read again for each file compared with it
// (from the page cache, usually: hashing it instead would cost more); nothing else is read twice.
TEST(Match, FilesOfAUniqueSizeAreNeverOpenedAndOnlyAGroupsFirstIsReadAgain)
{
    FakeFileSystem fs;
    std::string big(300000, 'k');
    fs.File("/r/unique.txt", "only one of this size");
    fs.File("/r/a.dat", big);
    big[0] = 'j';
    fs.File("/r/b.dat", big);
    big[0] = 'k';
    fs.File("/r/c.dat", big);
    fs.File("/r/d.dat", big);
    const auto out = RunScan(fs, {}, {"/r"});
    EXPECT_EQ(PathsOf(out.groups), (PathGroups{{"/r/a.dat", "/r/c.dat", "/r/d.dat"}}));
    EXPECT_EQ(fs.fileOpens.count("/r/unique.txt"), 0u);
    for (const auto& [path, bytes] : fs.bytesRead) {
        const std::uint64_t fullReads = path == "/r/a.dat" ? 2 : 1;  // for c.dat, then for d.dat
        EXPECT_LE(bytes, fullReads * 300000u + 2 * 65536u) << path << " read in full too often";
    }
    EXPECT_LE(fs.bytesRead["/r/b.dat"], 2 * 65536u) << "b.dat differs in its head: it needs no proof";
}

}  // namespace
}  // namespace twinsift

namespace twinsift {
namespace {

TEST(Match, ManyFilesOfOneSizeAndKeyAreToldApartByTheirWholeContent)
{
    // More files than are compared side by side, with twins that differ only in the middle.
    for (const int count : {4, 70}) {
        testing::FakeFileSystem fs;
        std::string content(100000, 'm');
        for (int i = 0; i < count; ++i) {
            content[50000] = static_cast<char>('a' + i % 2);
            fs.File("/r/f" + std::to_string(1000 + i) + ".bin", content);
        }
        const auto groups = testing::PathsOf(testing::RunScan(fs, {}, {"/r"}).groups);
        ASSERT_EQ(groups.size(), 2u) << count;
        EXPECT_EQ(groups[0].size(), static_cast<std::size_t>((count + 1) / 2));
        EXPECT_EQ(groups[0][1], "/r/f1002.bin");
        EXPECT_EQ(groups[1][0], "/r/f1001.bin");
        // Each later file is compared with both firsts, which share its head and tail: in its own
        // proof, and before that at most once alongside an earlier file's proof against the first
        // group. A first is read once for each proof it takes part in.
        for (const auto& [path, bytes] : fs.bytesRead) {
            const bool first = path == "/r/f1000.bin" || path == "/r/f1001.bin";
            EXPECT_LE(bytes, (first ? count - 1 : 2) * 100000u + 8192u) << path << " read in full too often";
        }
    }
}

// Twins far apart among many files of one size and head, as a folder listed in hash order gives
// them: every file's whole content is read for its key long before its turn, and the twin read
// later is compared with the earlier one right then, so at its turn it needs no proof that reads
// both again. Some pairs differ in their last-write instant only, which "Same date" keeps apart,
// and one file of a pair's content is written to (with the same bytes) once listed, as its
// content is first read whole: it equals nothing.
TEST(Match, TwinsFarApartAmongManyOfOneSizeAndHeadAreComparedAsTheLaterIsRead)
{
    constexpr std::size_t kSize = 5000;  // the head is its first 4 KiB: only the rest tells them apart
    constexpr int kPairs = 300;
    constexpr int kAlone = 12;
    std::mt19937 rng(11);
    std::string base(kSize, '\0');
    for (auto& ch : base)
        ch = static_cast<char>(rng());
    const auto contentOf = [&](int pair) {
        std::string c = base;
        std::memcpy(&c[4500], &pair, sizeof pair);
        return c;
    };
    // The pairs in a random order, their second files as many places on, give or take a few.
    std::vector<int> firsts(kPairs);
    std::iota(firsts.begin(), firsts.end(), 0);
    std::shuffle(firsts.begin(), firsts.end(), rng);
    std::vector<int> seconds = firsts;
    for (auto from = seconds.begin(); from != seconds.end(); from += 10)
        std::shuffle(from, from + 10, rng);
    const int changedPair = seconds[kPairs / 2];
    const auto otherDate = [](int pair) { return pair % 10 == 3 || pair % 10 == 7; };
    const auto triple = [](int pair) { return pair % 10 == 7; };  // a third file, of the first's date

    struct Listed {
        int pair;
        std::int64_t seconds;
        bool changed;
    };
    // The few files that come first are each proven against all the groups before them, in
    // proofs of their own: they have no twins.
    std::vector<Listed> listing;
    for (int alone = kPairs; alone < kPairs + kAlone; ++alone)
        listing.push_back({alone, 1000, false});
    for (const int pair : firsts)
        listing.push_back({pair, 1000, false});
    for (const int pair : seconds) {
        if (pair == changedPair)
            listing.push_back({pair, 1000, true});
        listing.push_back({pair, otherDate(pair) ? 2000 : 1000, false});
    }
    for (const int pair : firsts)
        if (triple(pair))
            listing.push_back({pair, 1000, false});
    const auto pathOf = [](std::size_t i) { return "/r/f" + std::to_string(1000 + i) + ".bin"; };
    // The reference sees the changed file as one that cannot be read.
    const auto build = [&](FakeFileSystem& fs, bool forReference) {
        for (std::size_t i = 0; i < listing.size(); ++i) {
            auto& node = fs.File(pathOf(i), contentOf(listing[i].pair));
            node.modified = {listing[i].seconds, 0};
            node.unreadable = forReference && listing[i].changed;
        }
    };
    const std::string changedPath =
        pathOf(static_cast<std::size_t>(std::find_if(listing.begin(), listing.end(), [](const Listed& l) {
                                            return l.changed;
                                        }) - listing.begin()));

    for (const bool sameDate : {false, true}) {
        SCOPED_TRACE(sameDate ? "same date" : "any date");
        ScanCriteria criteria;
        criteria.sameDate = sameDate;
        FakeFileSystem referenceFs;
        build(referenceFs, true);
        testing::ReferenceScanner reference(referenceFs, criteria);
        reference.ScanFolder("/r");

        FakeFileSystem fs;
        build(fs, false);
        // The decisions wait for the first pair's first file while every other file that can be
        // read whole is: no group of a pair is known when its twins are read.
        std::mutex readsLock;
        std::map<std::string, int> wholeReads;
        int wholeReadsAll = 0;
        const auto readsSoFar = [&] {
            std::lock_guard lock(readsLock);
            return wholeReadsAll;
        };
        std::atomic<bool> rewritten{false}, held{false};
        fs.onReadAt = [&](const std::string& path, std::uint64_t, std::size_t length) {
            if (length < kSize)
                return;
            {
                std::lock_guard lock(readsLock);
                ++wholeReads[path];
                ++wholeReadsAll;
            }
            if (path == changedPath && !rewritten.exchange(true))
                fs.Rewrite(path, contentOf(changedPair), true);
            if (path == pathOf(kAlone) && !held.exchange(true)) {
                for (int seen = -1, i = 0; seen != readsSoFar() && i < 100; ++i) {
                    seen = readsSoFar();
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                }
            }
        };
        const auto out = RunScan(fs, criteria, {"/r"});
        EXPECT_TRUE(rewritten);
        EXPECT_EQ(PathsOf(out.groups), PathsOf(reference.Result()));

        // Each file of a pair is read whole for its key, and one of the two once more to compare
        // them: 1.5 readings a file. Proving the pair at the later one's turn reads both again (2).
        // The first files' proofs take a few dozen of the others along.
        std::map<int, std::vector<std::string>> filesOf;
        for (std::size_t i = 0; i < listing.size(); ++i)
            filesOf[listing[i].pair].push_back(pathOf(i));
        int pairFiles = 0, readings = 0;
        for (const auto& [pair, paths] : filesOf) {
            if (paths.size() != 2 || (sameDate && otherDate(pair)))
                continue;
            pairFiles += 2;
            readings += wholeReads[paths[0]] + wholeReads[paths[1]];
        }
        EXPECT_LE(readings, pairFiles * 7 / 4) << "whole readings of " << pairFiles << " files of pairs";
    }
}

}  // namespace
}  // namespace twinsift
