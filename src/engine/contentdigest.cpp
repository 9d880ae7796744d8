#include "contentdigest.h"

#include <nettle/sha2.h>

namespace twinsift {

// SHA-256 as Nettle computes it, with the processor's SHA instructions where it has them: for the
// few KiB of a small file over twice the speed of BLAKE2b, with no state beyond the stack.
ContentDigest DigestOf(std::span<const std::byte> bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    ContentDigest d;
    sha256_digest(&context, d.bytes.size(), d.bytes.data());  // the first 128 bits
    return d;
}

}  // namespace twinsift
