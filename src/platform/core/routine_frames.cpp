#include "platform/core/routine_frames.h"

#include <new>

// Under AddressSanitizer every frame goes to the general allocator, so that a frame used after
// it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CF_POOL_FRAMES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CF_POOL_FRAMES 0
#endif
#endif
#ifndef CF_POOL_FRAMES
#define CF_POOL_FRAMES 1
#endif

namespace cf::routine_frames {

#if CF_POOL_FRAMES
namespace {

constexpr std::size_t kGrain = 64;         // sizes are rounded up to whole cache lines
constexpr std::size_t kClasses = 32;       // frames up to 2 KB; larger ones are rare
constexpr std::size_t kBlock = 64 * 1024;  // carved into frames as they are first needed
// The first block is large enough for the busiest stage's frames (some 4,000 routines), so that
// play never waits on the allocator for a frame; pages the game does not reach are never touched.
constexpr std::size_t kFirstBlock = 4 * 1024 * 1024;

struct FreeFrame {
    FreeFrame* next;
};

struct Lists {
    FreeFrame* free[kClasses] = {};
    std::byte* carve = nullptr;
    std::size_t left = 0;
};

// Never destroyed: a routine may be freed during static destruction, after this would be gone.
Lists& lists() {
    static Lists* l = new Lists;
    return *l;
}

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* allocate(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c >= kClasses) return ::operator new(size);
    Lists& l = lists();
    if (FreeFrame* f = l.free[c]) {
        l.free[c] = f->next;
        return f;
    }
    const std::size_t bytes = (c + 1) * kGrain;
    if (l.left < bytes) {
        // The rest of the old block is too small for this class; it stays unused.
        const std::size_t block = l.carve ? kBlock : kFirstBlock;
        l.carve = static_cast<std::byte*>(::operator new (block, std::align_val_t{kGrain}));
        l.left = block;
    }
    void* frame = l.carve;
    l.carve += bytes;
    l.left -= bytes;
    return frame;
}

void release(void* frame, std::size_t size) noexcept {
    const std::size_t c = classOf(size);
    if (c >= kClasses) {
        ::operator delete(frame, size);
        return;
    }
    Lists& l = lists();
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = l.free[c];
    l.free[c] = f;
}

#else

void* allocate(std::size_t size) { return ::operator new(size); }
void release(void* frame, std::size_t size) noexcept { ::operator delete(frame, size); }

#endif

}  // namespace cf::routine_frames
