// Lifetimes: destruction at the end of the frame (or after a game-time delay), references that
// read absent afterwards, and copies of live hierarchies with their references remapped.
#include <functional>
#include <utility>

#include "core_test_util.h"
#include "platform/core/game_object.h"

namespace bh {
namespace {

using test::CoreTest;
using test::Record;
using test::TakeTrace;
using Lines = std::vector<std::string>;

// Counts its steps and writes "<object name>:destroyed" when it goes.
class Life : public Component {
    BH_COMPONENT(Life, Component)
public:
    int frames = 0;
    int ticks = 0;
    int routineSteps = 0;
    std::function<void()> onNextFrame;  // run once, inside the next per-frame step

    void OnFrame() override {
        ++frames;
        if (onNextFrame) std::exchange(onNextFrame, {})();
    }
    std::function<void()> onDestroyed;
    void OnDestroyed() override {
        if (onDestroyed) onDestroyed();
        Record(gameObject()->Name() + ":destroyed");
        lastRoutineSteps = routineSteps;
        lastTicks = ticks;
    }
    void Tick() { ++ticks; }
    // What the last destroyed Life had counted.
    static inline int lastRoutineSteps = 0, lastTicks = 0;
};
BH_REGISTER_AS(Life, "CoreTestLife")
void Life::Reflect(TypeBuilder<Life>& t) { t.Method("Tick", &Life::Tick); }

Routine CountFrames(Life* owner) {
    for (;;) {
        ++owner->routineSteps;
        co_await NextFrame{};
    }
}

class CoreDestroy : public CoreTest {
protected:
    Life* Make(const char* name, Transform* parent = nullptr) {
        return engine.CreateObject(name, parent)->AddComponent<Life>();
    }
    Engine engine{3};
};

TEST_F(CoreDestroy, DestructionWaitsForTheEndOfTheFrame) {
    Life* killer = Make("killer");
    Life* victim = Make("victim");
    Life* observer = Make("observer");
    victim->gameObject()->SetTag("CoreTestVictim");
    Ref<GameObject> victimRef = victim->gameObject();
    Ref<Life> victimLife = victim;
    engine.Step(test::kFrame);

    killer->onNextFrame = [&] { engine.Destroy(victim->gameObject()); };
    bool foundByTag = false, foundByType = false, refValid = false;
    int victimFrames = 0;
    observer->onNextFrame = [&] {
        victimFrames = victim->frames;
        foundByTag = engine.FindWithTag("CoreTestVictim") == victim->gameObject();
        std::vector<Life*> all;
        engine.FindAll(all);
        foundByType = std::find(all.begin(), all.end(), victim) != all.end();
        refValid = victimRef && victimLife && victim->gameObject()->DestroyPending();
    };
    engine.Step(test::kFrame);
    EXPECT_TRUE(foundByTag);
    EXPECT_TRUE(foundByType);
    EXPECT_TRUE(refValid);
    EXPECT_EQ(victimFrames, 2) << "the doomed object still runs in the frame of the request";
    EXPECT_EQ(TakeTrace(), (Lines{"victim:destroyed"}));

    EXPECT_EQ(victimRef.Get(), nullptr);
    EXPECT_EQ(victimLife.Get(), nullptr);
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(engine.FindWithTag("CoreTestVictim"), nullptr);
    EXPECT_EQ(engine.Objects().size(), 2u);
    engine.Destroy(victimRef.Get());  // null by now: nothing happens
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), Lines{});
}

