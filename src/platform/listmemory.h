#pragma once

#include <cstddef>

namespace twinsift {

// Memory for one large list of its own, taken from the system as a mapping of its own rather
// than from the heap, so that it can grow in place: the system moves its pages to a larger
// mapping without copying them, and without the list's old and new storage ever being held
// at once. Pages cost nothing until first written. Sizes are in bytes and whole pages.

// The size of a page: every size given below is a multiple of it.
std::size_t ListMemoryPage();
// A new mapping of `bytes`, zero-filled; throws std::bad_alloc when the system refuses it.
void* MapListMemory(std::size_t bytes);
// `memory` (a mapping of `bytes`) grown to `newBytes`, perhaps at another address, its contents
// kept; throws std::bad_alloc, leaving `memory` as it was, when the system refuses it.
void* GrowListMemory(void* memory, std::size_t bytes, std::size_t newBytes);
// Gives a mapping back to the system.
void UnmapListMemory(void* memory, std::size_t bytes);

}  // namespace twinsift
