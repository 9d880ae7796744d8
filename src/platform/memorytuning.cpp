#include "memorytuning.h"

#include <malloc.h>

namespace twinsift {

void UseOneHeapForAllThreads()
{
    ::mallopt(M_ARENA_MAX, 1);
}

void KeepFreedMemoryForReuse()
{
    // Blocks up to this size come from the heap, where a freed one serves the next allocations;
    // above it each is mapped on its own and unmapped when freed.
    constexpr int kLargestReused = 256 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kLargestReused);
    ::mallopt(M_TRIM_THRESHOLD, kLargestReused);
}

void ReturnFreedMemory()
{
    ::malloc_trim(0);
}

}  // namespace twinsift