// Several destructions of overlapping targets asked for in one frame.
enum class Target { Parent, Child, ChildComponent, Null };
struct DestroyCase {
    const char* name;
    std::vector<Target> targets;
    bool parentGone, childGone;
};
void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class CoreDestroyTwice : public CoreDestroy, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(CoreDestroyTwice, EveryComponentIsDestroyedOnce) {
    Life* parent = Make("parent");
    Life* child = Make("child", parent->transform());
    Ref<GameObject> parentRef = parent->gameObject(), childRef = child->gameObject();
    Ref<Life> childLife = child;
    engine.Step(test::kFrame);
    for (Target t : GetParam().targets) {
        switch (t) {
            case Target::Parent: engine.Destroy(parent->gameObject()); break;
            case Target::Child: engine.Destroy(child->gameObject()); break;
            case Target::ChildComponent: engine.Destroy(child); break;
            case Target::Null: engine.Destroy(static_cast<GameObject*>(nullptr)); break;
        }
    }
    engine.Step(test::kFrame);
    Lines trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "parent:destroyed"), GetParam().parentGone ? 1 : 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "child:destroyed"), 1);
    EXPECT_EQ(parentRef.Get() == nullptr, GetParam().parentGone);
    EXPECT_EQ(childRef.Get() == nullptr, GetParam().childGone);
    EXPECT_EQ(childLife.Get(), nullptr);
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Core, CoreDestroyTwice,
    ::testing::Values(DestroyCase{"ParentTwice", {Target::Parent, Target::Parent, Target::Null}, true, true},
                      DestroyCase{"ChildThenParent", {Target::Child, Target::Parent}, true, true},
                      DestroyCase{"ParentThenChild", {Target::Parent, Target::Child}, true, true},
                      DestroyCase{"ComponentThenParent", {Target::ChildComponent, Target::Parent}, true, true},
                      DestroyCase{"ParentThenComponent", {Target::Parent, Target::ChildComponent}, true, true},
                      DestroyCase{"ComponentThenItsObject", {Target::ChildComponent, Target::Child}, false, true},
                      DestroyCase{"ComponentTwice", {Target::ChildComponent, Target::ChildComponent}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreDestroy, DestroyingAParentTakesItsDescendantsWithTheirRoutinesAndCalls) {
    Life* root = Make("root");
    Life* child = Make("child", root->transform());
    Life* grandchild = Make("grandchild", child->transform());
    Ref<GameObject> refs[] = {root->gameObject(), child->gameObject(), grandchild->gameObject()};
    for (Life* l : {root, child, grandchild}) {
        l->StartRoutine(CountFrames(l));
        l->CallRepeating("Tick", 0, 0.1f);
    }
    EXPECT_EQ(engine.RunningRoutineCount(), 3u);
    engine.Step(test::kFrame);

    engine.Destroy(root->gameObject());
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"root:destroyed", "child:destroyed", "grandchild:destroyed"}));
    for (auto& r : refs) EXPECT_EQ(r.Get(), nullptr);
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
    EXPECT_TRUE(engine.Objects().empty());
    test::StepFrames(engine, 30);  // a dead routine or call resuming here would touch freed memory
}

// A destruction hook that asks a component going in the same batch for more work: the work
// ends with that component instead of outliving it.
TEST_F(CoreDestroy, WorkAskedOfADoomedComponentDuringDestructionEndsWithIt) {
    Life* squad = Make("squad");
    Life* member = Make("member", squad->transform());
    Life* other = Make("other");
    Ref<Life> squadRef = squad;
    for (Life* dying : {squad, member}) {
        dying->onDestroyed = [squadRef, other] {
            if (Life* s = squadRef.Get()) {
                s->StartRoutine(CountFrames(s));
                s->CallLater("Tick", 0.1f);
                s->CallRepeating("Tick", 0, 0);
            }
            other->CallLater("Tick", 0);
        };
    }
    engine.Destroy(squad->gameObject());
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"squad:destroyed", "member:destroyed"}));
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
    test::StepFrames(engine, 20);  // work left behind would run on freed components here
    EXPECT_EQ(other->ticks, 2) << "work asked of a live component still happens";

    // The same for a component destroyed on its own.
    Life* sidearm = other->gameObject()->AddComponent<Life>();
    Ref<Life> sidearmRef = sidearm;
    sidearm->onDestroyed = [sidearmRef] {
        sidearmRef->StartRoutine(CountFrames(sidearmRef.Get()));
        sidearmRef->CallLater("Tick", 0);
    };
    engine.Destroy(sidearm);
    engine.Step(test::kFrame);
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
    test::StepFrames(engine, 5);
}

TEST_F(CoreDestroy, DestroyingOneComponentStopsOnlyItsRoutinesAndCalls) {
    Life* doomed = Make("soldier");
    Life* sibling = doomed->gameObject()->AddComponent<Life>();
    for (Life* l : {doomed, sibling}) {
        l->StartRoutine(CountFrames(l));
        l->CallRepeating("Tick", 0, 0);
        l->CallLater("Tick", 1);
    }
    Ref<Life> doomedRef = doomed;
    Ref<GameObject> object = doomed->gameObject();
    engine.Step(test::kFrame);
    engine.Destroy(doomed);
    engine.Step(test::kFrame);  // still runs in the frame of the request
    EXPECT_EQ(Life::lastRoutineSteps, 3);
    EXPECT_EQ(Life::lastTicks, 2);
    EXPECT_EQ(doomedRef.Get(), nullptr);

    test::StepFrames(engine, 60);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetComponent<Life>(), sibling);
    EXPECT_EQ(sibling->routineSteps, 63);
    EXPECT_EQ(sibling->ticks, 62 + 1);
    EXPECT_EQ(engine.RunningRoutineCount(), 1u);
}

