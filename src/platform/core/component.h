#pragma once
// Components: units of behaviour or data on a scene object, called by the engine at fixed points
// of the frame (see frame.h for the order).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace bh {

class Collider;
class Engine;
class GameObject;
class Transform;
struct Contact;

class Component : public Object {
public:
    ~Component() override;
    virtual const TypeInfo& Type() const = 0;

    GameObject* gameObject() const { return gameObject_; }
    // Kept on the component, so that a per-frame step reaching its placement does not read
    // its object first.
    Transform* transform() const { return transform_; }
    // The engine of the process (there is one at a time).
    Engine& engine() const;

    // A disabled component gets no per-frame step and no GUI pass; its routines and delayed
    // calls go on. Setting the same value twice does nothing.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy (kept up to date by the engine
    // whenever either changes, so that the frame's passes read it without the object).
    bool IsActiveAndEnabled() const { return activeAndEnabled_; }
    bool Started() const { return started_; }
    bool Created() const { return created_; }

    // Timed routines. The first step runs inside this call; the routine then belongs to this
    // component and ends with it. Stopping an empty or finished handle does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Calls the registered operation `method` of this component once, `delay` seconds of game
    // time from now (a delay of 0 fires at the next dispatch point, never inside this call).
    void CallLater(std::string_view method, float delay);
    // Calls it after `firstDelay`, then every `interval` seconds of game time.
    void CallRepeating(std::string_view method, float firstDelay, float interval);
    // Calls a registered operation by name now. False when the type has no such operation.
    bool CallMethod(std::string_view method, const CallArg& arg = {});

    // --- hooks, overridden by components ---
    // Creation step: once, when the component exists on an object active in the hierarchy
    // (waits for the object's first activation otherwise).
    virtual void OnCreate() {}
    // Start step: once, before the component's first per-frame step.
    virtual void OnStart() {}
    // Per-frame step, while enabled and active in the hierarchy.
    virtual void OnFrame() {}
    // GUI pass: several per frame (layout, one per input event, drawing).
    virtual void OnGui() {}
    // The component became active-and-enabled / stopped being so.
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    // Physics callbacks, between physics steps.
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerLeave(Collider* /*other*/) {}
    virtual void OnContact(const Contact& /*contact*/) {}
    // Called once just before the component is destroyed.
    virtual void OnDestroyed() {}

    // GUI depth: a lower depth is drawn over a higher one and sees input first.
    int guiDepth = 0;

private:
    friend class Engine;
    friend class GameObject;
    uint32_t guiIndex_ = ~uint32_t{0};  // position in the list of GUI passes, if its type has one
    // What the frame's passes read of every component sits together at its start.
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // its object's
    static constexpr uint32_t kNoIndex = ~uint32_t{0};
    uint32_t listIndex_ = 0;          // position in the engine's component list
    uint32_t frameIndex_ = kNoIndex;  // position in its list of per-frame steps, if its type has one
    bool enabled_ = true;
    bool activeAndEnabled_ = false;  // enabled_ and the object active in the hierarchy
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // OnEnabled delivered and not yet matched by OnDisabled
    bool destroyPending_ = false;
    bool hasScheduled_ = false;  // has started a routine or a delayed call at some time
};

}  // namespace bh
