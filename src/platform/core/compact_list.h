#pragma once
// A growable list of small trivially copyable items (pointers) held by one pointer: its size and
// capacity live in the block with the items. An object's list head then takes 8 bytes of the
// object's first cache line, and an empty list (no block) is known without reading anything
// else.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace cf {

template <class T, class Allocator = std::allocator<T>>
class CompactList {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    CompactList() = default;
    CompactList(const CompactList&) = delete;
    CompactList& operator=(const CompactList&) = delete;
    ~CompactList() { release(block_); }

    size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return block_ ? block_->capacity : 0; }

    T* data() { return block_ ? items(block_) : nullptr; }
    const T* data() const { return block_ ? items(block_) : nullptr; }
    T& operator[](size_t i) {
        assert(i < size());
        return items(block_)[i];
    }
    const T& operator[](size_t i) const {
        assert(i < size());
        return items(block_)[i];
    }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    std::reverse_iterator<const_iterator> rbegin() const {
        return std::reverse_iterator<const_iterator>(end());
    }
    std::reverse_iterator<const_iterator> rend() const {
        return std::reverse_iterator<const_iterator>(begin());
    }
    operator std::span<const T>() const { return {data(), size()}; }

    void reserve(size_t n) {
        if (n > capacity()) regrow(n);
    }
    // By value: the item may be one of this list's own, and the block may move.
    void push_back(T item) {
        const size_t n = size();
        // Doubling from one, as a vector grows: the same number of allocations for a list
        // built one item at a time.
        if (n == capacity()) regrow(n == 0 ? 1 : 2 * n);
        items(block_)[n] = item;
        ++block_->size;
    }
    // Removes every item equal to `item`, keeping the others' order.
    void erase(T item) {
        T* out = begin();
        for (T* in = begin(); in != end(); ++in) {
            if (!(*in == item)) *out++ = *in;
        }
        if (block_) block_->size = static_cast<uint32_t>(out - begin());
    }

private:
    struct alignas(8) Block {
        uint32_t size;
        uint32_t capacity;
    };
    using Bytes = typename std::allocator_traits<Allocator>::template rebind_alloc<std::byte>;

    static T* items(Block* b) { return reinterpret_cast<T*>(b + 1); }
    static const T* items(const Block* b) { return reinterpret_cast<const T*>(b + 1); }
    static size_t bytesFor(size_t capacity) { return sizeof(Block) + capacity * sizeof(T); }

    void regrow(size_t capacity) {
        assert(capacity <= std::numeric_limits<uint32_t>::max());
        Bytes bytes;
        auto* grown = new (bytes.allocate(bytesFor(capacity))) Block{0, 0};
        grown->capacity = static_cast<uint32_t>(capacity);
        if (block_) {
            grown->size = block_->size;
            std::memcpy(static_cast<void*>(items(grown)), items(block_), block_->size * sizeof(T));
        }
        release(block_);
        block_ = grown;
    }
    static void release(Block* b) {
        if (!b) return;
        Bytes bytes;
        bytes.deallocate(reinterpret_cast<std::byte*>(b), bytesFor(b->capacity));
    }

    Block* block_ = nullptr;
};

}  // namespace cf