struct DelayCase {
    double delay, dt;
    int frame;  // the object is gone at the end of this frame
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.delay << " s at dt " << c.dt; }
class CoreDelayedDestroy : public CoreDestroy, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(CoreDelayedDestroy, EndsAtTheFrameWhereTheDelayRunsOut) {
    const DelayCase& c = GetParam();
    Life* bullet = Make("bullet");
    bullet->gameObject()->SetTag("CoreTestBullet");
    Ref<GameObject> ref = bullet->gameObject();
    engine.Destroy(bullet->gameObject(), static_cast<float>(c.delay));
    test::StepFrames(engine, c.frame - 1, c.dt);
    ASSERT_TRUE(ref);
    EXPECT_EQ(engine.FindWithTag("CoreTestBullet"), ref.Get());
    EXPECT_EQ(bullet->frames, c.frame - 1);
    engine.Step(c.dt);
    EXPECT_FALSE(ref);
}

INSTANTIATE_TEST_SUITE_P(Core, CoreDelayedDestroy,
                         ::testing::Values(DelayCase{8, 1.0 / 60, 480}, DelayCase{0.1, 1.0 / 60, 6},
                                           DelayCase{0.5, 0.1, 5}, DelayCase{1, 0.3, 4}, DelayCase{1, 2, 1}));

TEST_F(CoreDestroy, DelayedDestroyWaitsWhileTimeStandsStill) {
    Life* flash = Make("flash");
    Ref<GameObject> ref = flash->gameObject();
    Ref<Life> part = flash->gameObject()->AddComponent<Life>();
    engine.Destroy(flash->gameObject(), 1.0f);
    engine.Destroy(part.Get(), 0.5f);
    test::StepFrames(engine, 30);
    EXPECT_FALSE(part);
    EXPECT_TRUE(ref);
    engine.SetTimeScale(0);
    test::StepFrames(engine, 600);
    EXPECT_TRUE(ref);
    engine.SetTimeScale(1);
    test::StepFrames(engine, 29);
    EXPECT_TRUE(ref);
    engine.Step(test::kFrame);
    EXPECT_FALSE(ref);
}

// Writes its object's name at each per-frame step.
class Roll : public Component {
    BH_COMPONENT(Roll, Component)
public:
    void OnFrame() override { Record(gameObject()->Name()); }
};
BH_REGISTER_AS(Roll, "CoreTestRoll")
void Roll::Reflect(TypeBuilder<Roll>&) {}

// Has a GUI pass (never run here: the test has no GUI system), so it joins the GUI list.
class Board : public Component {
    BH_COMPONENT(Board, Component)
public:
    void OnGui() override {}
};
BH_REGISTER_AS(Board, "CoreTestBoard")
void Board::Reflect(TypeBuilder<Board>&) {}

Routine Answer(Component* c) {
    Record(c->gameObject()->Name() + ":answers");
    co_return;
}

