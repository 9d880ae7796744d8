#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace twinsift {

class FileSystem;
class ScanControl;

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), the one of zlib and PNG. It is a cheap
// fingerprint only: two files are never called equal on their CRC alone.
using CrcTable = std::array<std::uint32_t, 256>;

// Fills the table; entry i is the remainder of the byte i.
CrcTable BuildCrcTable();

// Folds bytes into a running value that starts at 0xFFFFFFFF; the checksum is its complement.
std::uint32_t CrcUpdate(std::uint32_t running, std::span<const std::byte> bytes);

// The CRC-32 of a whole file, or nothing when it cannot be opened or read through, or when
// `control` asks to stop before the end (a cut-short checksum describes no content).
std::optional<std::uint32_t> FileChecksum(FileSystem& fs, const std::string& path,
                                          const ScanControl* control = nullptr);

}  // namespace twinsift
