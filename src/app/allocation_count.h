#pragma once
// Counts the heap allocations of each thread through a replaced global operator new, so the
// runner can show what the engine allocates while it steps and draws. Sanitizer builds keep their
// own allocator and count nothing.

#include <cstdint>

namespace cf {

// False when this build does not count (the sanitizers replace operator new themselves).
bool countingAllocations();
// Allocations made so far by the calling thread.
uint64_t allocationsSoFar();

}  // namespace cf
