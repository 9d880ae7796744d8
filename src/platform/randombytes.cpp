#include "randombytes.h"

#include <sys/random.h>

#include <cerrno>

namespace twinsift {

bool DrawRandomBytes(std::span<std::uint8_t> into)
{
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t n = ::getrandom(into.data() + got, into.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace twinsift
