#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace twinsift::testing {

// Contents built from a few bases per size, varied where staged hashing looks: the first
// byte, a byte just past the head, the middle, the last 4 KiB, the last byte.
inline std::string RandomContent(std::mt19937& rng)
{
    const auto Pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const std::uint64_t sizes[] = {0, 1, 7, 4096, 4097, 6000, 65536, 65537, 70000, 150000};
    const std::uint64_t size = sizes[Pick(10)];
    std::string c(size, '\0');
    std::mt19937 base(static_cast<unsigned>(size));
    for (auto& ch : c)
        ch = static_cast<char>(base() % 7);
    if (size == 0)
        return c;
    switch (Pick(7)) {
    case 0: c[0] ^= 1; break;
    case 1: if (size > 4100) c[4100] ^= 1; break;
    case 2: c[size / 2] ^= 1; break;
    case 3: if (size > 5000) c[size - 3000] ^= 1; break;
    case 4: c[size - 1] ^= 1; break;
    default: break;  // the base itself: most files have a twin
    }
    return c;
}

}  // namespace twinsift::testing
