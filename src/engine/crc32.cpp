/*
 * Computes CRC-32 checksums a byte at a time through a table built on first use. FileChecksum
 * reads a file in blocks and carries the running value from one CrcUpdate to the next, so block
 * boundaries do not affect the result.
 */
#include "crc32.h"

#include "filesystem.h"
#include "scanstate.h"

#include <vector>

namespace twinsift {
namespace {

const CrcTable& Table()
{
    static const CrcTable table = BuildCrcTable();
    return table;
}

}  // namespace

CrcTable BuildCrcTable()
{
    CrcTable table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        // Entry 128 shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[i] = r;
    }
    return table;
}

std::uint32_t CrcUpdate(std::uint32_t running, std::span<const std::byte> bytes)
{
    const CrcTable& table = Table();
    for (std::byte b : bytes)
        running = table[(running ^ static_cast<std::uint32_t>(b)) & 0xFFu] ^ (running >> 8);
    return running;
}

std::optional<std::uint32_t> FileChecksum(FileSystem& fs, const std::string& path, const ScanControl* control)
{
    auto reader = fs.OpenFile(path);
    if (!reader)
        return std::nullopt;
    reader->AdviseSequential();
    std::vector<std::byte> buffer(256 * 1024);
    std::uint32_t running = 0xFFFFFFFFu;
    for (;;) {
        // Asked before each read, so a stop waits for one block at most.
        if (control && control->StopRequested())
            return std::nullopt;
        const std::ptrdiff_t n = reader->Read(buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        running = CrcUpdate(running, std::span(buffer.data(), static_cast<std::size_t>(n)));
    }
    // An empty file never changes the starting value, so its checksum is 0.
    return ~running;
}

}  // namespace twinsift
