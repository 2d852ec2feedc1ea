#include "platform/core/engine.h"

#include <algorithm>
#include <functional>

#include "platform/core/check.h"
#include "platform/core/log.h"
#include "platform/core/pool.h"
#include "platform/core/prefetch.h"

namespace bh {
namespace {
Engine* gCurrent = nullptr;
}  // namespace

Engine& Component::engine() const { return *gCurrent; }

void Engine::SetActiveInHierarchy(GameObject* g, bool active) {
    g->activeInHierarchy_ = active;
    for (auto& c : g->components_) c->activeAndEnabled_ = active && c->enabled_;
}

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
    CompactLists(true);
    // What the teardown's own hooks made goes without hooks of its own, links cut first.
    for (GameObject* g : objectOrder_) {
        g->transform_->parent_ = nullptr;
        g->transform_->children_.clear();
    }
    for (GameObject* g : objectOrder_) delete g;
    objectOrder_.clear();
    scheduler_.Clear();
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
    gCurrent = nullptr;
    pool::Tidy();  // for the next engine's scene, as between two scenes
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
    objectOrder_.push_back(owned.release());  // the engine's own from here, deleted from the graveyard
    if (objectIds_.capacity() < objectOrder_.capacity()) objectIds_.reserve(objectOrder_.capacity());
    objectIds_.push_back(g->id_);
    TagList& tagged = ReserveTagged(tagIndex_[g->tag_]);
    tagged.objects.push_back(g);
    tagged.ids.push_back(g->id_);
    auto t = std::make_unique<Transform>();
    t->gameObject_ = g;
    t->transform_ = t.get();
    t->listIndex_ = static_cast<uint32_t>(components_.size());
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
    c->transform_ = object->transform_;
    c->activeAndEnabled_ = c->enabled_ && object->activeInHierarchy_;
    c->listIndex_ = static_cast<uint32_t>(components_.size());
    components_.push_back(c.get());
    ReserveForPopulation();
    // Only types with a per-frame step of their own join the list the frame walks.
    if (c->Type().hasFrameStep) {
        c->frameIndex_ = static_cast<uint32_t>(frameComponents_.size());
        frameComponents_.push_back(c.get());
    }
    if (c->Type().hasGuiPass) {
        c->guiIndex_ = static_cast<uint32_t>(guiComponents_.size());
        guiComponents_.push_back(c.get());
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
        SetActiveInHierarchy(g, active);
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
    SetActiveInHierarchy(object, now);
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

void Engine::OnTagChanged(GameObject* object, const std::string& oldTag) {
    ++tagChanges_;
    // A destroyed object is in no list it could move between (compaction finds it in the list
    // it was in when it went), but its tag reads differently from here on: it is counted.
    if (object->gone_) return;
    // Tag lists are kept in creation (id) order, so an object's place is found by binary search.
    TagList& from = tagIndex_[oldTag];
    auto at = std::lower_bound(from.ids.begin(), from.ids.end(), object->id_);
    if (at != from.ids.end() && *at == object->id_) {
        from.objects.erase(from.objects.begin() + (at - from.ids.begin()));
        from.ids.erase(at);
    }
    TagList& to = ReserveTagged(tagIndex_[object->tag_]);
    const auto place = std::lower_bound(to.ids.begin(), to.ids.end(), object->id_) - to.ids.begin();
    to.objects.insert(to.objects.begin() + place, object);
    to.ids.insert(to.ids.begin() + place, object->id_);
    ReserveForPopulation();  // it may be a new tag
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (GameObject* g : it->second.objects)
        if (g->activeInHierarchy_) return g;
    return nullptr;
}

void Engine::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return;
    const std::vector<GameObject*>& tagged = it->second.objects;
    // The caller's list grows with the tag's, in its bigger steps.
    if (out.capacity() < out.size() + tagged.size()) out.reserve(out.size() + tagged.capacity());
    for (GameObject* g : tagged)
        if (g->activeInHierarchy_) out.push_back(g);
}

void Engine::KeepAcrossLoads(GameObject* object) {
    if (!object) return;
    object->transform_->Root()->gameObject()->survivesLoads_ = true;
}

void Engine::Destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay > 0) {
        DestroyLater(object->GetHandle(), delay);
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
        DestroyLater(component->GetHandle(), delay);
        return;
    }
    if (component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyQueue_.push_back(component->GetHandle());
}

