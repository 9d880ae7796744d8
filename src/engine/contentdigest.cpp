/*
 * Computes 16-byte content digests with libsodium's generic hash. A DigestBuilder sets up its
 * state on construction, takes bytes in order through Add and gives the result once in Finish;
 * DigestOf runs these steps for a single buffer.
 */
#include "contentdigest.h"

#include <sodium.h>

#include <cstdlib>

namespace twinsift {
namespace {

static_assert(sizeof(crypto_generichash_state) <= 384, "DigestBuilder's state area is too small");

void InitSodiumOnce()
{
    // The static's initialiser runs once even when several threads build their first digest
    // together.
    static const bool ready = [] {
        if (sodium_init() < 0)
            std::abort();  // no digest can be trusted without it
        return true;
    }();
    (void)ready;
}

crypto_generichash_state* State(unsigned char* area)
{
    return reinterpret_cast<crypto_generichash_state*>(area);
}

}  // namespace

DigestBuilder::DigestBuilder()
{
    InitSodiumOnce();
    crypto_generichash_init(State(m_state), nullptr, 0, sizeof(ContentDigest::bytes));
}

void DigestBuilder::Add(std::span<const std::byte> bytes)
{
    crypto_generichash_update(State(m_state), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

ContentDigest DigestBuilder::Finish()
{
    ContentDigest d;
    // The length must equal the one given to crypto_generichash_init.
    crypto_generichash_final(State(m_state), d.bytes.data(), d.bytes.size());
    return d;
}

ContentDigest DigestOf(std::span<const std::byte> bytes)
{
    DigestBuilder b;
    b.Add(bytes);
    return b.Finish();
}

}  // namespace twinsift
