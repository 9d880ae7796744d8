#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace twinsift {

// A collision-proof fingerprint of a byte sequence: SHA-256 cut to 128 bits (2^64 work to find
// any collision). Two files are called equal only when their sizes and these digests are equal.
struct ContentDigest {
    std::array<std::uint8_t, 16> bytes{};
    auto operator<=>(const ContentDigest&) const = default;
};

struct ContentDigestHash {
    std::size_t operator()(const ContentDigest& d) const noexcept
    {
        std::size_t h;
        std::memcpy(&h, d.bytes.data(), sizeof h);  // the digest is already uniformly spread
        return h;
    }
};

ContentDigest DigestOf(std::span<const std::byte> bytes);

}  // namespace twinsift
