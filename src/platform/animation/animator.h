#pragma once
// The Animator component plays an AnimatorController on its scene object: named parameters,
// the current state and its clip, transitions, clip events and transform tracks. Every active,
// enabled Animator advances in the frame's Animation phase (frame.h) by frame time x speed.
//
//   if (Animator* a = handAnim.Get()) a->SetTrigger("Reload");
//
// Clip events call the named operation on every component of the animator's own object that
// registered one (reflection.h `Method`); an event naming no operation does nothing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/pool.h"

namespace bh {

class AnimationSystem;

class Animator : public Component {
    BH_COMPONENT(Animator, Component)
public:
    // Animators are read by the animation pass of every frame: each starts on a cache line of
    // its own, so that what the pass reads of one (the line after the component's) is one line.
    static void* operator new(size_t bytes);
    static void operator delete(void* block, size_t bytes) noexcept;

private:
    // Read only while a blend runs (the rest of the component's first cache line).
    double blendElapsed_ = 0;
    // What a frame of a steady animator reads and writes, together on the second cache line of
    // the object (the public fields are in it too). The rest is further on.
    double time_ = 0;                          // clip seconds in the state, unwrapped
    const Asset* boundAsset_ = nullptr;        // what `controller` held at the last bind
    const AnimatorController* ctl_ = nullptr;  // bound_, for reading
    // With onePose_: the object of the state's one track that moves (see BindTracks), as
    // tracks_ holds it.
    Transform* poseObject_ = nullptr;

public:
    // Playback speed: clips advance by game frame time x speed. 0 freezes; negative plays as 0.
    float speed = 1;

private:
    int state_ = -1;
    uint32_t bits_ = 0;        // bool and trigger values of parameters 0..31
    float blendDuration_ = 0;  // > 0 while the destination blends in
    // Set by the watched track objects at every change and at their destruction (this
    // animator's own writes too), cleared after each pose: while it is clear, nothing else has
    // written or destroyed them since the last pose.
    bool moved_ = false;
    bool everBound_ : 1 = false;
    bool freshStart_ : 1 = true;  // events at time 0 of the state have not fired yet
    bool dirty_ : 1 = true;       // the pose must be written
    // No transition without an exit time can be taken in this state with these parameter values:
    // set by a full check with nothing taken before it in the step, cleared by any change of a
    // parameter's value and by entering a state.
    bool quiet_ : 1 = false;
    // The last pose was at full weight: every track of the state that holds still (the same
    // value all through the clip) holds that value on its object, unless moved_ says otherwise.
    bool held_ : 1 = false;
    bool stillClip_ : 1 = false;      // every track of the state holds still (and is watched)
    bool live_ : 1 = false;           // active and enabled, as the engine last told it
    bool anyTaken_ : 1 = false;       // takenThisStep_ has a mark
    bool tracksPending_ : 1 = false;  // tracks_ is still the last state's: see EnterState
    // Every track of the state with an object holds still but one, poseTrack_, which is watched:
    // a held pose writes that one alone, through poseObject_, and reads no list.
    bool onePose_ : 1 = false;
    uint32_t poseTrack_ = 0;

public:
    // The controller played; writing the field directly acts like SetController at the next
    // advance. Null: no state, parameters read false/0. (What a frame compares of it, the
    // pointer, ends the hot line.)
    AssetRef<AnimatorController> controller;

    void OnCreate() override;
    void OnEnabled() override { live_ = true; }
    void OnDisabled() override { live_ = false; }
    void OnDestroyed() override;
    ~Animator() override;
    // Parameters. Writing one the controller lacks (or of another kind) does nothing and reads
    // give false/0; each such name is logged once per controller, as information.
    void SetBool(std::string_view name, bool value);  // on a trigger: true sets it, false clears it
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    // A trigger stays set until a transition that tests it is taken; setting it twice is once.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name);  // on a trigger: whether it is set
    int GetInteger(std::string_view name);
    float GetFloat(std::string_view name);
    // True when the controller has a parameter of that name (any kind). Logs nothing.
    bool HasParameter(std::string_view name);
    // The same by handle, for code that sets a parameter every frame (no lookup by name once
    // the controller has seen the handle). Missing names and wrong kinds log as by name.
    void SetBool(const AnimParam& param, bool value);
    void SetInteger(const AnimParam& param, int value);
    void SetFloat(const AnimParam& param, float value);
    void SetTrigger(const AnimParam& param);
    void ResetTrigger(const AnimParam& param);
    bool GetBool(const AnimParam& param);
    int GetInteger(const AnimParam& param);
    float GetFloat(const AnimParam& param);

    // Restarts a state at time 0, with no blend and no exit from the state it leaves. An id or
    // name the controller lacks does nothing (logged once). Id 0 is the entry state in our content.
    void Play(int stateId);
    void Play(std::string_view stateName);

    float Speed() const { return speed; }
    void SetSpeed(float s) { speed = s; }

    // Swaps the controller at run time: parameters whose name and kind match keep their values,
    // the others start at their defaults; the new controller starts at its entry state, time 0.
    // The same controller again restarts nothing; null stops playing.
    void SetController(AssetRef<AnimatorController> c);
    const AnimatorController* Controller() const { return bound_.get(); }

