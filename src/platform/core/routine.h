#pragma once
// Routines: C++20 coroutines hosted by a behaviour, with waits in game seconds, in frames and
// while a condition holds.
//
// A Routine is the one owner of its coroutine (move-only). Creating one does not run it; starting
// it through a behaviour runs it at once up to its first wait. Stopping keeps it suspended where
// it stands; starting it again resumes it at once after that wait (the rest of the wait is
// dropped). Starting a routine that runs already, or has ended, does nothing. Deactivating the
// host's object stops every routine it hosts.
//
// Parameters of a routine function are kept by the coroutine frame: pass them by value.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/coroutine.h"
#include "platform/core/routine_frames.h"

namespace cf {

class Behaviour;
class Scheduler;
struct WheelEntry;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class State : uint8_t { Fresh, Running, Waiting, Stopped, Done };

    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state = State::Done;
            return {};
        }
        void return_void() {}
        void unhandled_exception();  // the scheduler rethrows it once the run is over
        static void* operator new(std::size_t size) { return routine_frames::allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            routine_frames::release(frame, size);
        }

        // What a wait must see to before placing its entry: the usual wait finds kCounted alone.
        static constexpr uint8_t kCounted = 1;        // in the scheduler's count of waiting ones
        static constexpr uint8_t kStopRequested = 2;  // stopped from inside its own run

        State state = State::Fresh;
        uint8_t waitFlags = 0;
        bool ownedByHost = false;  // started by name: the host frees it when it ends or stops
        bool orphaned = false;     // its Routine was destroyed while it ran: free after resume
        // Scheduler slot, assigned at the first wait that goes into a list or the far heap, where
        // the slot's generation (which every stop moves on) is the entry's ticket.
        uint32_t slot = UINT32_MAX;
        Behaviour* host = nullptr;
        promise_type* prevHosted = nullptr;  // intrusive list of the host's routines
        promise_type* nextHosted = nullptr;
        // While it waits in the scheduler's wheel, its entry there: stopping or freeing the
        // routine blanks it, so that a wheel entry never outlives its routine's wait.
        WheelEntry* entry = nullptr;
        const std::string* name = nullptr;  // started by name: the type's own copy of the name
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    State state() const { return handle_ ? handle_.promise().state : State::Done; }
    // Started and not ended nor stopped.
    bool running() const {
        return handle_ && (state() == State::Running || state() == State::Waiting);
    }
    bool done() const { return state() == State::Done; }

    Handle handle() const { return handle_; }
    // Hands the coroutine over (to a host that owns routines started by name).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// The waits. Each is made by a function so that awaiters are never aggregates (g++ 12 mishandles
// `co_await Aggregate{...}` with non-trivial members).
class WaitSeconds {
public:
    explicit WaitSeconds(double seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    [[gnu::always_inline]] inline void await_suspend(Routine::Handle h) const;  // in scheduler.h
    void await_resume() const noexcept {}

private:
    double seconds_;
};

class WaitFrame {
public:
    WaitFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

class WaitWhile {
public:
    explicit WaitWhile(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool await_ready() const { return !condition_(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}

private:
    std::function<bool()> condition_;
};

// Resumes at the first frame, after update, at which game time has reached now + seconds.
inline WaitSeconds waitSeconds(double seconds) { return WaitSeconds(seconds); }
// Resumes in the next frame, after update.
inline WaitFrame nextFrame() { return WaitFrame(); }
// Resumes at the first frame, after update, at which the condition is false (at once if it is).
inline WaitWhile waitWhile(std::function<bool()> condition) {
    return WaitWhile(std::move(condition));
}

}  // namespace cf

// The game-second awaiter is inlined into every routine, and so needs the scheduler whole.
#include "platform/core/scheduler.h"
