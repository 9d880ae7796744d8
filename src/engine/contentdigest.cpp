#include "contentdigest.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>

namespace twinsift {
namespace {

// SHA-256, as libcrypto computes it with the processor's SHA instructions where it has them: for
// the few KiB of a small file, over twice the speed of BLAKE2b.
const EVP_MD* Sha256()
{
    static EVP_MD* const md = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (!fetched)
            std::abort();  // no digest can be trusted without it
        return fetched;
    }();
    return md;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One context per thread, made ready again for every digest: no allocation per file.
EVP_MD_CTX* ThreadContext()
{
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context)
        std::abort();
    return context.get();
}

}  // namespace

ContentDigest DigestOf(std::span<const std::byte> bytes)
{
    EVP_MD_CTX* context = ThreadContext();
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(context, Sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context, full, &length) != 1 || length < sizeof(ContentDigest::bytes))
        std::abort();  // a wrong digest could call different files equal
    ContentDigest d;
    std::memcpy(d.bytes.data(), full, d.bytes.size());
    return d;
}

}  // namespace twinsift
