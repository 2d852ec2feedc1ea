#include "platform/core/engine.h"

#include <algorithm>

#include "platform/core/check.h"
#include "platform/core/log.h"

namespace bh {
namespace {
Engine* gCurrent = nullptr;
}  // namespace

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Idle: return "Idle";
        case FramePhase::Time: return "Time";
        case FramePhase::Input: return "Input";
        case FramePhase::Start: return "Start";
        case FramePhase::Physics: return "Physics";
        case FramePhase::Frame: return "Frame";
        case FramePhase::Routines: return "Routines";
        case FramePhase::Animation: return "Animation";
        case FramePhase::Navigation: return "Navigation";
        case FramePhase::Render: return "Render";
        case FramePhase::Gui: return "Gui";
        case FramePhase::EndOfFrame: return "EndOfFrame";
    }
    return "?";
}

namespace detail {
double GameClockNow() { return Engine::Current().Time(); }
double RealClockNow() { return Engine::Current().RealTime(); }
uint64_t FrameNow() { return Engine::Current().FrameCount(); }
bool RoutineFinished(uint64_t id) { return Engine::Current().RoutineFinished(id); }
}  // namespace detail

Engine::Engine(uint64_t seed) : random_(seed) {
    BH_ASSERT(gCurrent == nullptr, "one engine at a time");
    gCurrent = this;
}

Engine::~Engine() {
    phase_ = FramePhase::EndOfFrame;
    // Objects first (their components may still reach services), then the services, newest first.
    std::vector<GameObject*> roots;
    for (GameObject* g : objectOrder_)
        if (!g->transform()->Parent()) roots.push_back(g);
    for (GameObject* g : roots) DestroySubtreeNow(g);
    CompactLists();
    scheduler_.Clear();
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
    gCurrent = nullptr;
}

Engine& Engine::Current() {
    BH_ASSERT(gCurrent, "no engine");
    return *gCurrent;
}
Engine* Engine::CurrentOrNull() { return gCurrent; }

// ---------------------------------------------------------------- objects

GameObject* Engine::NewObject(std::string name, bool constructing) {
    return NewObject(MakeName(std::move(name)), constructing);
}

GameObject* Engine::NewObject(SharedName name, bool constructing) {
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* g = owned.get();
    g->engine_ = this;
    g->id_ = nextObjectId_++;
    g->SetName(std::move(name));
    g->activeInHierarchy_ = false;
    g->ownedIndex_ = owned_.size();
    owned_.push_back(std::move(owned));
    objectOrder_.push_back(g);
    ReserveTagged(tagIndex_[g->tag_]).push_back(g);
    auto t = std::make_unique<Transform>();
    t->gameObject_ = g;
    t->listIndex_ = components_.size();
    components_.push_back(t.get());
    ReserveForPopulation();
    t->created_ = true;
    t->started_ = true;
    g->transform_ = t.get();
    g->components_.push_back(std::move(t));
    g->constructing_ = constructing;
    ++sceneChanges_;
    return g;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    GameObject* g = NewObject(std::move(name), false);
    if (parent) g->transform_->SetParent(parent, false);
    UpdateActiveInHierarchy(g, parent ? parent->gameObject()->ActiveInHierarchy() : true);
    return g;
}

GameObject* Engine::NewObjectUnderConstruction(std::string name) { return NewObject(std::move(name), true); }
GameObject* Engine::NewObjectUnderConstruction(SharedName name) { return NewObject(std::move(name), true); }

void Engine::AttachComponent(GameObject* object, std::unique_ptr<Component> c) {
    c->gameObject_ = object;
    c->listIndex_ = components_.size();
    components_.push_back(c.get());
    ReserveForPopulation();
    // Only types with a per-frame step of their own join the list the frame walks.
    if (c->Type().hasFrameStep) {
        c->frameIndex_ = frameComponents_.size();
        frameComponents_.push_back(c.get());
    }
    object->components_.push_back(std::move(c));
    ++object->componentChanges_;
    ++sceneChanges_;
}

Component* Engine::AddComponentUnderConstruction(GameObject* object, const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    AttachComponent(object, std::move(c));
    return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create || &type == &Transform::StaticType()) {
        Log::Error("cannot add a component of type " + type.name + " to " + Name());
        return nullptr;
    }
    Component* c = engine_->AddComponentUnderConstruction(this, type);
    if (activeInHierarchy_) {
        c->created_ = true;
        c->OnCreate();
        engine_->OnEnabledChanged(c);
    }
    return c;
}

