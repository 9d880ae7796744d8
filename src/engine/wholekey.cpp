/*
 * Computes 128-bit XXH3 keys, in one call or streamed through a builder owning its hash state;
 * both go through one conversion, so equal content gives equal keys.
 */
#include "wholekey.h"

#include <xxhash.h>

#include <cstring>
#include <new>

namespace twinsift::matching {
namespace {

ContentDigest KeyOf(const XXH128_hash_t& h)
{
    ContentDigest key;
    // Copied in the machine's own byte order, low half first.
    std::memcpy(key.bytes.data(), &h.low64, sizeof h.low64);
    std::memcpy(key.bytes.data() + sizeof h.low64, &h.high64, sizeof h.high64);
    return key;
}

}  // namespace

ContentDigest QuickKey(std::span<const std::byte> bytes)
{
    return KeyOf(XXH3_128bits(bytes.data(), bytes.size()));
}

void WholeKeyBuilder::Free::operator()(XXH3_state_s* state) const
{
    XXH3_freeState(state);
}

WholeKeyBuilder::WholeKeyBuilder() : m_state(XXH3_createState())
{
    if (!m_state)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state.get());
}

void WholeKeyBuilder::Add(std::span<const std::byte> bytes)
{
    XXH3_128bits_update(m_state.get(), bytes.data(), bytes.size());
    m_added += bytes.size();
}

ContentDigest WholeKeyBuilder::Key() const
{
    // Digesting leaves the state unchanged, so blocks may still be added afterwards.
    return KeyOf(XXH3_128bits_digest(m_state.get()));
}

}  // namespace twinsift::matching
