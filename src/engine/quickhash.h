#pragma once

#include <cstddef>
#include <cstdint>

namespace twinsift::matching {

// The hash of the quick keys (XXH3, 128 bits) in the widest form this processor runs. It is
// built twice, for every x86-64 processor and for those with AVX2, which hash about twice as
// fast; the hash is the same either way, only how it is worked out differs. A large scan hashes
// gigabytes of heads, tails and whole contents, so the form matters.
struct QuickHashing {
    void (*hash)(const void* data, std::size_t size, std::uint64_t out[2]);
    // Streaming, in a state of kQuickStateBytes aligned to kQuickStateAlign that only these
    // functions touch.
    void (*reset)(void* state);
    void (*update)(void* state, const void* data, std::size_t size);
    void (*digest)(const void* state, std::uint64_t out[2]);
};

inline constexpr std::size_t kQuickStateBytes = 640;
inline constexpr std::size_t kQuickStateAlign = 64;

// Chosen once, by what the processor can do.
const QuickHashing& QuickHashingHere();
// Every form this build holds, the one for every processor first: for tests, which compare them.
// Only those the processor runs are given.
int QuickHashingForms(const QuickHashing* forms[2]);

}  // namespace twinsift::matching