void Engine::FinishConstruction(const std::vector<GameObject*>& objects) {
    // Active flags first, for the whole batch, so creation steps see the final state.
    for (GameObject* g : objects) g->constructing_ = false;
    ++sceneChanges_;
    for (GameObject* g : objects) {
        bool active = g->activeSelf_;
        for (Transform* p = g->transform_->Parent(); p && active; p = p->Parent())
            active = p->gameObject()->activeSelf_;
        g->activeInHierarchy_ = active;
    }
    for (GameObject* g : objects)
        if (g->activeInHierarchy_ && !g->destroyPending_) RunCreation(g);
}

void Engine::RunCreation(GameObject* object) {
    // Index loop: a creation step may add components to its own object.
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (!object->activeInHierarchy_) return;  // a creation step switched the object off
        if (!c->created_) {
            c->created_ = true;
            RunningScope running(*this, c);
            c->OnCreate();
        }
        NotifyEnabledState(c);
    }
}

void Engine::UpdateActiveInHierarchy(GameObject* object, bool parentActive) {
    // The flags of the whole subtree change first, then the hooks run in preorder, so that a
    // parent's creation step already finds its children active.
    PooledVector<GameObject*> changed;
    MarkActiveInHierarchy(object, parentActive, changed);
    for (GameObject* g : changed) {
        if (g->gone_ || g->constructing_) continue;
        if (g->activeInHierarchy_) RunCreation(g);
        else
            for (size_t i = 0; i < g->components_.size(); ++i) NotifyEnabledState(g->components_[i].get());
    }
}

void Engine::MarkActiveInHierarchy(GameObject* object, bool parentActive, PooledVector<GameObject*>& changed) {
    if (object->constructing_ || object->gone_) return;
    bool now = parentActive && object->activeSelf_;
    if (now != object->activeInHierarchy_) {
        changed.push_back(object);
        ++sceneChanges_;
    }
    object->activeInHierarchy_ = now;
    for (Transform* child : object->transform_->Children()) MarkActiveInHierarchy(child->gameObject(), now, changed);
}

void Engine::OnActiveChanged(GameObject* object) {
    Transform* p = object->transform_->Parent();
    UpdateActiveInHierarchy(object, p ? p->gameObject()->activeInHierarchy_ : true);
}

void Engine::OnEnabledChanged(Component* component) { NotifyEnabledState(component); }

void Engine::NotifyEnabledState(Component* c) {
    bool live = c->created_ && c->IsActiveAndEnabled() && !c->destroyPending_;
    if (live && !c->enabledNotified_) {
        c->enabledNotified_ = true;
        if (!c->started_) QueueStart(c);
        c->OnEnabled();
    } else if (!live && c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisabled();
    }
}

void Engine::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    startQueue_.push_back(c);
}

namespace {
// Tag lists are kept in creation (id) order, so an object's place is found by binary search.
bool ByCreation(const GameObject* a, const GameObject* b) { return a->Id() < b->Id(); }

void EraseTagged(std::vector<GameObject*>& list, GameObject* object) {
    auto it = std::lower_bound(list.begin(), list.end(), object, ByCreation);
    if (it != list.end() && *it == object) list.erase(it);
}
}  // namespace

void Engine::OnTagChanged(GameObject* object, const std::string& oldTag) {
    ++tagChanges_;
    EraseTagged(tagIndex_[oldTag], object);
    if (object->gone_) return;  // a destroyed object is in no list
    auto& to = tagIndex_[object->tag_];
    ReserveTagged(to);
    to.insert(std::lower_bound(to.begin(), to.end(), object, ByCreation), object);
    ReserveForPopulation();  // it may be a new tag
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (GameObject* g : it->second)
        if (g->activeInHierarchy_) return g;
    return nullptr;
}

void Engine::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return;
    // The caller's list grows with the tag's, in its bigger steps.
    if (out.capacity() < out.size() + it->second.size()) out.reserve(out.size() + it->second.capacity());
    for (GameObject* g : it->second)
        if (g->activeInHierarchy_) out.push_back(g);
}

void Engine::KeepAcrossLoads(GameObject* object) {
    if (!object) return;
    object->transform_->Root()->gameObject()->survivesLoads_ = true;
}

void Engine::Destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay > 0) {
        delayedDestroys_.push_back({time_.game + delay, object->GetHandle()});
        return;
    }
    if (object->destroyPending_) return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object->GetHandle());
}

