#include "fakefilesystem.h"
#include "scanhelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace twinsift {
namespace {

using testing::FakeFileSystem;

// Many large files of one size: the scan spends its time reading them.
void FillWithLargeTwins(FakeFileSystem& fs, int count)
{
    std::string content(8 << 20, 'a');
    for (int i = 0; i < count; ++i) {
        content[content.size() / 2] = static_cast<char>('a' + i % 3);
        fs.File("/big/f" + std::to_string(i) + ".bin", content);
    }
}

TEST(Stop, CutsTheReadsUnderWayShort)
{
    // 40 files of 8 MiB in three contents: whole-content proofs read hundreds of blocks. The stop
    // comes at a fixed read, early in the proofs, so the check does not depend on the machine's
    // speed.
    FakeFileSystem fs;
    FillWithLargeTwins(fs, 40);
    ScanControl control;
    control.SetState(ScanState::Running);
    std::atomic<int> reads{0};
    fs.onRead = [&](const std::string&) {
        if (reads.fetch_add(1) == 100)
            control.RequestStop();
    };
    testing::RunScan(fs, {}, {"/big"}, &control);
    EXPECT_EQ(control.State(), ScanState::Stopped);
    // Each job under way ends at its next block rather than reading its files to their end: a
    // few blocks more than the 100 reads are read, not the 140 MB of a proof run to its end
    // (bench/stoplatency.py times the stop itself).
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : fs.bytesRead)
        total += bytes;
    EXPECT_LT(total, 3u * (8u << 20));
}

// Two large files early in the walk that share their head and tail, whose whole-content proof
// cannot finish (their reads past the keys wait until the scan is stopped), then many small
// duplicate pairs. The pairs are decided, counted and kept all the same.
TEST(Stop, APendingProofHoldsBackNoOtherSizeAndAStopKeepsWhatWasDecided)
{
    FakeFileSystem fs;
    std::string big(2 << 20, 'b');
    fs.File("/r/a/big1.bin", big);
    big[1 << 20] = 'c';
    fs.File("/r/a/big2.bin", big);
    const int pairs = 50;
    for (int i = 0; i < pairs; ++i) {
        const std::string content(static_cast<std::size_t>(10 + i), 'p');
        fs.File("/r/b" + std::to_string(i) + "/one.txt", content);
        fs.File("/r/b" + std::to_string(i) + "/two.txt", content);
    }
    ScanControl control;
    control.SetState(ScanState::Running);
    std::mutex mutex;
    std::map<std::string, int> reads;
    fs.onRead = [&](const std::string& path) {
        if (path.find("/big") == std::string::npos)
            return;
        {
            std::lock_guard lock(mutex);
            if (++reads[path] <= 2)
                return;  // the head and the tail
        }
        while (!control.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    testing::ScanOutcome out;
    std::thread scan([&] { out = testing::RunScan(fs, {}, {"/r"}, &control); });
    const auto waitingSince = std::chrono::steady_clock::now();
    while (control.DuplicateGroups() < pairs && std::chrono::steady_clock::now() - waitingSince < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(control.DuplicateGroups(), pairs);
    EXPECT_EQ(control.FilesInDuplicateGroups(), 2 * pairs);

    const auto asked = std::chrono::steady_clock::now();
    control.RequestStop();
    scan.join();
    // A generous bound: this only shows that the stop does not wait for the proof.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    const auto groups = testing::PathsOf(out.groups);
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(pairs));
    EXPECT_EQ(groups[0], (std::vector<std::string>{"/r/b0/one.txt", "/r/b0/two.txt"}));
    EXPECT_EQ(out.duplicateGroups, pairs);
    // The first large file started a group of its own; the second, undecided, is in none.
    for (const auto& g : out.groups)
        for (const auto& item : g.Items)
            EXPECT_NE(item.FileName, "big2.bin");
}

// A read that never ends (a hung network mount, a failing disk) holds back no stop: its file is
// left undecided, the groups decided are kept, and the reader is left to its read.
TEST(Stop, AStopNeverWaitsForARead)
{
    FakeFileSystem fs;
    const std::string big(1 << 20, 'h');
    fs.File("/r/a/hung1.bin", big);
    fs.File("/r/a/hung2.bin", big);
    fs.File("/r/b/one.txt", "pair");
    fs.File("/r/b/two.txt", "pair");
    ScanControl control;
    control.SetState(ScanState::Running);
    std::atomic<bool> hung{false}, released{false};
    fs.onReadAt = [&](const std::string& path, std::uint64_t, std::size_t length) {
        if (path.find("/hung2") == std::string::npos || length <= 4096)
            return;  // the keys are read; the proof hangs
        hung = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    std::promise<testing::ScanOutcome> outcome;
    std::thread scan([&] { outcome.set_value(testing::RunScan(fs, {}, {"/r"}, &control)); });
    for (int i = 0; i < 60000 && (!hung || control.DuplicateGroups() < 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hung);
    control.RequestStop();
    std::future<testing::ScanOutcome> ended = outcome.get_future();
    // Far longer than a stop takes; the read is still hanging when it is over.
    const bool endedWhileHung = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    released = true;
    scan.join();
    while (fs.readsUnderWay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(endedWhileHung);
    EXPECT_EQ(testing::PathsOf(ended.get().groups), (testing::PathGroups{{"/r/b/one.txt", "/r/b/two.txt"}}));
}

TEST(Stop, AStopBeforeTheScanDoesNothing)
{
    FakeFileSystem fs;
    fs.File("/r/a.txt", "x");
    fs.File("/r/b.txt", "x");
    ScanControl control;
    control.RequestStop();
    const auto out = testing::RunScan(fs, {}, {"/r"}, &control);
    EXPECT_TRUE(out.groups.empty());
    EXPECT_TRUE(fs.openedFolders.empty());
}

}  // namespace
}  // namespace twinsift
