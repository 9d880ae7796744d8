#pragma once

namespace twinsift {

// Asks the C library for one heap shared by all threads. The scan makes its allocations under
// one lock anyway, so nothing is lost in contention, and memory one thread frees serves the
// next thread's allocations instead of lingering in a heap of its own. Call it early in main.
void UseOneHeapForAllThreads();

}  // namespace twinsift
