/*
 * Checks when components wake and when they count as live, as objects are switched, moved, built
 * and copied. The first test switches on a parent with a child added while it was off, then reads
 * a flag set in the parent's creation step and the trace line left by the child's. The second runs
 * a table of changes against one engine. Its rows share the same objects, so each starts from the
 * state the rows before it left, and their order matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core_test_util.h"
#include "platform/core/game_object.h"

namespace bh {
namespace {

class ActivationTestPart : public Component {
    BH_COMPONENT(ActivationTestPart, Component)
public:
    void OnCreate() override { test::Record("part:create"); }
};

// On creation, looks for an active child component, as a vehicle looks for its turret.
class ActivationTestSeeker : public Component {
    BH_COMPONENT(ActivationTestSeeker, Component)
public:
    bool foundChild = false;
    // The search skips inactive children by default, so the flag turns true only if the child
    // already counts as active when the parent's creation step runs.
    void OnCreate() override { foundChild = gameObject()->GetComponentInChildren<ActivationTestPart>() != nullptr; }
};

BH_REGISTER(ActivationTestSeeker)
void ActivationTestSeeker::Reflect(TypeBuilder<ActivationTestSeeker>&) {}
BH_REGISTER(ActivationTestPart)
void ActivationTestPart::Reflect(TypeBuilder<ActivationTestPart>&) {}

using ActivationTest = test::CoreTest;

TEST_F(ActivationTest, AParentSwitchedOnFindsItsChildrenActiveInItsCreationStep) {
    Engine engine;
    GameObject* root = engine.CreateObject("Vehicle");
    root->SetActive(false);
    auto* seeker = root->AddComponent<ActivationTestSeeker>();
    GameObject* turret = engine.CreateObject("Turret", root->transform());
    turret->AddComponent<ActivationTestPart>();
    // Adding components under a switched-off parent runs no creation step, so nothing has been
    // recorded yet.
    EXPECT_TRUE(test::TakeTrace().empty());
    root->SetActive(true);
    EXPECT_TRUE(seeker->foundChild);
    // The seeker records nothing, so this single line shows that the child's creation step ran
    // inside SetActive, and just once.
    EXPECT_EQ(test::TakeTrace(), (std::vector<std::string>{"part:create"}));
}

// Every component's active-and-enabled state against its definition (enabled, on an object
// active in the hierarchy), after each kind of change that can alter it.
TEST_F(ActivationTest, ActiveAndEnabledFollowsEveryChangeOfFlagOrHierarchy) {
    Engine engine;
    GameObject* base = engine.CreateObject("Base");
    GameObject* tent = engine.CreateObject("Tent", base->transform());
    GameObject* medic = engine.CreateObject("Medic", tent->transform());
    auto* part = medic->AddComponent<ActivationTestPart>();
    GameObject* shed = engine.CreateObject("Shed");
    shed->SetActive(false);
    GameObject* built = nullptr;
    GameObject* copy = nullptr;
    struct Change {
        const char* what;
        std::function<void()> make;
        // Worked out by hand for `part` alone; other components are checked against the definition
        // in the loop below.
        bool partLive;  // expected for `part`
    };
    // Rows build on each other. With the grandparent off, switching `part` off and on leaves it
    // enabled but hidden, so false is expected until the grandparent returns. From "itself off" to
    // "itself on" the medic stays inactive, so the rows between expect false whatever they build
    // or copy.
    const std::vector<Change> changes{
        {"made", [] {}, true},
        {"switched off", [&] { part->SetEnabled(false); }, false},
        {"switched on", [&] { part->SetEnabled(true); }, true},
        {"grandparent off", [&] { base->SetActive(false); }, false},
        {"switched off and on while hidden", [&] { part->SetEnabled(false), part->SetEnabled(true); }, false},
        {"grandparent on", [&] { base->SetActive(true); }, true},
        {"moved under an inactive object", [&] { medic->transform()->SetParent(shed->transform()); }, false},
        {"component added there", [&] { shed->AddComponent<ActivationTestPart>(); }, false},
        {"that object switched on", [&] { shed->SetActive(true); }, true},
        {"moved back out", [&] { medic->transform()->SetParent(tent->transform()); }, true},
        {"itself off", [&] { medic->SetActive(false); }, false},
        {"built inactive under construction",
         [&] {
             // Switched off before construction finishes, so the object enters the game already
             // inactive.
             built = engine.NewObjectUnderConstruction("Built");
             engine.AddComponentUnderConstruction(built, ActivationTestPart::StaticType());
             built->SetActive(false);
             engine.FinishConstruction({built});
         },
         false},
        {"built under construction",
         [&] {
             GameObject* g = engine.NewObjectUnderConstruction("Built2");
             engine.AddComponentUnderConstruction(g, ActivationTestPart::StaticType());
             engine.FinishConstruction({g});
         },
         false},
        {"a copy of the hidden medic, and of the base", [&] { copy = engine.Clone(medic, {}, {}), engine.Clone(base, {}, {}); }, false},
        {"itself on", [&] { medic->SetActive(true); }, true},
        {"the copy switched on", [&] { copy->SetActive(true); }, true},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_EQ(part->IsActiveAndEnabled(), c.partLive) << c.what;
        // Covers the components added to the shed, the built objects and the copies too, so a
        // change that leaves some other component's state stale fails here.
        for (Component* each : engine.AllComponents()) {
            if (!each) continue;
            const bool live = each->Enabled() && each->gameObject()->ActiveInHierarchy();
            EXPECT_EQ(each->IsActiveAndEnabled(), live) << c.what << ": " << each->Type().name << " of "
                                                        << each->gameObject()->Name();
        }
    }
}

}  // namespace
}  // namespace bh
