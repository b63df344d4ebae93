#pragma once
// <memory_resource> with the pmr list and unordered_map, or, for a C++ library that has only
// std::experimental's memory resources (emscripten's libc++ 14), those brought into std::pmr and
// the two pool resources the engine names stood in for by the upstream heap: the pools only
// spare a desktop frame its heap calls, and the browser's heap is the page's own.

#if __has_include(<memory_resource>)
#include <list>
#include <memory_resource>
#include <unordered_map>
#else
#include <cstddef>
#include <experimental/list>
#include <experimental/memory_resource>
#include <experimental/unordered_map>
namespace std::pmr {
using std::experimental::pmr::get_default_resource;
using std::experimental::pmr::list;
using std::experimental::pmr::memory_resource;
using std::experimental::pmr::new_delete_resource;
using std::experimental::pmr::polymorphic_allocator;
using std::experimental::pmr::unordered_map;
}  // namespace std::pmr

namespace cf {
// Hands every request to the upstream resource.
class ForwardingResource : public std::pmr::memory_resource {
public:
    explicit ForwardingResource(memory_resource* upstream = std::pmr::get_default_resource())
        : upstream_(upstream) {}
    ForwardingResource(const ForwardingResource&) = delete;
    ForwardingResource& operator=(const ForwardingResource&) = delete;

private:
    void* do_allocate(size_t bytes, size_t align) override {
        return upstream_->allocate(bytes, align);
    }
    void do_deallocate(void* p, size_t bytes, size_t align) override {
        upstream_->deallocate(p, bytes, align);
    }
    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }
    memory_resource* upstream_;
};
}  // namespace cf

namespace std::pmr {

class monotonic_buffer_resource : public cf::ForwardingResource {
public:
    explicit monotonic_buffer_resource(size_t /*initial size*/) {}
    using ForwardingResource::ForwardingResource;
};

class unsynchronized_pool_resource : public cf::ForwardingResource {
public:
    using ForwardingResource::ForwardingResource;
};
}  // namespace std::pmr
#endif