void Engine::DestroyLater(Handle target, float delay) {
    delayedDestroys_.push_back({time_.game + delay, nextDelayedSeq_++, target});
    std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(), std::greater<>{});
    // All of them may come due in one frame.
    if (dueDestroys_.capacity() < delayedDestroys_.capacity()) dueDestroys_.reserve(delayedDestroys_.capacity());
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
    std::make_heap(delayedDestroys_.begin(), delayedDestroys_.end(), std::greater<>{});
    CompactLists(true);
    // The next scene is made in the order its objects will be walked: lay it out that way.
    pool::Tidy();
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
            Unlist(c.get());
        }
    object->transform_->SetParent(nullptr, true);
    for (GameObject* g : subtree) {
        // Taken out of its tag list at the next compaction, with the others of the list:
        // erasing one by one would move the rest of the list for every object of a teardown.
        TagList* list = &tagIndex_[g->tag_];
        // A handful of tags: a search beats a set, which would allocate a node a frame.
        if (std::find(staleTagLists_.begin(), staleTagLists_.end(), list) == staleTagLists_.end())
            staleTagLists_.push_back(list);
        g->gone_ = true;
        SetActiveInHierarchy(g, false);
        // Cut the hierarchy links so that no destructor walks a freed neighbour.
        g->transform_->parent_ = nullptr;
        g->transform_->children_.clear();
        graveyard_.push_back({std::unique_ptr<GameObject>(g), list});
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
    Unlist(c);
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
    const size_t objects = objectOrder_.capacity(), components = components_.capacity();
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

Engine::TagList& Engine::ReserveTagged(TagList& list) {
    // A tag can come to hold any of the objects: its list grows with the object list, once per
    // new peak of the population, not each time one side's troops outnumber their best.
    if (list.objects.capacity() <= list.objects.size()) {
        const size_t room = std::max(objectOrder_.capacity(), 2 * list.objects.size() + 1);
        list.objects.reserve(room);
        list.ids.reserve(room);
    }
    return list;
}

void Engine::Unlist(Component* c) {
    components_[c->listIndex_] = nullptr;
    ++componentGaps_;
    firstComponentGap_ = std::min<size_t>(firstComponentGap_, c->listIndex_);
    if (c->frameIndex_ != Component::kNoIndex) {
        frameComponents_[c->frameIndex_] = nullptr;
        ++frameGaps_;
        firstFrameGap_ = std::min<size_t>(firstFrameGap_, c->frameIndex_);
    }
    if (c->guiIndex_ != Component::kNoIndex) {
        guiComponents_[c->guiIndex_] = nullptr;
        ++guiGaps_;
        firstGuiGap_ = std::min<size_t>(firstGuiGap_, c->guiIndex_);
    }
}

namespace {
// Closes the null entries of a list from `first` on, telling `moved` each entry's new place.
template <class T, class F>
void CloseGaps(std::vector<T*>& list, size_t first, F moved) {
    size_t kept = first;
    for (size_t i = first; i < list.size(); ++i) {
        if (!list[i]) continue;
        if (kept != i) {
            list[kept] = list[i];
            moved(kept, i);
        }
        ++kept;
    }
    list.resize(kept);
}
}  // namespace

void Engine::CompactLists(bool all) {
    // Objects and tag lists: each destroyed object's place is found by its id and emptied, then
    // the lists close up from the first place emptied. The ids move with their objects.
    size_t firstObjectGap = kNoGap;
    for (const Buried& b : graveyard_) {
        const uint64_t id = b.object->id_;
        const size_t at = std::lower_bound(objectIds_.begin(), objectIds_.end(), id) - objectIds_.begin();
        BH_ASSERT(at < objectOrder_.size() && objectOrder_[at] == b.object.get(), "a destroyed object is listed");
        objectOrder_[at] = nullptr;
        firstObjectGap = std::min(firstObjectGap, at);
        TagList& tags = *b.tags;
        const auto place = std::lower_bound(tags.ids.begin(), tags.ids.end(), id);
        if (place != tags.ids.end() && *place == id) {
            const size_t p = place - tags.ids.begin();
            tags.objects[p] = nullptr;
            tags.firstGap = std::min(tags.firstGap, p);
        }
    }
    if (firstObjectGap != kNoGap)
        CloseGaps(objectOrder_, firstObjectGap, [this](size_t to, size_t from) { objectIds_[to] = objectIds_[from]; });
    objectIds_.resize(objectOrder_.size());
    // Until here destroyed objects stay in their tag lists (inactive, so no search returns them).
    for (TagList* list : staleTagLists_) {
        if (list->firstGap == kNoGap) continue;
        CloseGaps(list->objects, list->firstGap, [list](size_t to, size_t from) { list->ids[to] = list->ids[from]; });
        list->ids.resize(list->objects.size());
        list->firstGap = kNoGap;
    }
    staleTagLists_.clear();
    graveyard_.clear();
    for (const auto& c : deadComponents_) ++c->Type().deletions;
    deadComponents_.clear();
    // The component lists are walked with their gaps (a null entry costs a test), and closing
    // them moves every component after the first gap: that waits until a quarter are gaps.
    if (componentGaps_ > 0 && (all || 4 * componentGaps_ >= components_.size())) {
        CloseGaps(components_, firstComponentGap_,
                  [this](size_t to, size_t) { components_[to]->listIndex_ = static_cast<uint32_t>(to); });
        componentGaps_ = 0;
        firstComponentGap_ = kNoGap;
    }
    if (frameGaps_ > 0 && (all || 4 * frameGaps_ >= frameComponents_.size())) {
        CloseGaps(frameComponents_, firstFrameGap_,
                  [this](size_t to, size_t) { frameComponents_[to]->frameIndex_ = static_cast<uint32_t>(to); });
        frameGaps_ = 0;
        firstFrameGap_ = kNoGap;
    }
    if (guiGaps_ > 0 && (all || 4 * guiGaps_ >= guiComponents_.size())) {
        CloseGaps(guiComponents_, firstGuiGap_,
                  [this](size_t to, size_t) { guiComponents_[to]->guiIndex_ = static_cast<uint32_t>(to); });
        guiGaps_ = 0;
        firstGuiGap_ = kNoGap;
    }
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
        // With many components their memory is seldom in the cache: ask for the ones two steps
        // ahead, and for the next one's object (the line of its tag, flags and transform), while
        // this step runs.
        if (i + 2 < n)
            if (const Component* ahead = frameComponents_[i + 2]) AskForLines(ahead, 0, 256);
        if (i + 1 < n)
            if (const Component* next = frameComponents_[i + 1]; next && next->gameObject_)
                __builtin_prefetch(next->gameObject_);
        Component* c = frameComponents_[i];
        if (c && c->started_ && c->IsActiveAndEnabled()) {
            RunningScope running(*this, c);
            c->OnFrame();
        }
    }
}

void Engine::EndOfFrame() {
    // Delayed destructions that are due join this frame's, in the order they were asked for.
    dueDestroys_.clear();
    while (!delayedDestroys_.empty() && delayedDestroys_.front().due <= time_.game + kClockEpsilon) {
        std::pop_heap(delayedDestroys_.begin(), delayedDestroys_.end(), std::greater<>{});
        dueDestroys_.push_back(delayedDestroys_.back());
        delayedDestroys_.pop_back();
    }
    std::sort(dueDestroys_.begin(), dueDestroys_.end(),
              [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.seq < b.seq; });
    for (const DelayedDestroy& d : dueDestroys_) {
        if (Object* o = ObjectTable::Get(d.target)) {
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
