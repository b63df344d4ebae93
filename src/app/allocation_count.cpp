#include "app/allocation_count.h"

#include <cerrno>
#include <cstddef>

// Counted where the heap is the C library's (glibc): the program's own malloc family comes
// before the library's for every caller, so the C allocations of FreeType, HarfBuzz, SDL and
// the C++ library (operator new is malloc underneath) are all counted, each handed on to the
// library's own entry points. Not under AddressSanitizer (g++ says so with the macro, clang with
// __has_feature): its allocator must see every call itself.
#if defined(__SANITIZE_ADDRESS__)
#define CURVEFIRE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURVEFIRE_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef CURVEFIRE_COUNT_ALLOCATIONS
#if defined(__GLIBC__)
#define CURVEFIRE_COUNT_ALLOCATIONS 1
#else
#define CURVEFIRE_COUNT_ALLOCATIONS 0
#endif
#endif

namespace {

// Per thread: the logic thread's frames are what is measured, while the music worker renders
// (and allocates) ahead of need on its own.
constinit thread_local uint64_t allocations = 0;

}  // namespace

#if CURVEFIRE_COUNT_ALLOCATIONS
extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}

// Growing in place or not, a call to the heap in a frame.
void* realloc(void* p, size_t size) {
    ++allocations;
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++allocations;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

// Not counted; given all the same, as the C library asks of a program that replaces malloc.
void free(void* p) { __libc_free(p); }

}  // extern "C"
#endif

namespace cf {

bool countingAllocations() { return CURVEFIRE_COUNT_ALLOCATIONS != 0; }
uint64_t allocationsSoFar() { return allocations; }

}  // namespace cf
