#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace bh {

// ---------------------------------------------------------------- routines

RoutineHandle Scheduler::Start(Component* owner, Routine::Handle h) {
    uint64_t id = nextRoutineId_++;
    routines_.push_back({id, h, owner});
    ResumeAt(routines_.size() - 1);
    return {id};
}

void Scheduler::ResumeAt(size_t index) {
    Routine::Handle h = routines_[index].handle;
    routines_[index].running = true;
    h.promise().wait = WaitKind::None;
    {
        Engine::RunningScope running(engine_, routines_[index].owner);
        h.resume();
    }
    // The vector may have grown while the routine ran: index again.
    RoutineEntry& e = routines_[index];
    e.running = false;
    if (e.dead || h.done()) {
        h.destroy();
        e.handle = {};
        e.dead = true;
    }
}

bool Scheduler::Ready(const Routine::promise_type& p) const {
    if (p.frame >= engine_.FrameCount()) return false;  // no wait ends in the frame it began
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        case WaitKind::GameSeconds: return engine_.Time() + kClockEpsilon >= p.until;
        case WaitKind::RealSeconds: return engine_.RealTime() + kClockEpsilon >= p.until;
        case WaitKind::Routine: return Finished(p.awaited);
    }
    return true;
}

void Scheduler::RunRoutines() {
    size_t n = routines_.size();  // routines started now already ran their first step
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].dead) continue;
        if (!Ready(routines_[i].handle.promise())) continue;
        ResumeAt(i);
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return e.dead; }),
                    routines_.end());
}

void Scheduler::Stop(Component* owner, RoutineHandle handle) {
    if (!handle) return;
    auto it = std::lower_bound(routines_.begin(), routines_.end(), handle.id,
                               [](const RoutineEntry& e, uint64_t id) { return e.id < id; });
    if (it == routines_.end() || it->id != handle.id || it->dead || it->owner != owner) return;
    it->dead = true;
    if (!it->running) {
        it->handle.destroy();
        it->handle = {};
    }
}

void Scheduler::StopRoutinesOf(Component* owner) {
    for (RoutineEntry& e : routines_) {
        if (e.owner != owner || e.dead) continue;
        e.dead = true;
        if (!e.running) {
            e.handle.destroy();
            e.handle = {};
        }
    }
}

void Scheduler::Forget(Component* owner) {
    StopRoutinesOf(owner);
    for (TimedCall& t : timedCalls_)
        if (t.owner == owner) t.dead = true;
}

bool Scheduler::Finished(uint64_t id) const {
    auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                               [](const RoutineEntry& e, uint64_t v) { return e.id < v; });
    return it == routines_.end() || it->id != id || it->dead;
}

size_t Scheduler::RunningCount() const {
    size_t n = 0;
    for (const RoutineEntry& e : routines_) n += e.dead ? 0 : 1;
    return n;
}

void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    timedCalls_.clear();
}

// ---------------------------------------------------------------- delayed calls

void Scheduler::CallLater(Component* owner, const MethodInfo* method, double delay, double interval) {
    if (delay < 0) delay = 0;
    timedCalls_.push_back({nextCallSeq_++, owner, method, engine_.Time() + delay, interval});
}

void Scheduler::RunTimedCalls() {
    size_t n = timedCalls_.size();
    double now = engine_.Time();
    for (size_t i = 0; i < n; ++i) {
        // Each turn may add calls: never hold a reference across the call.
        if (timedCalls_[i].dead || timedCalls_[i].due > now + kClockEpsilon) continue;
        Component* owner = timedCalls_[i].owner;
        const MethodInfo* m = timedCalls_[i].method;
        if (timedCalls_[i].interval < 0) timedCalls_[i].dead = true;
        else timedCalls_[i].due += std::max(timedCalls_[i].interval, 1e-6);
        Engine::RunningScope running(engine_, owner);
        m->invoke(owner, CallArg{});
    }
    timedCalls_.erase(std::remove_if(timedCalls_.begin(), timedCalls_.end(), [](const TimedCall& t) { return t.dead; }),
                      timedCalls_.end());
}

}  // namespace bh