    // The state being played ("" / -1 without a controller). During a blend it is already the
    // destination.
    std::string_view CurrentStateName();
    int CurrentStateId();
    bool IsInState(std::string_view name);
    bool IsInTransition();
    // Clip seconds since the state was entered (keeps growing across loops), and that time
    // over the clip's length (1 = one pass).
    double StateTime();
    double NormalizedTime();

    // Advances by `seconds` of animator time (frame time x speed, already multiplied): takes
    // transitions, fires crossed events in time order and poses the tracked objects. Called by
    // the animation system; tests may call it directly. 0 takes ready transitions only.
    void Advance(double seconds);

private:
    friend class AnimationSystem;
    // An int or a float parameter's value (which one is the parameter's kind).
    union Number {
        int i;
        float f;
    };
    struct BoundTrack {
        // What a pose reads first, together at the front: the object unchecked (good while it is
        // watched and moved_ is clear), then the same as a reference.
        Transform* object = nullptr;
        bool watched = false;
        bool still = false;  // every key of each of its channels has the same value, and watched
        Ref<Transform> target;
        Vector3 fromPosition, fromScale;
        Quaternion fromRotation;
    };

    // Binds the controller in the field if it changed (or was never bound).
    void EnsureBound() {
        if (!everBound_ || controller.Shared().get() != boundAsset_) Bind(controller, everBound_);
    }
    void Bind(const AssetRef<AnimatorController>& c, bool keepValues);
    // The parameter's index if it exists with one of the kinds in `kinds` (a bit mask of
    // 1 << kind); otherwise logs once and returns -1.
    int Lookup(std::string_view name, unsigned kinds, const char* use);
    int Lookup(const AnimParam& param, unsigned kinds, const char* use) {
        EnsureBound();
        if (ctl_)
            if (const int index = ctl_->FindParameter(param, kinds); index >= 0) return index;
        return Lookup(param.Name(), kinds, use);  // reports what is missing or mistaken, once
    }
    bool Flag(int index) const {
        const auto i = static_cast<unsigned>(index);
        return i < 32 ? (bits_ >> i) & 1u : (extraBits_[(i - 32) / 64] >> ((i - 32) % 64)) & 1u;
    }
    void SetFlag(int index, bool value);
    void SetNumber(int index, Number value, bool isInt);
    // With `bindLater` (a transition taken in an advance) the state's objects are found by the
    // first pose or event callback after it, unless it blends in.
    void EnterState(int state, float blend, bool bindLater = false);
    void BindPendingTracks() {
        if (!tracksPending_) return;
        tracksPending_ = false;
        BindTracks();
    }
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitReadyNow(const AnimatorTransition& t) const;
    // The next exit point (clip seconds) after the current time, or < 0 for none.
    double NextExitPoint(const AnimatorTransition& t) const;
    bool Eligible(int transition) const;
    void Take(int transition);
    void TakeReadyTransitions();
    // Fires events in (from, to]; false when a callback changed what plays (stop advancing).
    bool FireEvents(double from, double to);
    void BindTracks();
    void UnwatchTracks();
    void Pose();
    // Writes one track's channels at clip time `at`, blended from `from`'s pose by w < 1.
    static void PoseTrack(const AnimationTrack& track, Transform& target, float at, float w, const BoundTrack* from);
    // Calls event `index` of `clip` on every component of the object that has its operation.
    void CallEvent(const std::shared_ptr<const AnimationClip>& clip, size_t index);
    void ReportOnce(std::string_view name, const std::string& text);

    AssetRef<AnimatorController> boundRef_;
    std::shared_ptr<const AnimatorController> bound_;
    AnimationSystem* system_ = nullptr;  // the one advancing it, once created
    // Lists that come and go with the animator, in the recycled memory of scene objects.
    template <class T>
    using List = std::vector<T, PoolAllocator<T>>;
    List<uint64_t> extraBits_;  // bool and trigger values of parameters 32 and on
    List<Number> numbers_;      // int and float values, by parameter index
    uint64_t changes_ = 0;      // counts Play / SetController, to notice them from event callbacks
    List<BoundTrack> tracks_;
    List<unsigned char> takenThisStep_;
    // The components of the object that receive the events of receiversClip_, by event and then
    // in component order, found once and kept while the object's components stay as they were.
    struct Receiver {
        uint32_t event;  // index in the clip's events
        uint32_t index;  // the component's place among the object's components
        Component* component;
        const MethodInfo* method;
    };
    std::shared_ptr<const AnimationClip> receiversClip_;  // kept alive, so that its address stays its own
    uint32_t receiversChanges_ = 0;                       // the object's ComponentChanges() then
    List<Receiver> receivers_;
};

// The animation service: advances every active, enabled Animator, in creation order, in the
// Animation phase of each frame.
class AnimationSystem final : public Service {
public:
    explicit AnimationSystem(Engine& engine);
    // Adds an animator to the advance (from its creation step). Twice is once.
    void Add(Animator* animator);
    // Takes it out (its destruction).
    void Remove(Animator* animator);
    // Animators known, in creation order (destroyed ones gone at the next advance).
    void Animators(std::vector<Animator*>& out) const;

private:
    void Update();
    Engine& engine_;
    // In creation order; an animator's destruction takes it out (a slot is cleared during the
    // pass and the list closed up after it).
    std::vector<Animator*> animators_;
    bool gone_ = false;
};

}  // namespace bh
