// Finding objects by tag and components by type: active objects only, in creation order, and
// tags that change at run time.
#include <functional>

#include "core_test_util.h"
#include "platform/core/game_object.h"

namespace bh {
namespace {

using test::CoreTest;
using Objects = std::vector<GameObject*>;

class Medic : public Component {
    BH_COMPONENT(Medic, Component)
};
BH_REGISTER_AS(Medic, "CoreTestMedic")
void Medic::Reflect(TypeBuilder<Medic>&) {}

class CoreFind : public CoreTest {
protected:
    // The tag is set after creation, so each tagged object also passes through a retag.
    GameObject* Make(const char* name, const char* tag, Transform* parent = nullptr) {
        GameObject* g = engine.CreateObject(name, parent);
        g->SetTag(tag);
        return g;
    }
    // Starts from an empty vector, so the result holds the matches of this search alone.
    Objects AllWithTag(const char* tag) {
        Objects out;
        engine.FindAllWithTag(tag, out);
        return out;
    }
    Engine engine{2};
};

TEST_F(CoreFind, FindWithTagReturnsActiveObjectsOnlyFirstCreatedFirst) {
    // Created before `first`, so a search that ignored activity would return this one.
    GameObject* asleep = Make("asleep", "CoreTestEnemy");
    asleep->SetActive(false);
    GameObject* bunker = Make("bunker", "Untagged");
    bunker->SetActive(false);
    // Its own flag is on, but the inactive bunker above it hides it from searches.
    Make("inside", "CoreTestEnemy", bunker->transform());
    GameObject* first = Make("first", "CoreTestEnemy");
    GameObject* second = Make("second", "CoreTestEnemy");

    EXPECT_EQ(engine.FindWithTag("CoreTestEnemy"), first);
    EXPECT_EQ(AllWithTag("CoreTestEnemy"), (Objects{first, second}));
    EXPECT_EQ(engine.FindWithTag("CoreTestNobody"), nullptr);
    EXPECT_TRUE(AllWithTag("CoreTestNobody").empty());

    asleep->SetActive(true);
    bunker->SetActive(true);
    EXPECT_EQ(engine.FindWithTag("CoreTestEnemy"), asleep);
    // Switching on the bunker also reveals `inside`, so the four are asleep, inside, first and
    // second.
    EXPECT_EQ(AllWithTag("CoreTestEnemy").size(), 4u);
    first->SetActive(false);
    // Without `first` the list is asleep, inside, second, which puts `second` at index 2.
    EXPECT_EQ(AllWithTag("CoreTestEnemy")[2], second);
}

TEST_F(CoreFind, ChangingATagMovesTheObjectAndKeepsCreationOrder) {
    GameObject* a = Make("a", "CoreTestAlly");
    GameObject* b = Make("b", "CoreTestAlly");
    GameObject* c = Make("c", "CoreTestAlly");

    // The text is joined at run time, so a match has to depend on the tag's content and not on
    // which string object holds it.
    a->SetTag(std::string("CoreTestAlly") + "Injured");  // tags built at run time
    EXPECT_TRUE(a->CompareTag("CoreTestAllyInjured"));
    EXPECT_EQ(engine.FindWithTag("CoreTestAlly"), b);
    c->SetTag("CoreTestAllyInjured");
    EXPECT_EQ(AllWithTag("CoreTestAllyInjured"), (Objects{a, c}));
    EXPECT_EQ(AllWithTag("CoreTestAlly"), (Objects{b}));

    // Healed in the opposite order: each one goes back to its place in creation order.
    c->SetTag("CoreTestAlly");
    a->SetTag("CoreTestAlly");
    // `a` was retagged last but comes out first: a returning object is placed by creation order,
    // not added at the end.
    EXPECT_EQ(AllWithTag("CoreTestAlly"), (Objects{a, b, c}));
    EXPECT_TRUE(AllWithTag("CoreTestAllyInjured").empty());

    b->SetTag("Untagged");
    Objects untagged = AllWithTag("Untagged");
    // Checks membership only, so other untagged objects would not upset the test.
    EXPECT_NE(std::find(untagged.begin(), untagged.end(), b), untagged.end());
    EXPECT_EQ(AllWithTag("CoreTestAlly"), (Objects{a, c}));

    // An object retagged while its destruction is pending leaves the new list at the end of the frame.
    engine.Destroy(c);
    c->SetTag("CoreTestAllyInjured");
    // Destroy waits for the end of the frame, so `c` can still be found under its new tag until
    // the Step below.
    EXPECT_EQ(engine.FindWithTag("CoreTestAllyInjured"), c);
    engine.Step(test::kFrame);
    EXPECT_EQ(engine.FindWithTag("CoreTestAllyInjured"), nullptr);
    EXPECT_EQ(AllWithTag("CoreTestAlly"), (Objects{a}));
}

// Destroyed objects leave their tag lists in one pass at the end of the frame; until then searches
// skip them, and retagging a neighbour keeps creation order. (Under the address sanitizer a freed
// object left in a list shows at the searches after the frame.)
TEST_F(CoreFind, DestroyedObjectsLeaveTheirTagListsByTheEndOfTheFrame) {
    Objects made;
    for (int i = 0; i < 6; ++i) made.push_back(Make("crowd", "CoreTestCrowd"));
    engine.DestroyImmediate(made[1]);
    engine.Destroy(made[3]);
    engine.DestroyImmediate(made[4]);
    // DestroyImmediate hides objects 1 and 4 from searches at once, while 3, passed to Destroy, is
    // still found. That leaves 0, 2, 3 and 5.
    EXPECT_EQ(AllWithTag("CoreTestCrowd"), (Objects{made[0], made[2], made[3], made[5]}));
    // Leaves and rejoins the list between the destructions and the end of the frame, so its place
    // must come out right while removals are still outstanding.
    made[2]->SetTag("Untagged");
    made[2]->SetTag("CoreTestCrowd");
    engine.Step(test::kFrame);
    EXPECT_EQ(AllWithTag("CoreTestCrowd"), (Objects{made[0], made[2], made[5]}));
    GameObject* late = Make("late", "CoreTestCrowd");
    made[0]->SetTag("Untagged");
    made[0]->SetTag("CoreTestCrowd");
    // Object 0 rejoined after `late` was added, yet returns to the front.
    EXPECT_EQ(AllWithTag("CoreTestCrowd"), (Objects{made[0], made[2], made[5], late}));
}

TEST_F(CoreFind, FindAllByTypeSkipsInactiveObjectsInCreationOrder) {
    Medic* first = Make("first", "Untagged")->AddComponent<Medic>();
    GameObject* off = Make("off", "Untagged");
    off->AddComponent<Medic>();
    off->SetActive(false);
    GameObject* tent = Make("tent", "Untagged");
    tent->SetActive(false);
    // The object is active by its own flag and hidden only by its parent, whereas `off` is
    // switched off itself. The search must skip both.
    Make("inTent", "Untagged", tent->transform())->AddComponent<Medic>();
    Medic* last = Make("last", "Untagged")->AddComponent<Medic>();

    std::vector<Medic*> all;
    engine.FindAll(all);
    EXPECT_EQ(all, (std::vector<Medic*>{first, last}));
    EXPECT_EQ(engine.FindFirst<Medic>(), first);
    first->gameObject()->SetActive(false);
    // With `first` inactive, the search passes over `off` and the one in the tent and reaches
    // `last`.
    EXPECT_EQ(engine.FindFirst<Medic>(), last);
    last->gameObject()->SetActive(false);
    EXPECT_EQ(engine.FindFirst<Medic>(), nullptr);
}

// Callers keep what FindFirst/FindAll found while SceneChanges stays the same: every change a
// search could see moves it, and a frame without one leaves it.
TEST_F(CoreFind, SceneChangesMoveWithEveryChangeASearchCouldSee) {
    GameObject* tent = Make("tent", "Untagged");
    GameObject* inside = Make("inside", "Untagged", tent->transform());
    Medic* medic = inside->AddComponent<Medic>();
    // Filled in by one row and finished by the next, so those two rows must stay in this order.
    GameObject* built = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an object made", [&] { Make("more", "Untagged"); }},
        {"a component added", [&] { tent->AddComponent<Medic>(); }},
        {"the parent switched off", [&] { tent->SetActive(false); }},
        {"and on", [&] { tent->SetActive(true); }},
        {"an object under construction", [&] { built = engine.NewObjectUnderConstruction("built"); }},
        {"brought into the game", [&] { engine.FinishConstruction({built}); }},
        {"a component destroyed",
         [&] {
             // Destroy only marks the component, so a frame is run to complete the removal before
             // the counter is compared. This row must also come before the one that destroys
             // `inside`, which owns the component.
             engine.Destroy(medic);
             engine.Step(0.02);
         }},
        {"an object destroyed",
         [&] {
             engine.Destroy(inside);
             engine.Step(0.02);
         }},
    };
    engine.Step(0.02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read afresh for each row, so every change has to move the counter by itself. The amount
        // is not checked, only that it differs.
        const uint64_t before = engine.SceneChanges();
        c.change();
        EXPECT_NE(engine.SceneChanges(), before);
    }
    const uint64_t settled = engine.SceneChanges();
    engine.Step(0.02);
    tent->SetTag("CoreTestMoved");
    tent->SetActive(true);  // already on
    // An ordinary frame, a new tag and a SetActive that changes nothing all leave the counter
    // alone. Because retagging does not move it, it cannot tell a caller that a kept FindWithTag
    // result is out of date.
    EXPECT_EQ(engine.SceneChanges(), settled);
}

// The tree is tank over turret over gun, with an inactive hatch beside the turret. Gun is the one
// object without a Medic, so its lookups show which way each search goes.
TEST_F(CoreFind, LookupThroughTheHierarchy) {
    GameObject* tank = Make("tank", "Untagged");
    Medic* onTank = tank->AddComponent<Medic>();
    GameObject* turret = Make("turret", "Untagged", tank->transform());
    Medic* onTurret = turret->AddComponent<Medic>();
    GameObject* gun = Make("gun", "Untagged", turret->transform());
    GameObject* hatch = Make("hatch", "Untagged", tank->transform());
    hatch->SetActive(false);
    Medic* inHatch = hatch->AddComponent<Medic>();

    EXPECT_EQ(gun->GetComponent<Medic>(), nullptr);
    EXPECT_EQ(gun->GetComponentInParent<Medic>(), onTurret) << "nearest first";
    EXPECT_EQ(turret->GetComponentInParent<Medic>(), onTurret) << "self first";
    EXPECT_EQ(tank->GetComponentInChildren<Medic>(), onTank);
    // The child search looks at the object itself and below, never up, so the Medic on the turret
    // is not found.
    EXPECT_EQ(gun->GetComponentInChildren<Medic>(), nullptr);

    std::vector<Medic*> active, everything;
    tank->GetComponentsInChildren(active);
    // The second argument includes inactive objects, which adds the one in the hatch.
    tank->GetComponentsInChildren(everything, true);
    EXPECT_EQ(active, (std::vector<Medic*>{onTank, onTurret}));
    EXPECT_EQ(everything, (std::vector<Medic*>{onTank, onTurret, inHatch}));
    // The starting object gets no exception: an inactive hatch hides even its own component unless
    // inactive ones are asked for.
    EXPECT_EQ(hatch->GetComponentInChildren<Medic>(), nullptr);
    EXPECT_EQ(hatch->GetComponentInChildren<Medic>(true), inHatch);
}

}  // namespace
}  // namespace bh
