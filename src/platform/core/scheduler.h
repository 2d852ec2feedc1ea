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
    // A suspended routine's wait, copied out of its frame when it suspends, so that a phase
    // reads only the waits that may have ended, not every routine's frame.
    struct Waiting {
        uint64_t id;
        uint64_t frame;  // frame in which the wait began (none ends in that frame)
        double until;    // clock time for timed waits
        uint64_t awaited;
        bool operator>(const Waiting& o) const { return until != o.until ? until > o.until : id > o.id; }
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
    // Files a routine that has just suspended under the wait it is in.
    void File(uint64_t id, const Routine::promise_type& p);
    // The entry of a live routine, or null.
    RoutineEntry* Live(uint64_t id);
    void MarkDead(RoutineEntry& e);
    void DropStaleWaits();

    const Engine& engine_;
    std::vector<RoutineEntry> routines_;  // by id, ascending; dead ones are closed up in batches
    size_t deadRoutines_ = 0;
    uint64_t nextRoutineId_ = 1;
    // Every suspended routine waits in one of these. Timed waits are kept in heaps, soonest
    // first; waits for the next frame and for other routines are looked at every phase.
    std::vector<Waiting> gameWaits_, realWaits_;
    std::vector<Waiting> frameWaits_;
    std::vector<Waiting> routineWaits_;
    size_t staleWaits_ = 0;  // routines stopped while waiting (at most this many waits are stale)
    struct Candidate {
        uint64_t id;
        uint64_t awaited;  // 0: the wait has ended; else ends when that routine has
        uint64_t frame;
        bool operator<(const Candidate& o) const { return id < o.id; }
    };
    std::vector<Candidate> candidates_;  // reused every phase
    std::vector<Waiting> deferred_;      // reused every phase
    std::vector<TimedCall> timedCalls_;
    uint64_t nextCallSeq_ = 1;
};

}  // namespace bh
