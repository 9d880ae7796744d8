#include "fakefilesystem.h"
#include "scanhelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(Stop, TakesEffectWithinAHundredMillisecondsOfAScanThatReads)
{
    FakeFileSystem fs;
    FillWithLargeTwins(fs, 40);
    std::atomic<bool> reading{false};
    fs.onRead = [&](const std::string&) { reading = true; };

    ScanControl control;
    control.SetState(ScanState::Running);
    testing::ScanOutcome out;
    std::thread scan([&] { out = testing::RunScan(fs, {}, {"/big"}, &control); });
    while (!reading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto asked = std::chrono::steady_clock::now();
    control.RequestStop();
    scan.join();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, std::chrono::milliseconds(100));
    // The reads under way were cut short, so some files were never read through.
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : fs.bytesRead)
        total += bytes;
    EXPECT_LT(total, 40u * (8u << 20));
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