void Engine::Destroy(Component* component, float delay) {
    if (!component) return;
    if (component == component->gameObject()->transform()) {
        Destroy(component->gameObject(), delay);
        return;
    }
    if (delay > 0) {
        delayedDestroys_.push_back({time_.game + delay, component->GetHandle()});
        return;
    }
    if (component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyQueue_.push_back(component->GetHandle());
}

GameObject* Engine::Spawn(const TemplateRef& templ, Vector3 position, Quaternion rotation) {
    GameObject* original = templ.stored ? nullptr : templ.object.Get();
    if (!templ.stored && !original) {
        Log::Error("spawn of an empty template");
        return nullptr;
    }
    const void* key = templ.stored ? static_cast<const void*>(templ.stored->Identity()) : original;
    if (!runawayTemplates_.empty() && runawayTemplates_.count(key)) return nullptr;
    if (spawnedThisFrame_ >= kMaxSpawnedPerFrame) {
        runawayTemplates_.insert(key);
        std::string what = templ.stored ? templ.stored->Name() : "a copy of \"" + original->Name() + "\"";
        std::string by =
            running_ ? running_->Type().name + " of \"" + running_->gameObject()->Name() + "\"" : "a spawn";
        Log::Error("runaway spawning: " + by + " went past " + std::to_string(kMaxSpawnedPerFrame) +
                   " objects spawned in one frame; " + what + " is not spawned again");
        return nullptr;
    }
    uint64_t firstId = nextObjectId_;
    GameObject* made =
        templ.stored ? templ.stored->Instantiate(*this, position, rotation) : Clone(original, position, rotation);
    spawnedThisFrame_ += static_cast<size_t>(nextObjectId_ - firstId);
    return made;
}

void Engine::DestroyImmediate(GameObject* object) {
    if (!object) return;
    DestroySubtreeNow(object);
    needsCompaction_ = true;
}

void Engine::DestroySceneObjects() {
    std::vector<GameObject*> roots;
    for (GameObject* g : objectOrder_)
        if (!g->transform_->Parent() && !g->survivesLoads_) roots.push_back(g);
    for (GameObject* g : roots) DestroySubtreeNow(g);
    delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                          [](const DelayedDestroy& d) { return !ObjectTable::Get(d.target); }),
                           delayedDestroys_.end());
    CompactLists();
}

void Engine::DestroySubtreeNow(GameObject* object) {
    if (object->gone_) return;
    // Collect depth first so that the whole hierarchy goes, children with their parent. The
    // outermost destruction works in lists kept for the next; one that a hook starts inside it
    // has lists of its own.
    std::vector<GameObject*> ownSubtree;
    std::vector<Transform*> ownStack;
    const bool outermost = !destroyingSubtree_;
    std::vector<GameObject*>& subtree = outermost ? subtreeScratch_ : ownSubtree;
    std::vector<Transform*>& stack = outermost ? subtreeStack_ : ownStack;
    struct Nesting {
        bool& flag;
        bool was;
        ~Nesting() { flag = was; }
    } nesting{destroyingSubtree_, destroyingSubtree_};
    destroyingSubtree_ = true;
    ++sceneChanges_;
    subtree.clear();
    stack.clear();
    stack.push_back(object->transform_);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(t->gameObject());
        for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* g : subtree) {
        g->destroyPending_ = true;
        for (auto& c : g->components_) {
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisabled();
            }
        }
    }
    for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->destroyPending_ = true;
            c->OnDestroyed();
        }
    // Only once every hook has run: a hook may ask a component of this subtree whose own hook
    // has already run for a routine or a call, and that work must end with it as well.
    // Clearing the entries makes StartRoutine and CallLater refuse these components from here on.
    for (GameObject* g : subtree)
        for (auto& c : g->components_) {
            ForgetOwner(c.get());
            components_[c->listIndex_] = nullptr;
            if (c->frameIndex_ != Component::kNoIndex) frameComponents_[c->frameIndex_] = nullptr;
        }
    object->transform_->SetParent(nullptr, true);
    for (GameObject* g : subtree) {
        // Taken out of its tag list at the next compaction, in one pass over the list: erasing
        // one by one would move the rest of the list for every object of a teardown.
        std::vector<GameObject*>* list = &tagIndex_[g->tag_];
        // A handful of tags: a search beats a set, which would allocate a node a frame.
        if (std::find(staleTagLists_.begin(), staleTagLists_.end(), list) == staleTagLists_.end())
            staleTagLists_.push_back(list);
        g->gone_ = true;
        g->activeInHierarchy_ = false;
        // Cut the hierarchy links so that no destructor walks a freed neighbour.
        g->transform_->parent_ = nullptr;
        g->transform_->children_.clear();
        graveyard_.push_back(std::move(owned_[g->ownedIndex_]));
    }
    needsCompaction_ = true;
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* g = c->gameObject_;
    // Its object went earlier in the same batch (Destroy of the object and of the component in
    // one frame): the component has had its OnDestroyed already.
    if (g->gone_) return;
    ++sceneChanges_;
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisabled();
    }
    c->destroyPending_ = true;
    c->OnDestroyed();
    ForgetOwner(c);
    components_[c->listIndex_] = nullptr;
    if (c->frameIndex_ != Component::kNoIndex) frameComponents_[c->frameIndex_] = nullptr;
    auto& list = g->components_;
    for (auto& p : list)
        if (p.get() == c) {
            deadComponents_.push_back(std::move(p));
            break;
        }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    ++g->componentChanges_;
    needsCompaction_ = true;
}

