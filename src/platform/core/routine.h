#pragma once
// Timed routines as C++20 coroutines.
//
//   Routine AI::FindBoi() {
//       for (;;) {
//           if (Transform* t = FindClosestTarget(targetTag)) attackTarget = t;
//           co_await WaitRealSeconds(1);
//       }
//   }
//   StartRoutine(FindBoi());   // the first pass runs inside this call
//
// A routine belongs to the component that starts it and ends with it. It resumes in the
// routine phase of the frame; routines whose waits end in the same frame resume in the order
// they were started.
// The WebAssembly toolchain's library still has the coroutine types under std::experimental
// only; bh::coro names whichever is there.
#if __has_include(<coroutine>)
#include <coroutine>
namespace bh::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace bh::coro
#else
#include <experimental/coroutine>
namespace bh::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace bh::coro
#endif
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/pool.h"

namespace bh {

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Routine };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;      // game or real clock at which the wait ends
        uint64_t frame = 0;    // frame in which the wait began
        uint64_t awaited = 0;  // routine id waited for
        bool finished = false;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept {
            finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // A routine's frame is recycled like the components that start them.
        static void* operator new(size_t bytes) { return pool::Allocate(bytes); }
        static void operator delete(void* frame, size_t bytes) noexcept { pool::Free(frame, bytes); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Identifies a started routine; stays valid (and harmless) after the routine ends.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
double GameClockNow();
double RealClockNow();
uint64_t FrameNow();
bool RoutineFinished(uint64_t id);
}  // namespace detail

// Waits `seconds` of game time (stands still while the time scale is 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::GameSeconds;
        h.promise().until = detail::GameClockNow() + seconds;
        h.promise().frame = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of real time (runs on while the game is paused).
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::RealSeconds;
        h.promise().until = detail::RealClockNow() + seconds;
        h.promise().frame = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
        h.promise().frame = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

// Waits until another started routine has ended (at once if it already has).
struct WaitRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept { return detail::RoutineFinished(routine.id); }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Routine;
        h.promise().awaited = routine.id;
        h.promise().frame = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

}  // namespace bh
