#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace twinsift {

// A collision-proof fingerprint of a byte sequence: 128-bit BLAKE2b (2^64 work to find any
// collision). Two files are called equal only when their sizes and these digests are equal.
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

// Builds a digest from bytes fed in order.
class DigestBuilder {
public:
    DigestBuilder();
    void Add(std::span<const std::byte> bytes);
    ContentDigest Finish();

private:
    alignas(64) unsigned char m_state[384];  // room for libsodium's BLAKE2b state
};

ContentDigest DigestOf(std::span<const std::byte> bytes);

}  // namespace twinsift
