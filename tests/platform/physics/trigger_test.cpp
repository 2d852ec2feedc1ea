// Trigger volumes: one enter and one leave per stay, however the stay ends; volumes switched on
// or spawned over colliders; which pairs raise events; handlers that change the world.
#include "physics_test_util.h"

namespace bh::phys_test {
namespace {

using Lines = std::vector<std::string>;

class PhysTrigger : public PhysicsTest {
public:
    // A 4-unit trigger box at the origin and a troop capsule (no rigid body) far from it.
    void SetUp() override {
        PhysicsTest::SetUp();
        zone = Box("zone", {0, 0, 0}, {4, 4, 4}, true);
        troop = Capsule("troop", {10, 0, 0}, 0.4f, 2);
        Frames(2);
        TakeTrace();
    }
    void MoveTroop(Vector3 to) { troop->transform()->SetPosition(to); }
    BoxCollider* zone = nullptr;
    CapsuleCollider* troop = nullptr;
};

TEST_F(PhysTrigger, EnterAndLeaveOnceEachOnBothSides) {
    MoveTroop({0, 0, 0});  // an agent moves the capsule by its transform
    Frames(1);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:enter:troop", "troop:enter:zone"}));
    Frames(30);
    MoveTroop({0.5f, 0, 0});
    Frames(30);
    EXPECT_TRUE(TakeTrace().empty());
    MoveTroop({10, 0, 0});
    Frames(1);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:troop", "troop:leave:zone"}));
    Frames(10);
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(PhysTrigger, AStayEndedBySwitchingOffDestroyingOrDeactivatingLeavesOnce) {
    struct Case {
        const char* what;
        std::function<void(PhysTrigger&)> end;
        Lines leaves;  // a destroyed side hears nothing
    } cases[] = {
        {"troop destroyed", [](PhysTrigger& t) { t.engine.Destroy(t.troop->gameObject()); }, {"zone:leave:troop"}},
        {"troop collider off",
         [](PhysTrigger& t) { t.troop->SetEnabled(false); },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"troop deactivated",
         [](PhysTrigger& t) { t.troop->gameObject()->SetActive(false); },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"troop collider destroyed",
         [](PhysTrigger& t) { t.engine.Destroy(t.troop); },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"zone destroyed", [](PhysTrigger& t) { t.engine.Destroy(t.zone->gameObject()); }, {"troop:leave:zone"}},
        {"zone collider off",
         [](PhysTrigger& t) { t.zone->SetEnabled(false); },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"zone deactivated",
         [](PhysTrigger& t) { t.zone->gameObject()->SetActive(false); },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"zone stops being a trigger",
         [](PhysTrigger& t) { t.zone->isTrigger = false; },
         {"zone:leave:troop", "troop:leave:zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a fresh pair, made the same way as the fixture's.
        zone = Box("zone", {50, 0, 0}, {4, 4, 4}, true);
        troop = Capsule("troop", {50, 0, 0}, 0.4f, 2);
        Ref<GameObject> zoneObject = zone->gameObject(), troopObject = troop->gameObject();
        Frames(1);
        ASSERT_EQ(TakeTrace(), (Lines{"zone:enter:troop", "troop:enter:zone"}));
        c.end(*this);
        Frames(1);
        EXPECT_EQ(TakeTrace(), c.leaves);
        Frames(5);
        EXPECT_TRUE(TakeTrace().empty());
        engine.Destroy(zoneObject.Get());
        engine.Destroy(troopObject.Get());
        Frames(1);
        TakeTrace();
    }
}

TEST_F(PhysTrigger, SwitchedBackOnInsideEntersAgain) {
    MoveTroop({0, 0, 0});
    Frames(1);
    TakeTrace();
    troop->SetEnabled(false);
    Frames(3);
    troop->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:troop", "troop:leave:zone", "zone:enter:troop", "troop:enter:zone"}));
}

TEST_F(PhysTrigger, LeaveCausedWithinTheFrameArrivesBeforeTheFrameEnds) {
    MoveTroop({0, 0, 0});
    Frames(1);
    TakeTrace();
    // The troop's own per-frame step switches its capsule off (an injured troop).
    troop->gameObject()->GetComponent<Probe>()->onFrame = [this] { troop->SetEnabled(false); };
    engine.Step(test::kPhysicsFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:troop", "troop:leave:zone"}));
}

TEST_F(PhysTrigger, AVolumeSwitchedOnOrSpawnedOverCollidersEntersEachOfThem) {
    // An air strike's explosion volume waits switched off over two troops.
    GameObject* blast = engine.CreateObject("blast");
    blast->SetActive(false);
    blast->AddComponent<Probe>();
    blast->AddComponent<SphereCollider>()->isTrigger = true;
    blast->GetComponent<SphereCollider>()->radius = 3;
    blast->transform()->SetPosition({20, 0, 0});
    Capsule("a", {21, 0, 0}, 0.4f, 2);
    Capsule("b", {19, 0, 1}, 0.4f, 2);
    Frames(3);
    EXPECT_TRUE(TakeTrace().empty());
    blast->SetActive(true);
    Frames(1);
    Lines got = TakeTrace();
    EXPECT_EQ(Count(got, "blast:enter:a"), 1);
    EXPECT_EQ(Count(got, "blast:enter:b"), 1);
    EXPECT_EQ(Count(got, "a:enter:blast"), 1);
    EXPECT_EQ(got.size(), 4u);

    // A copy spawned over them enters them as well.
    TemplateRef ref;
    ref.object = blast;
    GameObject* copy = engine.Spawn(ref, {20, 0, 0});
    copy->SetName("copy");
    Frames(1);
    got = TakeTrace();
    EXPECT_EQ(Count(got, "copy:enter:a"), 1);
    EXPECT_EQ(Count(got, "copy:enter:b"), 1);
}

TEST_F(PhysTrigger, WhichPairsRaiseEvents) {
    // Every solid collider meets every trigger, whatever moves it; triggers ignore each other
    // and the colliders of their own object or rigid body.
    Box("wall", {0, -1.5f, 0}, {1, 1, 1});             // static
    Box("other zone", {0, 1.5f, 0}, {1, 1, 1}, true);  // another trigger
    Mover("player", {1, -1, 0});                       // character mover
    Rigidbody* lift = Ball("lift", {-1, 0, 1}, 0.3f);
    lift->isKinematic = true;                                           // kinematic body
    Ball("shell", {-1, 0, -1}, 0.3f);                                   // dynamic body
    zone->gameObject()->AddComponent<SphereCollider>()->radius = 0.5f;  // on the trigger's own object
    Frames(1);
    Lines got = TakeTrace();
    for (const char* name : {"wall", "player", "lift", "shell"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Count(got, std::string("zone:enter:") + name), 1);
        EXPECT_EQ(Count(got, std::string(name) + ":enter:zone"), 1);
    }
    EXPECT_FALSE(Contains(got, "zone:enter:other zone"));
    EXPECT_FALSE(Contains(got, "other zone:enter:zone"));
    EXPECT_FALSE(Contains(got, "zone:enter:zone"));
    // The other trigger sees the solid colliders it overlaps, not this one.
    EXPECT_EQ(got.size(), 8u);
}

TEST_F(PhysTrigger, TheRigidBodysObjectHearsOfItsChildCollider) {
    GameObject* tank = Object("tank", {0, 0, 10});
    tank->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* hull = Object("hull", {0, 0, 10});
    hull->transform()->SetParent(tank->transform());
    hull->AddComponent<BoxCollider>()->size = {1, 1, 1};
    Frames(1);
    TakeTrace();
    tank->transform()->SetPosition({0, 0, 0});
    Frames(1);
    Lines got = TakeTrace();
    EXPECT_EQ(got, (Lines{"zone:enter:hull", "hull:enter:zone", "tank:enter:zone"}));
    EXPECT_EQ(hull->GetComponent<BoxCollider>()->AttachedRigidbody(), tank->GetComponent<Rigidbody>());
}

TEST_F(PhysTrigger, HandlersMayDestroyAndSwitchOffWhatTheyHear) {
    CapsuleCollider* second = Capsule("second", {0, 0, 10}, 0.4f, 2);
    GameObject* bystander = Object("bystander", {30, 0, 0});
    auto* probe = zone->gameObject()->GetComponent<Probe>();
    probe->onEnter = [&](Collider* other) {
        if (other->gameObject()->Name() != "troop") return;
        other->SetEnabled(false);  // leaves at once, inside this delivery
        engine.Destroy(bystander);
        engine.Destroy(zone->gameObject());  // the volume goes at the end of the frame
    };
    MoveTroop({0, 0, 0});
    second->transform()->SetPosition({0, 0, 1});
    Frames(1);
    Lines got = TakeTrace();
    EXPECT_EQ(Count(got, "zone:enter:troop"), 1);
    EXPECT_EQ(Count(got, "zone:leave:troop"), 1);
    EXPECT_EQ(Count(got, "troop:leave:zone"), 1);
    EXPECT_EQ(Count(got, "zone:enter:second"), 1);
    EXPECT_EQ(Count(got, "second:leave:zone"), 1);  // the volume's destruction
    Frames(3);
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(World().ColliderCount(), 1u);  // only `second` is left in the world
}

TEST_F(PhysTrigger, AHandlerThatClearsTheSceneAtOnceEndsTheDeliverySafely) {
    // As an immediate scene load does: everything goes before the handler returns.
    Capsule("second", {0, 0, 1}, 0.4f, 2);
    zone->gameObject()->GetComponent<Probe>()->onEnter = [this](Collider*) { engine.DestroySceneObjects(); };
    MoveTroop({0, 0, 0});
    Frames(3);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:enter:troop"}));
    EXPECT_EQ(World().ColliderCount(), 0u);
}

TEST_F(PhysTrigger, StaysAreTestedAgainWhenEitherSideChangesShapeOrPlace) {
    // A pair whose sides neither moved nor changed keeps its last answer; any change asks again.
    MoveTroop({0, 0, 0});
    Frames(1);
    TakeTrace();
    struct Case {
        const char* what;
        std::function<void(PhysTrigger&)> change;
        Lines events;
    } cases[] = {
        {"teleported within the volume", [](PhysTrigger& t) { t.MoveTroop({1, 0, 0}); }, {}},
        {"the volume shrinks away from it",
         [](PhysTrigger& t) { t.zone->size = {1, 4, 1}; },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"its capsule grows back into it",
         [](PhysTrigger& t) { t.troop->radius = 0.6f; },
         {"zone:enter:troop", "troop:enter:zone"}},
        {"and shrinks back out of it",
         [](PhysTrigger& t) { t.troop->radius = 0.4f; },
         {"zone:leave:troop", "troop:leave:zone"}},
        {"the volume is turned onto it",
         [](PhysTrigger& t) { t.zone->transform()->SetEulerAngles({0, 0, 90}); },
         {"zone:enter:troop", "troop:enter:zone"}},
        {"teleported out and back within one frame",
         [](PhysTrigger& t) {
             t.MoveTroop({10, 0, 0});
             t.MoveTroop({1, 0, 0});
         },
         {}},
        {"the volume is moved off it",
         [](PhysTrigger& t) { t.zone->transform()->SetPosition({-10, 0, 0}); },
         {"zone:leave:troop", "troop:leave:zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        Frames(1);
        EXPECT_EQ(TakeTrace(), c.events);
        Frames(3);
        EXPECT_TRUE(TakeTrace().empty());
    }
}

TEST_F(PhysTrigger, ACompoundBodyRebuiltInsideKeepsItsOtherCollidersStay) {
    // A kinematic cart with two boxes stands in the volume; one box is switched off, the body is
    // rebuilt around the other, which stays in without a new enter.
    GameObject* cart = Object("cart", {0, 0, 0});
    cart->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* front = Object("front", {0.5f, 0, 0});
    front->transform()->SetParent(cart->transform());
    front->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    GameObject* back = Object("back", {-0.5f, 0, 0});
    back->transform()->SetParent(cart->transform());
    back->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    Frames(1);
    EXPECT_EQ(Count(TakeTrace(), "zone:enter:front"), 1);
    front->GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:front", "front:leave:zone", "cart:leave:zone"}));
    cart->transform()->SetPosition({10, 0, 0});
    Frames(1);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:leave:back", "back:leave:zone", "cart:leave:zone"}));
}

TEST_F(PhysTrigger, NoStepsNoEventsAtTimeScaleZero) {
    engine.SetTimeScale(0);
    MoveTroop({0, 0, 0});
    Frames(10);
    EXPECT_TRUE(TakeTrace().empty());
    engine.SetTimeScale(1);
    Frames(2);
    EXPECT_EQ(TakeTrace(), (Lines{"zone:enter:troop", "troop:enter:zone"}));
}

}  // namespace
}  // namespace bh::phys_test
