#pragma once

#include "contentdigest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace twinsift::matching {

struct QuickHashing;

// The fast 128-bit hash of the keys that only tell candidates apart (equality is then proven on
// the whole contents): of a head or tail larger files share, and of a file's whole content.
ContentDigest QuickKey(std::span<const std::byte> bytes);

// A whole key built a block at a time, in order: any way of cutting the content into blocks gives
// QuickKey of the whole.
class WholeKeyBuilder {
public:
    WholeKeyBuilder();
    ~WholeKeyBuilder();
    WholeKeyBuilder(WholeKeyBuilder&&) noexcept;
    WholeKeyBuilder& operator=(WholeKeyBuilder&&) noexcept;
    void Add(std::span<const std::byte> bytes);
    // How many bytes were added so far.
    std::uint64_t Added() const { return m_added; }
    ContentDigest Key() const;

private:
    struct State;
    const QuickHashing* m_hashing;
    std::unique_ptr<State> m_state;
    std::uint64_t m_added = 0;
};

}  // namespace twinsift::matching
