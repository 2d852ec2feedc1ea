#include "platform/core/scheduler.h"

#include <algorithm>
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace bh {

// ---------------------------------------------------------------- routines

namespace {
// Makes room in the wait lists for every routine the list of routines can hold, so that no
// phase grows them once that list has grown.
template <class T>
void Room(std::vector<T>& list, size_t routines) {
    if (list.capacity() < routines) list.reserve(2 * routines);
}
}  // namespace

RoutineHandle Scheduler::Start(Component* owner, Routine::Handle h) {
    uint64_t id = nextRoutineId_++;
    const size_t capacity = routines_.capacity();
    routines_.push_back({id, h, owner});
    if (routines_.capacity() != capacity) {
        const size_t room = routines_.capacity() + 64;
        Room(gameWaits_, room);
        Room(realWaits_, room);
        Room(frameWaits_, room);
        Room(routineWaits_, room);
        Room(candidates_, room);
        Room(deferred_, room);
    }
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
        if (!e.dead) {
            e.dead = true;
            ++deadRoutines_;
        }
        return;
    }
    File(e.id, h.promise());
}

void Scheduler::File(uint64_t id, const Routine::promise_type& p) {
    const Waiting w{id, p.frame, p.until, p.awaited};
    switch (p.wait) {
        case WaitKind::GameSeconds:
            gameWaits_.push_back(w);
            std::push_heap(gameWaits_.begin(), gameWaits_.end(), std::greater<>{});
            return;
        case WaitKind::RealSeconds:
            realWaits_.push_back(w);
            std::push_heap(realWaits_.begin(), realWaits_.end(), std::greater<>{});
            return;
        case WaitKind::Routine: routineWaits_.push_back(w); return;
        case WaitKind::None:
        case WaitKind::NextFrame: frameWaits_.push_back(w); return;
    }
}

Scheduler::RoutineEntry* Scheduler::Live(uint64_t id) {
    auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                               [](const RoutineEntry& e, uint64_t v) { return e.id < v; });
    return it == routines_.end() || it->id != id || it->dead ? nullptr : &*it;
}

void Scheduler::MarkDead(RoutineEntry& e) {
    e.dead = true;
    ++deadRoutines_;
    if (!e.running) {
        e.handle.destroy();
        e.handle = {};
        ++staleWaits_;  // its wait stays filed until it comes up
    }
}

void Scheduler::RunRoutines() {
    // Routines resume in the order they were started, each once at most, and only those
    // there were when the phase began: the others have run their first step already. A wait
    // that began in this frame never ends in it. Clocks stand still within the phase, so the
    // timed waits that have ended are known at the start; a wait for another routine is
    // decided at its turn, as that routine may end earlier in the same phase.
    const uint64_t frame = engine_.FrameCount();
    candidates_.clear();
    deferred_.clear();
    auto takeDue = [&](std::vector<Waiting>& heap, double now) {
        while (!heap.empty() && now + kClockEpsilon >= heap.front().until) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
            const Waiting w = heap.back();
            heap.pop_back();
            if (w.frame >= frame) deferred_.push_back(w);
            else candidates_.push_back({w.id, 0, w.frame});
        }
        for (const Waiting& w : deferred_) {
            heap.push_back(w);
            std::push_heap(heap.begin(), heap.end(), std::greater<>{});
        }
        deferred_.clear();
    };
    takeDue(gameWaits_, engine_.Time());
    takeDue(realWaits_, engine_.RealTime());
    size_t keptFrameWaits = 0;
    for (const Waiting& w : frameWaits_) {
        if (w.frame >= frame) frameWaits_[keptFrameWaits++] = w;
        else candidates_.push_back({w.id, 0, w.frame});
    }
    frameWaits_.resize(keptFrameWaits);
    for (const Waiting& w : routineWaits_) candidates_.push_back({w.id, w.awaited, w.frame});
    routineWaits_.clear();
    std::sort(candidates_.begin(), candidates_.end());

    // By place, and by value: a routine that starts another may grow the list.
    for (size_t k = 0; k < candidates_.size(); ++k) {
        const Candidate c = candidates_[k];
        RoutineEntry* e = Live(c.id);
        if (!e) {
            if (staleWaits_ > 0) --staleWaits_;
            continue;
        }
        if (c.awaited != 0 && (c.frame >= frame || !Finished(c.awaited))) {
            routineWaits_.push_back({c.id, c.frame, 0, c.awaited});
            continue;
        }
        ResumeAt(static_cast<size_t>(e - routines_.data()));
    }
    // Dead entries are closed up once they are a quarter of the list.
    if (deadRoutines_ > 0 && 4 * deadRoutines_ >= routines_.size()) {
        routines_.erase(
            std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return e.dead; }),
            routines_.end());
        deadRoutines_ = 0;
    }
    if (staleWaits_ > 64 && 2 * staleWaits_ > gameWaits_.size() + realWaits_.size()) DropStaleWaits();
}

void Scheduler::DropStaleWaits() {
    // Waits of stopped routines would otherwise wait for their time to come, however far.
    auto drop = [this](std::vector<Waiting>& heap) {
        heap.erase(std::remove_if(heap.begin(), heap.end(), [this](const Waiting& w) { return !Live(w.id); }),
                   heap.end());
        std::make_heap(heap.begin(), heap.end(), std::greater<>{});
    };
    drop(gameWaits_);
    drop(realWaits_);
    staleWaits_ = 0;
}

void Scheduler::Stop(Component* owner, RoutineHandle handle) {
    if (!handle) return;
    RoutineEntry* e = Live(handle.id);
    if (!e || e->owner != owner) return;
    MarkDead(*e);
}

void Scheduler::StopRoutinesOf(Component* owner) {
    for (RoutineEntry& e : routines_)
        if (e.owner == owner && !e.dead) MarkDead(e);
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

size_t Scheduler::RunningCount() const { return routines_.size() - deadRoutines_; }

void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    deadRoutines_ = 0;
    gameWaits_.clear();
    realWaits_.clear();
    frameWaits_.clear();
    routineWaits_.clear();
    staleWaits_ = 0;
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
