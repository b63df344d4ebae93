/*
 * Replaces the global operator new and delete with versions over malloc and free that add one to a
 * counter of the calling thread for each request. The throwing, nothrow, array and aligned forms
 * all go through two helpers, so the counting sits in two places. When the macro is 0 the
 * replacements are left out, the counter stays at zero and countingAllocations() returns false,
 * which tells a caller that the zero means nothing.
 */
#include "app/allocation_count.h"

#include <cstdlib>
#include <new>

// Not under AddressSanitizer (g++ says so with the macro, clang with __has_feature): its own
// allocator must see every new and delete.
#if defined(__SANITIZE_ADDRESS__)
#define CURVEFIRE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test has an #if of its own because a compiler without __has_feature could not parse the
// call on the #elif line.
#define CURVEFIRE_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef CURVEFIRE_COUNT_ALLOCATIONS
#define CURVEFIRE_COUNT_ALLOCATIONS 1
#endif

namespace {

// Per thread: the logic thread's frames are what is measured, while the music worker renders
// (and allocates) ahead of need on its own.
constinit thread_local uint64_t allocations = 0;

#if CURVEFIRE_COUNT_ALLOCATIONS
void* allocate(std::size_t size) {
    // Counted before the request is made, so one that fails counts too.
    ++allocations;
    // malloc(0) may return null, which the throwing forms would take for a failure, so an empty
    // request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    ++allocations;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
    // become 71 / 32 * 32 = 64. A size of 0 stays 0 here and is raised to one full alignment unit
    // below.
    const std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}
#endif

}  // namespace

#if CURVEFIRE_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = allocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = allocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
// free() takes back memory from malloc and aligned_alloc alike, so every form of delete can ignore
// the size and alignment it is given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace cf {

bool countingAllocations() { return CURVEFIRE_COUNT_ALLOCATIONS != 0; }
uint64_t allocationsSoFar() { return allocations; }

}  // namespace cf
