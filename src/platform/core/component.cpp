/*
 * Forwards a component's scheduling requests to the process's engine with the component as owner,
 * while calls by name run here at once.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace bh {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Set before the engine is told, because it picks OnEnabled or OnDisabled from this flag;
    // without an object it stays false until attachment.
    activeAndEnabled_ = enabled && gameObject_ && gameObject_->ActiveInHierarchy();
    if (gameObject_) engine().OnEnabledChanged(this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return engine().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) { engine().StopRoutine(this, handle); }
void Component::StopAllRoutines() { engine().StopAllRoutines(this); }

void Component::CallLater(std::string_view method, float delay) { engine().CallLater(this, method, delay, -1); }
void Component::CallRepeating(std::string_view method, float firstDelay, float interval) {
    // A negative interval marks a single call, so -0.5 becomes 0 and still repeats.
    engine().CallLater(this, method, firstDelay, interval < 0 ? 0 : interval);
}

bool Component::CallMethod(std::string_view method, const CallArg& arg) {
    const MethodInfo* m = Type().FindMethod(method);
    // Unlike CallLater, an unknown name logs nothing here.
    if (!m) return false;
    m->invoke(this, arg);
    return true;
}

}  // namespace bh
