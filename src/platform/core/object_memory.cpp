#include "platform/core/object_memory.h"

#include <array>
#include <bit>
#include <memory>
#include <mutex>

namespace cf::object_memory {

namespace {

constexpr size_t kSmallestPiece = 16;
constexpr size_t kClasses = std::countr_zero(kLargestPiece / kSmallestPiece) + 1;  // 16 … 65536
constexpr size_t kBlock = size_t{1} << 20;

size_t classOf(size_t bytes) {
    if (bytes <= kSmallestPiece) return 0;
    return static_cast<size_t>(std::bit_width((bytes - 1) / kSmallestPiece));
}
constexpr size_t sizeOfClass(size_t c) { return kSmallestPiece << c; }

struct FreePiece {
    FreePiece* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreePiece*, kClasses> free{};
    std::byte* next = nullptr;  // the current block's unused part
    std::byte* end = nullptr;

    void push(size_t c, void* p) {
        auto* piece = static_cast<FreePiece*>(p);
        piece->next = free[c];
        free[c] = piece;
    }
    // The old block's rest is cut into pieces of the classes it fits, so none of it is lost.
    void newBlock(size_t bytes) {
        for (size_t c = kClasses; c-- > 0;) {
            while (static_cast<size_t>(end - next) >= sizeOfClass(c)) {
                push(c, next);
                next += sizeOfClass(c);
            }
        }
        // Four times what was asked, so that asking again soon finds the room already there.
        const size_t size = 4 * bytes > kBlock ? 4 * bytes : kBlock;
        // Held for the life of the process: pieces may be freed by objects that outlive main.
        next = static_cast<std::byte*>(::operator new(size));
        end = next + size;
    }
};

Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

}  // namespace

void* allocate(size_t bytes) {
    if (bytes > kLargestPiece) return ::operator new(bytes);
    const size_t c = classOf(bytes);
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (FreePiece* piece = p.free[c]) {
        p.free[c] = piece->next;
        return piece;
    }
    const size_t size = sizeOfClass(c);
    if (static_cast<size_t>(p.end - p.next) < size) p.newBlock(size);
    void* out = p.next;
    p.next += size;
    return out;
}

void deallocate(void* ptr, size_t bytes) noexcept {
    if (!ptr) return;
    if (bytes > kLargestPiece) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.push(classOf(bytes), ptr);
}

void reserve(size_t bytes) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (static_cast<size_t>(p.end - p.next) < bytes) p.newBlock(bytes);
}

size_t headroom() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return static_cast<size_t>(p.end - p.next);
}

}  // namespace cf::object_memory
