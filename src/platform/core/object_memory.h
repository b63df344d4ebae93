#pragma once
// Memory for what scene objects and behaviours hold (names, component lists, the vectors in
// their fields). Pools copy templates while a stage runs; taking each copy's small pieces from
// size classes carved out of large blocks, reserved when a scene loads, keeps a frame that grows
// a pool off the heap. Freed pieces go back to their class's free list for the next copy.

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace cf {

namespace object_memory {

// Pieces up to this size come from the blocks; larger ones from the heap.
inline constexpr size_t kLargestPiece = 65536;

void* allocate(size_t bytes);
void deallocate(void* p, size_t bytes) noexcept;
// Makes sure that at least `bytes` can be handed out before another block is needed.
void reserve(size_t bytes);
// Bytes that can be handed out from the current block (free lists not counted).
size_t headroom();

}  // namespace object_memory

// Stateless: every instance draws from the same blocks, so containers move and swap freely.
template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if constexpr (alignof(T) > alignof(std::max_align_t)) {
            return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
        } else {
            return static_cast<T*>(object_memory::allocate(n * sizeof(T)));
        }
    }
    void deallocate(T* p, size_t n) noexcept {
        if constexpr (alignof(T) > alignof(std::max_align_t)) {
            ::operator delete (p, std::align_val_t{alignof(T)});
        } else {
            object_memory::deallocate(p, n * sizeof(T));
        }
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const noexcept {
        return true;
    }
};

using PooledString = std::basic_string<char, std::char_traits<char>, PooledAllocator<char>>;
template <class T>
using PooledVector = std::vector<T, PooledAllocator<T>>;

// Joins a pooled name and a plain string (a pool numbering its copies) without a heap string.
inline PooledString operator+(const PooledString& a, const std::string& b) {
    PooledString out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

}  // namespace cf