void Engine::ReserveForPopulation() {
    // The end-of-frame lists never hold more than one entry per live object or component (a
    // destruction is queued once) or per tag list. They grow with the population, when it
    // reaches a new peak, so that a later frame destroying more at once than ever before finds
    // them ready.
    const size_t objects = owned_.capacity(), components = components_.capacity();
    if (destroyQueue_.capacity() < objects + components) {
        destroyQueue_.reserve(objects + components);
        destroyBatch_.reserve(objects + components);
        graveyard_.reserve(objects);
        deadComponents_.reserve(components);
        subtreeScratch_.reserve(objects);
        subtreeStack_.reserve(objects);
    }
    if (staleTagLists_.capacity() < tagIndex_.size()) staleTagLists_.reserve(2 * tagIndex_.size());
}

std::vector<GameObject*>& Engine::ReserveTagged(std::vector<GameObject*>& list) {
    // A tag can come to hold any of the objects: its list grows with the object list, once per
    // new peak of the population, not each time one side's troops outnumber their best.
    if (list.capacity() <= list.size()) list.reserve(std::max(owned_.capacity(), 2 * list.size() + 1));
    return list;
}

void Engine::CompactLists() {
    owned_.erase(std::remove(owned_.begin(), owned_.end(), nullptr), owned_.end());
    objectOrder_.clear();
    objectOrder_.reserve(owned_.size());
    for (size_t i = 0; i < owned_.size(); ++i) {
        owned_[i]->ownedIndex_ = i;
        objectOrder_.push_back(owned_[i].get());
    }
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->listIndex_ = i;
    frameComponents_.erase(std::remove(frameComponents_.begin(), frameComponents_.end(), nullptr),
                           frameComponents_.end());
    for (size_t i = 0; i < frameComponents_.size(); ++i) frameComponents_[i]->frameIndex_ = i;
    // Until here destroyed objects stay in their tag lists (inactive, so no search returns them).
    for (std::vector<GameObject*>* list : staleTagLists_)
        list->erase(std::remove_if(list->begin(), list->end(), [](const GameObject* g) { return g->gone_; }),
                    list->end());
    staleTagLists_.clear();
    graveyard_.clear();
    deadComponents_.clear();
    needsCompaction_ = false;
    ++sceneChanges_;
}

// ---------------------------------------------------------------- the frame

void Engine::AddPhaseHandler(FramePhase phase, int order, std::function<void()> handler) {
    BH_CHECK(handler, "a phase handler needs a function");
    handlers_.push_back({phase, order, nextHandlerSeq_++, std::move(handler)});
    std::stable_sort(handlers_.begin(), handlers_.end(), [](const PhaseHandler& a, const PhaseHandler& b) {
        if (a.phase != b.phase) return a.phase < b.phase;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
}

void Engine::RunPhase(FramePhase phase) {
    phase_ = phase;
    for (size_t i = 0; i < handlers_.size(); ++i)
        if (handlers_[i].phase == phase) handlers_[i].fn();
}

void Engine::Step(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    // 1. Time
    phase_ = FramePhase::Time;
    time_.frame++;
    spawnedThisFrame_ = 0;
    time_.unscaledDelta = realSeconds;
    time_.delta = realSeconds * time_.scale;
    time_.real += realSeconds;
    time_.game += time_.delta;
    RunPhase(FramePhase::Time);
    // 2. Input
    RunPhase(FramePhase::Input);
    // 3. Start
    phase_ = FramePhase::Start;
    RunStartSteps();
    // 4. Physics (the physics service runs its fixed steps and events here)
    RunPhase(FramePhase::Physics);
    // 5. Frame
    phase_ = FramePhase::Frame;
    RunFrameSteps();
    RunPhase(FramePhase::Frame);
    // 6. Routines, then delayed and repeating calls
    phase_ = FramePhase::Routines;
    scheduler_.RunRoutines();
    scheduler_.RunTimedCalls();
    RunPhase(FramePhase::Routines);
    // 7.-10.
    RunPhase(FramePhase::Animation);
    RunPhase(FramePhase::Navigation);
    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::Gui);
    // 11. End of frame
    phase_ = FramePhase::EndOfFrame;
    EndOfFrame();
    RunPhase(FramePhase::EndOfFrame);
    if (needsCompaction_) CompactLists();
    phase_ = FramePhase::Idle;
}

void Engine::RunStartSteps() {
    // Start steps may create components whose start is also due now: the queue grows as we go.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c || c->started_) continue;
        if (!c->IsActiveAndEnabled() || c->destroyPending_) {
            c->startQueued_ = false;  // queued again when it comes back on
            continue;
        }
        c->started_ = true;
        c->startQueued_ = false;
        RunningScope running(*this, c);
        c->OnStart();
    }
    startQueue_.clear();
}

