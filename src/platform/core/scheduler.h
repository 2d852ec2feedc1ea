#pragma once
// The scheduler of the engine's routines and delayed calls. Each routine and call has a
// component that owns it; the engine checks owners and keeps them in step (a destroyed owner's
// work ends with it), the scheduler keeps the work and runs what is due in the frame's Routines
// phase: routines in the order they were started, then delayed and repeating calls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/routine.h"

namespace bh {

class Component;
class Engine;
struct MethodInfo;

// Clock comparisons allow for the rounding of summed frame times, so that a wait of exactly one
// second at 60 frames a second ends on frame 60.
inline constexpr double kClockEpsilon = 1e-7;

class Scheduler {
public:
    explicit Scheduler(const Engine& engine) : engine_(engine) {}
    ~Scheduler() { Clear(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes over a started routine's frame and runs its first step inside this call.
    RoutineHandle Start(Component* owner, Routine::Handle routine);
    void Stop(Component* owner, RoutineHandle handle);
    // Ends every routine and call of the owner.
    void Forget(Component* owner);
    void StopRoutinesOf(Component* owner);
    bool Finished(uint64_t id) const;
    size_t RunningCount() const;
    // A call of `method` `delay` seconds of game time from now; then every `interval` seconds
    // when `interval` >= 0.
    void CallLater(Component* owner, const MethodInfo* method, double delay, double interval);

    // The Routines phase: routines whose waits have ended, then due calls.
    void RunRoutines();
    void RunTimedCalls();
    // Drops every routine unrun (the engine's teardown).
    void Clear();

private:
    struct RoutineEntry {
        uint64_t id;
        Routine::Handle handle;
        Component* owner;
        bool running = false;
        bool dead = false;
    };
    struct TimedCall {
        uint64_t seq;
        Component* owner;
        const MethodInfo* method;
        double due;
        double interval;  // < 0: once
        bool dead = false;
    };

    void ResumeAt(size_t index);
    bool Ready(const Routine::promise_type& p) const;

    const Engine& engine_;
    std::vector<RoutineEntry> routines_;  // by id, ascending
    uint64_t nextRoutineId_ = 1;
    std::vector<TimedCall> timedCalls_;
    uint64_t nextCallSeq_ = 1;
};

}  // namespace bh