// Old and young objects and single components go every frame while new ones come: the frame
// steps, the object list, the tag list, the component list and the GUI list keep creation
// order, and every component left can still be given work.
TEST_F(CoreDestroy, ListsKeepCreationOrderThroughWavesOfDestruction) {
    std::vector<GameObject*> live;
    std::vector<Component*> parts;  // every live component, in creation order
    int made = 0;
    auto add = [&] {
        GameObject* g = engine.CreateObject("o" + std::to_string(made++));
        g->SetTag("CoreTestWave");
        live.push_back(g);
        parts.push_back(g->transform());
        parts.push_back(g->AddComponent<Roll>());
        if (made % 3 == 0) parts.push_back(g->AddComponent<Board>());
    };
    auto rolls = [&] {
        Lines names;
        for (Component* c : parts)
            if (dynamic_cast<Roll*>(c)) names.push_back(c->gameObject()->Name());
        return names;
    };
    for (int i = 0; i < 40; ++i) add();
    engine.Step(test::kFrame);  // all started (one destroyed before its start never steps)
    TakeTrace();
    for (int frame = 0; frame < 80; ++frame) {
        GameObject* old = live[(frame * 7) % live.size()];
        GameObject* young = live[live.size() - 1 - frame % 3];
        Component* alone = nullptr;  // a component destroyed without its object
        if (GameObject* g = live[(frame * 3 + 1) % live.size()]; frame % 4 == 0 && g != old && g != young)
            alone = frame % 8 == 0 && g->GetComponent<Board>() ? static_cast<Component*>(g->GetComponent<Board>())
                                                                : g->GetComponent<Roll>();
        engine.Destroy(old);
        engine.Destroy(young);
        engine.Destroy(alone);
        add();
        add();
        if (frame % 2 == 0) add();
        // What is destroyed in a frame still takes its step; what is new takes its first.
        const Lines steps = rolls();
        // The lists without what this frame destroys, made while it is still there to ask.
        for (GameObject* g : {old, young}) {
            std::erase(live, g);
            std::erase_if(parts, [g](Component* c) { return c->gameObject() == g; });
        }
        std::erase(parts, alone);
        engine.Step(test::kFrame);
        ASSERT_EQ(TakeTrace(), steps) << "frame " << frame;
        std::vector<GameObject*> tagged;
        engine.FindAllWithTag("CoreTestWave", tagged);
        std::vector<Component*> listed, boards, gui;
        for (Component* c : engine.AllComponents())
            if (c) listed.push_back(c);
        for (Component* c : parts)
            if (dynamic_cast<Board*>(c)) boards.push_back(c);
        for (Component* c : engine.GuiComponents())
            if (c) gui.push_back(c);
        ASSERT_EQ(engine.Objects(), live) << "frame " << frame;
        ASSERT_EQ(tagged, live) << "frame " << frame;
        ASSERT_EQ(listed, parts) << "frame " << frame;
        ASSERT_EQ(gui, boards) << "frame " << frame;
    }
    // Each one left is still known to the engine as live: it may start work.
    Lines expected;
    for (Component* c : parts)
        if (dynamic_cast<Roll*>(c)) {
            c->StartRoutine(Answer(c));
            expected.push_back(c->gameObject()->Name() + ":answers");
        }
    EXPECT_EQ(TakeTrace(), expected);
}

// A destruction hook may still change the tag of an object that went before it in the same
// batch: that object leaves the list it was in, which a search then never reads again (under
// the address sanitizer a freed object left in a list shows at the search).
TEST_F(CoreDestroy, AnObjectRetaggedAfterItWentStillLeavesItsList) {
    Life* first = Make("first");
    first->gameObject()->SetTag("CoreTestSquad");
    Life* second = Make("second");
    GameObject* gone = first->gameObject();
    second->onDestroyed = [gone] { gone->SetTag("CoreTestElsewhere"); };
    engine.Destroy(first->gameObject());
    engine.Destroy(second->gameObject());
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"first:destroyed", "second:destroyed"}));
    // New objects take the memory of the two that went.
    std::vector<GameObject*> fresh{Make("fresh")->gameObject(), Make("fresh")->gameObject()};
    for (GameObject* g : fresh) g->SetTag("CoreTestSquad");
    std::vector<GameObject*> squad, elsewhere;
    engine.FindAllWithTag("CoreTestSquad", squad);
    engine.FindAllWithTag("CoreTestElsewhere", elsewhere);
    EXPECT_EQ(squad, fresh);
    EXPECT_TRUE(elsewhere.empty());
}

// Delayed destructions that come due in the same frame go in the order they were asked for,
// whatever their times; those due in different frames, frame by frame.
TEST_F(CoreDestroy, DelayedDestructionsDueTogetherGoInTheOrderAsked) {
    Life* a = Make("a");
    Life* b = Make("b");
    Life* c = Make("c");
    Life* d = Make("d");
    Life* e = Make("e");
    engine.Destroy(a->gameObject(), 0.5f);
    engine.Destroy(e, 2.5f);
    engine.Destroy(b->gameObject(), 0.3f);
    engine.Destroy(d->gameObject(), 1.5f);
    engine.Destroy(c->gameObject(), 0.4f);
    engine.Destroy(a->gameObject(), 0.2f);  // asked twice: goes at the first
    engine.Step(1.0);
    EXPECT_EQ(TakeTrace(), (Lines{"a:destroyed", "b:destroyed", "c:destroyed"}));
    engine.Step(1.0);
    EXPECT_EQ(TakeTrace(), Lines{"d:destroyed"});
    engine.Step(1.0);
    EXPECT_EQ(TakeTrace(), Lines{"e:destroyed"});
}