void Engine::RunFrameSteps() {
    size_t n = frameComponents_.size();  // components added during the frame start next frame
    for (size_t i = 0; i < n; ++i) {
        Component* c = frameComponents_[i];
        if (c && c->started_ && c->IsActiveAndEnabled()) {
            RunningScope running(*this, c);
            c->OnFrame();
        }
    }
}

void Engine::EndOfFrame() {
    // Delayed destructions that are due join this frame's, in the order they were asked for.
    // One pass keeps the rest in order without shifting the list once per due entry.
    dueDestroys_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
        if (delayedDestroys_[i].due <= time_.game + kClockEpsilon) dueDestroys_.push_back(delayedDestroys_[i].target);
        else delayedDestroys_[kept++] = delayedDestroys_[i];
    }
    delayedDestroys_.resize(kept);
    for (Handle h : dueDestroys_) {
        if (Object* o = ObjectTable::Get(h)) {
            if (auto* g = dynamic_cast<GameObject*>(o)) Destroy(g);
            else if (auto* c = dynamic_cast<Component*>(o)) Destroy(c);
        }
    }
    // OnDestroyed hooks may ask for more destructions: loop until none is left.
    // The two lists trade buffers, so no frame allocates once both have grown.
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        for (Handle h : destroyBatch_) {
            Object* o = ObjectTable::Get(h);
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) DestroySubtreeNow(g);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        }
        destroyBatch_.clear();
    }
}

// ---------------------------------------------------------------- routines and delayed calls

bool Engine::IsLive(const Component* c) const {
    // A destroyed component's entry is cleared once its OnDestroyed has run.
    return c->listIndex_ < components_.size() && components_[c->listIndex_] == c;
}

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    BH_CHECK(owner, "a routine needs a component to own it", RoutineHandle{});
    // An owner already destroyed (a destruction hook asking it for work) would never end the
    // routine: it is dropped unstarted.
    if (!IsLive(owner)) return {};
    Routine::Handle h = routine.Release();
    if (!h) return {};
    owner->hasScheduled_ = true;
    return scheduler_.Start(owner, h);
}

void Engine::StopRoutine(Component* owner, RoutineHandle handle) { scheduler_.Stop(owner, handle); }

void Engine::StopAllRoutines(Component* owner) {
    BH_CHECK(owner, "stopping the routines of no component");
    if (!owner->hasScheduled_) return;  // never started a routine or a call: nothing to scan
    scheduler_.StopRoutinesOf(owner);
}

bool Engine::RoutineFinished(uint64_t id) const { return scheduler_.Finished(id); }

size_t Engine::RunningRoutineCount() const { return scheduler_.RunningCount(); }

void Engine::ForgetOwner(Component* owner) {
    if (!owner->hasScheduled_) return;
    scheduler_.Forget(owner);
}

void Engine::CallLater(Component* owner, std::string_view method, double delay, double interval) {
    BH_CHECK(owner, "a delayed call needs a component to own it");
    // Destroyed already: nothing would end the call.
    if (!IsLive(owner)) return;
    const MethodInfo* m = owner->Type().FindMethod(method);
    if (!m) {
        Log::Error(owner->Type().name + " has no operation named " + std::string(method));
        return;
    }
    owner->hasScheduled_ = true;
    scheduler_.CallLater(owner, m, delay, interval);
}

// ---------------------------------------------------------------- process state

namespace {
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

void ProcessState::RegisterReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }
void ProcessState::ResetAll() {
    for (auto& r : Resets()) r();
}

}  // namespace bh
