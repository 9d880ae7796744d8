#include "wholekey.h"

#include "quickhash.h"

#include <cstring>

namespace twinsift::matching {
namespace {

ContentDigest KeyOf(const std::uint64_t h[2])
{
    ContentDigest key;
    std::memcpy(key.bytes.data(), &h[0], sizeof h[0]);
    std::memcpy(key.bytes.data() + sizeof h[0], &h[1], sizeof h[1]);
    return key;
}

}  // namespace

ContentDigest QuickKey(std::span<const std::byte> bytes)
{
    std::uint64_t h[2];
    QuickHashingHere().hash(bytes.data(), bytes.size(), h);
    return KeyOf(h);
}

struct WholeKeyBuilder::State {
    alignas(kQuickStateAlign) std::byte bytes[kQuickStateBytes];
};

WholeKeyBuilder::WholeKeyBuilder() : m_hashing(&QuickHashingHere()), m_state(std::make_unique<State>())
{
    m_hashing->reset(m_state->bytes);
}

WholeKeyBuilder::~WholeKeyBuilder() = default;
WholeKeyBuilder::WholeKeyBuilder(WholeKeyBuilder&&) noexcept = default;
WholeKeyBuilder& WholeKeyBuilder::operator=(WholeKeyBuilder&&) noexcept = default;

void WholeKeyBuilder::Add(std::span<const std::byte> bytes)
{
    m_hashing->update(m_state->bytes, bytes.data(), bytes.size());
    m_added += bytes.size();
}

ContentDigest WholeKeyBuilder::Key() const
{
    std::uint64_t h[2];
    m_hashing->digest(m_state->bytes, h);
    return KeyOf(h);
}

}  // namespace twinsift::matching
