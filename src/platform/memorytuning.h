#pragma once

namespace twinsift {

// Asks the C library for one heap shared by all threads. The scan makes its allocations under
// one lock anyway, so nothing is lost in contention, and memory one thread frees serves the
// next thread's allocations instead of lingering in a heap of its own. Call it early in main.
void UseOneHeapForAllThreads();

// Asks the C library to keep the memory the program frees, large blocks included, for its next
// allocations instead of giving it back to the system at once. Memory taken from the system
// costs a fault per page when first written (microseconds, on a virtual machine ten and more),
// which a window that builds a hundred thousand rows while a scan runs pays over and over, and
// last when Stop is pressed. ReturnFreedMemory gives it back once the moment has passed.
void KeepFreedMemoryForReuse();

// Gives the memory kept for reuse back to the system.
void ReturnFreedMemory();

}  // namespace twinsift
