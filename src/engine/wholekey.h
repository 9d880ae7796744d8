#pragma once

#include "contentdigest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct XXH3_state_s;

namespace twinsift::matching {

// A file's whole key: a fast 128-bit hash of its whole content, built a block at a time, in
// order. Any way of cutting the content into blocks gives the same key.
class WholeKeyBuilder {
public:
    WholeKeyBuilder();
    void Add(std::span<const std::byte> bytes);
    // How many bytes were added so far.
    std::uint64_t Added() const { return m_added; }
    ContentDigest Key() const;

private:
    struct Free {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, Free> m_state;
    std::uint64_t m_added = 0;
};

}  // namespace twinsift::matching
