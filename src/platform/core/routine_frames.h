#pragma once
// Coroutine frames come and go with every bullet handed out (each starts its motion routine), so
// they are kept in free lists by size instead of going through the general allocator each time.
// Routines run on the game thread only, and so their frames are made and freed there.

#include <cstddef>

namespace cf::routine_frames {

void* allocate(std::size_t size);
void release(void* frame, std::size_t size) noexcept;

}  // namespace cf::routine_frames