// Counts the live instances of itself.
class Counted : public Component {
    BH_COMPONENT(Counted, Component)
public:
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    void OnDestroyed() override {
        // As a fallen troop leaves its body behind.
        if (gameObject()->Name() == "troop") engine().CreateObject("body")->AddComponent<Counted>();
    }
    static inline int alive = 0;
};
BH_REGISTER_AS(Counted, "CoreTestCounted")
void Counted::Reflect(TypeBuilder<Counted>&) {}

using CoreTeardown = CoreTest;

TEST_F(CoreTeardown, WhatDestructionHooksMakeAtTeardownGoesWithTheEngine) {
    {
        Engine engine;
        engine.CreateObject("troop")->AddComponent<Counted>();
        GameObject* squad = engine.CreateObject("squad");
        engine.CreateObject("troop", squad->transform())->AddComponent<Counted>();
        engine.Step(test::kFrame);
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// A type's deletion count moves exactly when one of its components' memory goes (so a pointer
// kept with the count can be trusted while the count stands), and no other type's deletions move it.
TEST_F(CoreTeardown, ATypesDeletionCountMovesWhenItsComponentsMemoryGoes) {
    const uint64_t& counted = Counted::StaticType().deletions;
    const uint64_t base = counted + static_cast<uint64_t>(Counted::alive);
    uint64_t made = 0;  // live ones plus deleted ones make what was made
    auto sameAsMemory = [&] { return counted + static_cast<uint64_t>(Counted::alive) == base + made; };
    {
        Engine engine;
        GameObject* a = engine.CreateObject("a");
        a->AddComponent<Counted>();
        GameObject* b = engine.CreateObject("b");
        Component* lone = b->AddComponent<Counted>();
        GameObject* parent = engine.CreateObject("parent");
        engine.CreateObject("child", parent->transform())->AddComponent<Counted>();
        GameObject* now = engine.CreateObject("now");
        now->AddComponent<Counted>();
        GameObject* other = engine.CreateObject("other");
        other->AddComponent<Life>();
        made = 4;
        engine.Step(test::kFrame);
        const uint64_t before = counted;

        engine.Destroy(other);  // another type
        engine.Step(test::kFrame);
        EXPECT_EQ(counted, before);

        engine.Destroy(a);
        engine.Destroy(lone);
        engine.Destroy(parent);
        EXPECT_EQ(counted, before) << "asked for, still live until the end of the frame";
        engine.Step(test::kFrame);
        EXPECT_EQ(counted, before + 3);
        EXPECT_TRUE(sameAsMemory());

        engine.DestroyImmediate(now);  // gone, its memory kept until the lists close up
        EXPECT_TRUE(sameAsMemory());
        engine.Step(test::kFrame);
        EXPECT_EQ(counted, before + 4);
        EXPECT_TRUE(sameAsMemory());

        engine.CreateObject("troop")->AddComponent<Counted>();  // leaves a body at teardown
        made = 6;
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_TRUE(sameAsMemory());
}

// ---------------------------------------------------------------- copies of live hierarchies

class Linker : public Component {
    BH_COMPONENT(Linker, Component)
public:
    Ref<GameObject> object;
    Ref<Transform> place;
    Ref<Linker> peer;
    std::vector<Ref<GameObject>> list;
    TemplateRef templ;
    int n = 0;
    float f = 0;
    std::string s;
    Vector3 v;
    bool flag = false;
    int secret = 0;
    bool createdHere = false;
    void OnCreate() override { createdHere = true; }
};
BH_REGISTER_AS(Linker, "CoreTestLinker")
void Linker::Reflect(TypeBuilder<Linker>& t) {
    t.Field("object", &Linker::object);
    t.Field("place", &Linker::place);
    t.Field("peer", &Linker::peer);
    t.Field("list", &Linker::list);
    t.Field("templ", &Linker::templ);
    t.Field("n", &Linker::n);
    t.Field("f", &Linker::f);
    t.Field("s", &Linker::s);
    t.Field("v", &Linker::v);
    t.Field("flag", &Linker::flag);
    t.Private("secret", &Linker::secret);
}

// root ─ child ─ grandchild (inactive), and an object outside the hierarchy.
class CoreClone : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        outside = engine.CreateObject("outside")->AddComponent<Linker>();
        root = engine.CreateObject("root")->AddComponent<Linker>();
        child = engine.CreateObject("child", root->transform())->AddComponent<Linker>();
        GameObject* g = engine.CreateObject("grandchild", child->transform());
        g->SetActive(false);
        grandchild = g->AddComponent<Linker>();

        root->object = child->gameObject();
        root->place = grandchild->transform();
        root->peer = child;
        root->list = {root->gameObject(), outside->gameObject(), grandchild->gameObject()};
        root->templ.object = child->gameObject();
        child->object = root->gameObject();
        child->peer = outside;
        child->place = outside->transform();
    }
    Engine engine{5};
    Linker *outside = nullptr, *root = nullptr, *child = nullptr, *grandchild = nullptr;
};

TEST_F(CoreClone, ReferencesInsideTheCopyFollowItAndReferencesOutsideStay) {
    GameObject* copy = engine.Clone(root->gameObject(), {}, {});
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->transform()->ChildCount(), 1u);
    GameObject* copyChild = copy->transform()->GetChild(0)->gameObject();
    ASSERT_EQ(copyChild->transform()->ChildCount(), 1u);
    GameObject* copyGrandchild = copyChild->transform()->GetChild(0)->gameObject();
    auto* r = copy->GetComponent<Linker>();
    auto* c = copyChild->GetComponent<Linker>();
    ASSERT_TRUE(r && c && copyGrandchild->GetComponent<Linker>());

    EXPECT_EQ(r->object.Get(), copyChild);
    EXPECT_EQ(r->place.Get(), copyGrandchild->transform());
    EXPECT_EQ(r->peer.Get(), c);
    EXPECT_EQ(r->list, (std::vector<Ref<GameObject>>{copy, outside->gameObject(), copyGrandchild}));
    EXPECT_EQ(r->templ.object.Get(), copyChild);
    EXPECT_EQ(c->object.Get(), copy);
    EXPECT_EQ(c->peer.Get(), outside);
    EXPECT_EQ(c->place.Get(), outside->transform());

    // The originals are untouched.
    EXPECT_EQ(root->object.Get(), child->gameObject());
    EXPECT_EQ(root->peer.Get(), child);
    EXPECT_EQ(child->object.Get(), root->gameObject());
}

