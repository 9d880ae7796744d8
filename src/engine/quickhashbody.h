// The hash functions of one form of QuickHashing, in the namespace the including file names
// (QUICKHASH_FORM): included by quickhash.cpp for every processor and by quickhash_avx2.cpp,
// built for AVX2. The hash's own code comes inline from xxhash.h, so that it is compiled for the
// including file's processor; nothing else with code of its own may be included here, or code
// built for AVX2 could be shared with, and run by, the rest of the program (quickhash.h declares
// and names sizes only).
#include "quickhash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace twinsift::matching::QUICKHASH_FORM {

static_assert(sizeof(XXH3_state_t) <= kQuickStateBytes && alignof(XXH3_state_t) <= kQuickStateAlign,
              "QuickHashing's state is too small");

void Hash(const void* data, std::size_t size, std::uint64_t out[2])
{
    const XXH128_hash_t h = XXH3_128bits(data, size);
    out[0] = h.low64;
    out[1] = h.high64;
}

void Reset(void* state)
{
    XXH3_128bits_reset(static_cast<XXH3_state_t*>(state));
}

void Update(void* state, const void* data, std::size_t size)
{
    XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

void Digest(const void* state, std::uint64_t out[2])
{
    const XXH128_hash_t h = XXH3_128bits_digest(static_cast<const XXH3_state_t*>(state));
    out[0] = h.low64;
    out[1] = h.high64;
}

}  // namespace twinsift::matching::QUICKHASH_FORM
