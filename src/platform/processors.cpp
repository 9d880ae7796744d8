#include "processors.h"

#include <sched.h>

#include <thread>

namespace twinsift {

unsigned ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    // A mask larger than the set above holds (a machine of over 1,024 processors): all of them.
    const unsigned online = std::thread::hardware_concurrency();
    return online > 0 ? online : 1;
}

}  // namespace twinsift
