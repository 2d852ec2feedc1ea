#pragma once
// The engine: the scene objects, the frame loop, time, routines, delayed calls, the random
// source and the services (physics, navigation, GUI, ...) that plug into the frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/frame.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/scheduler.h"
#include "platform/core/text_hash.h"

namespace bh {

// A subsystem owned by the engine (one of each type), found with Engine::Get<T>().
class Service {
public:
    virtual ~Service() = default;
};

// Stored templates (template files) implement this; scene objects used as templates are copied
// through reflection instead.
class Template {
public:
    virtual ~Template() = default;
    virtual const std::string& Name() const = 0;
    // Builds the whole hierarchy at a world position and rotation and runs its creation steps.
    virtual GameObject* Instantiate(Engine& engine, Vector3 position, Quaternion rotation) const = 0;
    // The template a spawn of this one really copies (itself, unless it stands for another),
    // so that the engine tells templates apart by what they build.
    virtual const Template* Identity() const { return this; }
};

class Engine {
public:
    explicit Engine(uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (one at a time). Game code reaches the engine through this.
    static Engine& Current();
    static Engine* CurrentOrNull();

    // ----- scene objects -----
    // A new active root object; the creation steps of components added to it run as they are added.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Destroys at the end of this frame, or `delay` seconds of game time from now. Until then
    // the object still runs, is found and can be hit. Twice, or on null, does nothing harmful.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    // Copies a template at a world position and rotation; the copy's creation steps run inside
    // this call. Null (and an error line) for an empty template.
    // Spawns may create at most kMaxSpawnedPerFrame objects in one frame: a template that goes
    // past it (one that spawns copies of itself as it starts) is taken for a runaway, reported
    // once with the component that spawned it, and not spawned again.
    static constexpr size_t kMaxSpawnedPerFrame = 50000;
    GameObject* Spawn(const TemplateRef& templ, Vector3 position, Quaternion rotation = {});
    // Copies a live hierarchy, with references inside it pointing at the copies.
    GameObject* Clone(GameObject* original, Vector3 position, Quaternion rotation);
    // The object's whole hierarchy survives scene loads.
    void KeepAcrossLoads(GameObject* object);

    // Objects in creation order, inactive ones included, destroyed ones gone.
    const std::vector<GameObject*>& Objects() const { return objectOrder_; }
    // Active objects with the tag, in creation order. The first one, or null.
    GameObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Components of a type on active objects, in creation order (disabled components included).
    template <class T>
    T* FindFirst() const {
        for (GameObject* g : objectOrder_) {
            if (!g->ActiveInHierarchy()) continue;
            if (T* c = g->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    void FindAll(std::vector<T*>& out) const {
        for (GameObject* g : objectOrder_)
            if (g->ActiveInHierarchy()) g->GetComponents<T>(out);
    }
    // Every component in creation order. Destroyed components leave null entries, which the
    // engine closes up only once they are a good share of the list: skip them.
    const std::vector<Component*>& AllComponents() const { return components_; }
    // The components whose type has a GUI pass of its own (overrides OnGui), in creation order,
    // with null entries as above.
    const std::vector<Component*>& GuiComponents() const { return guiComponents_; }
    // Goes up whenever what FindFirst/FindAll could return may have changed: an object or a
    // component made or destroyed, an object switched on or off in the hierarchy. Equal figures
    // mean the same searches give the same components, so a caller may keep what it found.
    uint64_t SceneChanges() const { return sceneChanges_; }
    // Goes up whenever an object is given another tag. With SceneChanges, equal figures mean a
    // tag search gives the same objects.
    uint64_t TagChanges() const { return tagChanges_; }

    // ----- time -----
    // Game clock: scaled seconds since start-up (frozen at time scale 0).
    double Time() const { return time_.game; }
    // Real clock: unscaled seconds since start-up.
    double RealTime() const { return time_.real; }
    // Scaled seconds of this frame (0 at time scale 0); the same in every step of the frame.
    float DeltaTime() const { return static_cast<float>(time_.delta); }
    float UnscaledDeltaTime() const { return static_cast<float>(time_.unscaledDelta); }
    double DeltaTimeExact() const { return time_.delta; }
    float TimeScale() const { return time_.scale; }
    void SetTimeScale(float scale) { time_.scale = scale < 0 ? 0 : scale; }
    // Number of the frame being run (1 for the first frame).
    uint64_t FrameCount() const { return time_.frame; }

    Random& random() { return random_; }

    // Screen size in whole pixels (the window's, or the runner's --width/--height).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height) {
        screenWidth_ = width > 0 ? width : 1;
        screenHeight_ = height > 0 ? height : 1;
    }

    // ----- the frame -----
    // Runs one whole frame of `realSeconds` (see frame.h for what runs in which order).
    void Step(double realSeconds);
    // Services hook into a phase of the frame; handlers of one phase run in order of `order`,
    // then of adding.
    void AddPhaseHandler(FramePhase phase, int order, std::function<void()> handler);
    // True while a phase is running.
    FramePhase CurrentPhase() const { return phase_; }

    // ----- services -----
    template <class T>
    T* Find() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // The service of type T, made on first use with T(Engine&).
    template <class T>
    T& Get() {
        if (T* s = Find<T>()) return *s;
        auto owned = std::make_unique<T>(*this);
        T* raw = owned.get();
        services_[typeid(T)] = std::move(owned);
        serviceOrder_.push_back(typeid(T));
        return *raw;
    }

    // ----- building hierarchies (scene loading, spawning) -----
    // A new object that stays out of the game (inactive, no creation steps) until
    // FinishConstruction is called with it.
    GameObject* NewObjectUnderConstruction(std::string name);
    GameObject* NewObjectUnderConstruction(SharedName name);
    Component* AddComponentUnderConstruction(GameObject* object, const TypeInfo& type);
    // Brings objects under construction into the game: works out their active flags, then runs
    // the creation steps of the active ones in the order given.
    void FinishConstruction(const std::vector<GameObject*>& objects);
    // Destroys every object that does not survive loads, at once (scene switch).
    void DestroySceneObjects();
    // Destroys an object and its subtree now. Only at frame boundaries.
    void DestroyImmediate(GameObject* object);

    // ----- routines and delayed calls (used by Component) -----
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(Component* owner, RoutineHandle handle);
    void StopAllRoutines(Component* owner);
    bool RoutineFinished(uint64_t id) const;
    size_t RunningRoutineCount() const;
    void CallLater(Component* owner, std::string_view method, double delay, double interval);

    // ----- called by GameObject and Component -----
    void OnTagChanged(GameObject* object, const std::string& oldTag);
    void OnActiveChanged(GameObject* object);
    void OnEnabledChanged(Component* component);

    // Marks `c` as the running component while it lives (the engine and its scheduler set it
    // around every step, hook, routine turn and delayed call).
    class RunningScope {
    public:
        RunningScope(const Engine& e, Component* c) : engine_(e), previous_(e.running_) { e.running_ = c; }
        ~RunningScope() { engine_.running_ = previous_; }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        const Engine& engine_;
        Component* previous_;
    };

private:
    struct TimeState {
        double game = 0, real = 0, delta = 0, unscaledDelta = 0;
        float scale = 1;
        uint64_t frame = 0;
    };
    struct PhaseHandler {
        FramePhase phase;
        int order;
        uint64_t seq;
        std::function<void()> fn;
    };
    // Objects and tag lists keep the ids of their objects beside them, so that a destroyed
    // object's place is found by a search of the ids, and closing the gaps costs what died and
    // what came after it, not a visit to every object.
    struct TagList {
        std::vector<GameObject*> objects;  // in creation order
        std::vector<uint64_t> ids;         // theirs, in step
        size_t firstGap = kNoGap;          // lowest place emptied since the last compaction
    };
    struct Buried {
        std::unique_ptr<GameObject> object;
        TagList* tags;  // the list it was in when it went (its tag may change afterwards)
    };
    static constexpr size_t kNoGap = ~size_t{0};
    struct DelayedDestroy {
        double due;
        uint64_t seq;  // order of asking
        Handle target;
        // Soonest first in the heap; in the order asked among equal times.
        bool operator>(const DelayedDestroy& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };

    void RunPhase(FramePhase phase);
    void RunStartSteps();
    void RunFrameSteps();
    void EndOfFrame();
    void RunCreation(GameObject* object);
    // Sets an object's flag and its components' copies of it.
    static void SetActiveInHierarchy(GameObject* g, bool active);
    void UpdateActiveInHierarchy(GameObject* object, bool parentActive);
    // Grows the end-of-frame lists along with the object and component lists.
    void ReserveForPopulation();
    void DestroyLater(Handle target, float delay);
    // Makes room for one more object in a tag list.
    TagList& ReserveTagged(TagList& list);
    void MarkActiveInHierarchy(GameObject* object, bool parentActive, PooledVector<GameObject*>& changed);
    void NotifyEnabledState(Component* c);
    void QueueStart(Component* c);
    void DestroySubtreeNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void ForgetOwner(Component* owner);
    bool IsLive(const Component* c) const;
    // Deletes what was destroyed and closes its places in the lists. `all` closes every gap
    // (scene switches and teardown); otherwise the component lists keep theirs until there are many.
    void CompactLists(bool all = false);
    GameObject* NewObject(std::string name, bool constructing);
    GameObject* NewObject(SharedName name, bool constructing);
    void AttachComponent(GameObject* object, std::unique_ptr<Component> c);

    TimeState time_;
    Random random_;
    FramePhase phase_ = FramePhase::Idle;
    uint64_t nextObjectId_ = 1;
    uint64_t sceneChanges_ = 0;
    uint64_t tagChanges_ = 0;
    int screenWidth_ = 1920, screenHeight_ = 1080;

    void Unlist(Component* c);  // empties its entries in the component lists

    std::vector<GameObject*> objectOrder_;  // the live objects (the engine's own), in creation order
    std::vector<uint64_t> objectIds_;       // their ids, in step
    std::vector<Buried> graveyard_;         // destroyed, deleted at compaction
    std::vector<std::unique_ptr<Component>> deadComponents_;
    // Destroyed components leave null entries here, closed once they are a quarter of the list.
    std::vector<Component*> components_;
    std::vector<Component*> frameComponents_;  // those whose type has a per-frame step, creation order
    size_t componentGaps_ = 0, firstComponentGap_ = kNoGap;
    size_t frameGaps_ = 0, firstFrameGap_ = kNoGap;
    std::vector<Component*> guiComponents_;  // those whose type has a GUI pass, creation order
    size_t guiGaps_ = 0, firstGuiGap_ = kNoGap;
    // Tag lookups by string_view without building a string (searches run every frame).
    TextMap<TagList> tagIndex_;
    std::vector<TagList*> staleTagLists_;  // hold destroyed objects until compaction
    size_t spawnedThisFrame_ = 0;
    std::unordered_set<const void*> runawayTemplates_;
    // The component whose step, hook, routine or call runs now, kept only to name it in reports.
    mutable Component* running_ = nullptr;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Handle> destroyQueue_;
    std::vector<Handle> destroyBatch_;  // the batch being destroyed, its buffer reused every frame
    // A heap, soonest first, so that an end of frame looks only at the destructions due.
    std::vector<DelayedDestroy> delayedDestroys_;
    uint64_t nextDelayedSeq_ = 1;
    std::vector<DelayedDestroy> dueDestroys_;  // reused each end of frame
    // The lists of the destruction of a subtree, kept for the next (hooks may nest another).
    std::vector<GameObject*> subtreeScratch_;
    std::vector<Transform*> subtreeStack_;
    bool destroyingSubtree_ = false;
    bool needsCompaction_ = false;

    Scheduler scheduler_{*this};

    std::vector<PhaseHandler> handlers_;
    uint64_t nextHandlerSeq_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
    std::vector<std::type_index> serviceOrder_;
};

// Process-wide game state (static fields of game components) registers a reset here, so tests
// and fresh runs can start clean. Within one run nothing calls it: statics live for the process.
class ProcessState {
public:
    static void RegisterReset(std::function<void()> reset);
    static void ResetAll();
};

}  // namespace bh
