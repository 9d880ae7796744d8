#include "crc32.h"

#include "fakefilesystem.h"
#include "scanstate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace twinsift {
namespace {

std::uint32_t CrcOf(const std::string& text)
{
    return ~CrcUpdate(0xFFFFFFFFu, std::as_bytes(std::span(text.data(), text.size())));
}

TEST(Crc32, CheckValueAndTable)
{
    EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcOf(""), 0u);
    const CrcTable table = BuildCrcTable();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(Crc32, FileChecksumReadsTheWholeFileOrGivesNothing)
{
    testing::FakeFileSystem fs;
    fs.File("/d/digits.txt", "123456789");
    fs.File("/d/empty.txt", "");
    fs.File("/d/locked.txt", "123456789").unreadable = true;
    fs.File("/d/broken.txt", std::string(300000, 'x')).failReadAfter = 100000;
    EXPECT_EQ(FileChecksum(fs, "/d/digits.txt"), 0xCBF43926u);
    EXPECT_EQ(FileChecksum(fs, "/d/empty.txt"), 0u);
    // Neither an unreadable file nor one that fails half-way has a checksum: it would otherwise
    // compare equal to an empty file or to a file with that prefix.
    EXPECT_EQ(FileChecksum(fs, "/d/locked.txt"), std::nullopt);
    EXPECT_EQ(FileChecksum(fs, "/d/broken.txt"), std::nullopt);
    EXPECT_EQ(FileChecksum(fs, "/d/missing.txt"), std::nullopt);

    ScanControl stopped;
    stopped.RequestStop();
    EXPECT_EQ(FileChecksum(fs, "/d/digits.txt", &stopped), std::nullopt);
}

}  // namespace
}  // namespace twinsift