TEST_F(CoreClone, CopiesFieldsFlagsAndPlacementAndRunsCreationOfActiveParts) {
    root->n = 7;
    root->f = 2.5f;
    root->s = "Panzer";
    root->v = {1, 2, 3};
    root->flag = true;
    root->secret = 99;
    root->guiDepth = -3;
    child->SetEnabled(false);
    child->gameObject()->SetTag("CoreTestTurret");
    child->gameObject()->SetLayer(9);
    child->transform()->SetLocalPosition({0, 1, 2});
    child->transform()->SetLocalEulerAngles({0, 90, 0});
    child->transform()->SetLocalScale({2, 2, 2});

    Quaternion turn = Quaternion::Euler(0, 180, 0);
    GameObject* copy = engine.Clone(root->gameObject(), {10, 0, 0}, turn);
    auto* r = copy->GetComponent<Linker>();
    EXPECT_EQ(r->n, 7);
    EXPECT_EQ(r->f, 2.5f);
    EXPECT_EQ(r->s, "Panzer");
    EXPECT_EQ(r->v, (Vector3{1, 2, 3}));
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->secret, 99);
    EXPECT_EQ(r->guiDepth, -3);
    EXPECT_TRUE(r->createdHere);
    EXPECT_EQ(copy->Name(), "root");

    Transform* ct = copy->transform()->GetChild(0);
    auto* c = ct->gameObject()->GetComponent<Linker>();
    EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(ct->gameObject()->Name(), "child");
    EXPECT_EQ(ct->gameObject()->Tag(), "CoreTestTurret");
    EXPECT_EQ(ct->gameObject()->Layer(), 9);
    EXPECT_EQ(ct->LocalPosition(), (Vector3{0, 1, 2}));
    EXPECT_EQ(ct->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_NEAR(ct->LocalEulerAngles().y, 90, 1e-3);
    // World placement follows the copy's root: turned half round, so local +z is world -z.
    Vector3 p = ct->Position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 1, 1e-4);
    EXPECT_NEAR(p.z, -2, 1e-4);

    // The inactive grandchild is copied inactive and is created on its first activation.
    GameObject* cg = ct->GetChild(0)->gameObject();
    EXPECT_FALSE(cg->ActiveSelf());
    EXPECT_FALSE(cg->GetComponent<Linker>()->createdHere);
    cg->SetActive(true);
    EXPECT_TRUE(cg->GetComponent<Linker>()->createdHere);
    EXPECT_EQ(engine.FindWithTag("CoreTestTurret"), child->gameObject()) << "the original comes first";
}

}  // namespace
}  // namespace bh
