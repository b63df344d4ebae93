#pragma once
// Counts the heap allocations of each thread, C and C++ alike (malloc, calloc, realloc and the
// aligned forms, which operator new comes down to), so the runner can show what a frame
// allocates while it steps and draws, libraries included. Sanitizer builds keep their own
// allocator and count nothing, as do C libraries other than glibc.

#include <cstdint>

namespace cf {

// False when this build does not count (a sanitizer's allocator, or a C library other than
// glibc).
bool countingAllocations();
// Allocations made so far by the calling thread.
uint64_t allocationsSoFar();

}  // namespace cf
