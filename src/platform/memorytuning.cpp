#include "memorytuning.h"

#include <malloc.h>

namespace twinsift {

void UseOneHeapForAllThreads()
{
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace twinsift
