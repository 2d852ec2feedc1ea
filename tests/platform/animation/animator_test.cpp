#include <cmath>
#include <functional>
#include <sstream>

#include "animation_test_util.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace bh {
namespace {

using test::AnimationTest;
using test::CountLogLines;
using test::kAnimFrame;

// Records the animation events it receives, with the game time they arrived at.
class AnimTestProbe : public Component {
    BH_COMPONENT(AnimTestProbe, Component)
public:
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;  // runs after recording (re-entrancy tests)

    void Shoot() { Record("Shoot"); }
    void Step() { Record("Step"); }
    void Zoom(float f) {
        std::ostringstream s;
        s << "Zoom " << f;
        Record(s.str());
    }
    void Count(int i) { Record("Count " + std::to_string(i)); }
    void Say(const std::string& text) { Record("Say " + text); }

private:
    void Record(const std::string& what) {
        calls.push_back(what);
        if (onCall) onCall(what);
    }
};
BH_REGISTER(AnimTestProbe)
void AnimTestProbe::Reflect(TypeBuilder<AnimTestProbe>& t) {
    t.Method("Shoot", &AnimTestProbe::Shoot);
    t.Method("Step", &AnimTestProbe::Step);
    t.Method("Zoom", &AnimTestProbe::Zoom);
    t.Method("Count", &AnimTestProbe::Count);
    t.Method("Say", &AnimTestProbe::Say);
}

// Another component type on the same object, with only one of the operations.
class AnimTestListener : public Component {
    BH_COMPONENT(AnimTestListener, Component)
public:
    std::vector<std::string> heard;
    void Say(const std::string& text) { heard.push_back(text); }
};
BH_REGISTER(AnimTestListener)
void AnimTestListener::Reflect(TypeBuilder<AnimTestListener>& t) { t.Method("Say", &AnimTestListener::Say); }

// Sets a trigger in its per-frame step, before the frame's animation phase.
class AnimTestWriter : public Component {
    BH_COMPONENT(AnimTestWriter, Component)
public:
    Ref<Animator> target;
    bool armed = false;
    void OnFrame() override {
        if (armed && target) target->SetTrigger("Fire");
        armed = false;
    }
};
BH_REGISTER(AnimTestWriter)
void AnimTestWriter::Reflect(TypeBuilder<AnimTestWriter>& t) { t.Field("target", &AnimTestWriter::target); }

// A soldier: Animator + probe + listener on the root, Arm/Hand below with a probe on Arm.
class AnimatorTest : public AnimationTest {
protected:
    void Build(AssetRef<AnimatorController> c) {
        root = engine.CreateObject("Soldier");
        arm = engine.CreateObject("Arm", root->transform());
        hand = engine.CreateObject("Hand", arm->transform());
        anim = root->AddComponent<Animator>();
        anim->SetController(c);
        probe = root->AddComponent<AnimTestProbe>();
        listener = root->AddComponent<AnimTestListener>();
        armProbe = arm->AddComponent<AnimTestProbe>();
    }
    void BuildSoldier() { Build(Load("controllers/soldier.json")); }
    void Run(double seconds) { test::StepSeconds(engine, seconds, kAnimFrame); }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> c;
        c.swap(probe->calls);
        return c;
    }

    Engine engine;
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
    Animator* anim = nullptr;
    AnimTestProbe* probe = nullptr;
    AnimTestListener* listener = nullptr;
    AnimTestProbe* armProbe = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(AnimatorTest, ParametersOfEachKindReadBackAndMissingOnesReadFalse) {
    BuildSoldier();
    EXPECT_FALSE(anim->GetBool("Moving"));
    EXPECT_EQ(anim->GetInteger("Pose"), 2);  // defaults from the file
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.5f);

    anim->SetBool("Moving", true);
    anim->SetInteger("Pose", -7);
    anim->SetFloat("Speed", 3.25f);
    EXPECT_TRUE(anim->GetBool("Moving"));
    EXPECT_EQ(anim->GetInteger("Pose"), -7);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 3.25f);

    // Triggers read as bools; SetBool sets and clears them.
    anim->SetTrigger("Dead");
    EXPECT_TRUE(anim->GetBool("Dead"));
    anim->ResetTrigger("Dead");
    EXPECT_FALSE(anim->GetBool("Dead"));
    anim->SetBool("Dead", true);
    EXPECT_TRUE(anim->GetBool("Dead"));
    anim->SetBool("Dead", false);
    EXPECT_FALSE(anim->GetBool("Dead"));

    // Another kind's write changes nothing.
    anim->SetFloat("Moving", 0);
    anim->SetInteger("Speed", 9);
    anim->SetTrigger("Moving");
    EXPECT_TRUE(anim->GetBool("Moving"));
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 3.25f);
    EXPECT_EQ(anim->GetFloat("Pose"), 0.0f);

    // A parameter the controller lacks: nothing happens, reads give false/0, one info line.
    for (int i = 0; i < 3; ++i) {
        anim->SetBool("Crouch", true);
        anim->SetTrigger("Crouch");
        anim->SetFloat("Crouch", 1);
        EXPECT_FALSE(anim->GetBool("Crouch"));
        EXPECT_EQ(anim->GetInteger("Crouch"), 0);
        EXPECT_EQ(anim->GetFloat("Crouch"), 0.0f);
    }
    EXPECT_FALSE(anim->HasParameter("Crouch"));
    EXPECT_EQ(CountLogLines("has no parameter \"Crouch\"", LogLevel::Info), 1);
    EXPECT_EQ(CountLogLines("controllers/soldier.json", LogLevel::Error), 0);
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Walk");  // the Moving write went through
}

TEST_F(AnimatorTest, AnimatorWithoutControllerIgnoresEverything) {
    Build({});
    anim->SetTrigger("Fire");
    anim->Play(0);
    EXPECT_FALSE(anim->GetBool("Fire"));
    EXPECT_EQ(anim->CurrentStateName(), "");
    EXPECT_EQ(anim->CurrentStateId(), -1);
    EXPECT_FALSE(anim->IsInState(""));
    Run(0.5);
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(AnimatorTest, ParametersWrittenDuringTheFrameAreSeenByThatFramesTransitions) {
    BuildSoldier();
    GameObject* w = engine.CreateObject("Writer");
    auto* writer = w->AddComponent<AnimTestWriter>();
    writer->target = anim;
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    writer->armed = true;
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Fire");
    EXPECT_FALSE(anim->GetBool("Fire"));  // consumed
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheOneTransitionThatTakesIt) {
    Build(FromText(R"({
      "parameters": [ { "name": "Go", "kind": "trigger" } ],
      "states": [ { "name": "Start", "id": 0 }, { "name": "A", "id": 1 }, { "name": "B", "id": 2 },
                  { "name": "C", "id": 3 } ],
      "transitions": [
        { "from": "Start", "to": "A", "conditions": [ { "parameter": "Go" } ] },
        { "from": "Start", "to": "B", "conditions": [ { "parameter": "Go" } ] },
        { "from": "A", "to": "C", "conditions": [ { "parameter": "Go" } ] }
      ] })"));
    anim->SetTrigger("Go");
    anim->SetTrigger("Go");  // twice is once
    Run(0.25);
    EXPECT_EQ(anim->CurrentStateName(), "A");  // first listed wins; A -> C found no trigger left
    EXPECT_FALSE(anim->GetBool("Go"));
    anim->SetTrigger("Go");
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "C");
}

TEST_F(AnimatorTest, ATriggerWaitsUntilATransitionUsesItAndBoolFalseClearsIt) {
    BuildSoldier();
    // Cleared before the frame's transitions: nothing happens.
    anim->SetTrigger("Fire");
    anim->SetBool("Fire", false);
    Run(0.25);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");

    // Walk has no use for Fire: it stays set until Idle is back, then Idle -> Fire takes it in
    // the same advance as Walk -> Idle.
    anim->SetBool("Moving", true);
    engine.Step(kAnimFrame);
    ASSERT_EQ(anim->CurrentStateName(), "Walk");
    anim->SetTrigger("Fire");
    Run(0.5);
    EXPECT_TRUE(anim->GetBool("Fire"));
    EXPECT_EQ(anim->CurrentStateName(), "Walk");
    anim->SetBool("Moving", false);
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Fire");
    EXPECT_FALSE(anim->GetBool("Fire"));
}

TEST_F(AnimatorTest, ExitTimeLeavesWhenTheNormalizedTimePassesIt) {
    BuildSoldier();
    anim->SetTrigger("Fire");
    engine.Step(kAnimFrame);
    ASSERT_EQ(anim->CurrentStateName(), "Fire");  // 0.5-s clip, exit time 1
    Run(0.453125);
    EXPECT_EQ(anim->CurrentStateName(), "Fire");
    EXPECT_NEAR(anim->NormalizedTime(), 0.9375, 1e-9);
    Run(0.046875);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");

    // One long frame: the rest of Fire's events, the exit at 0.5 s, then 0.25 s of Idle, whose
    // 0.5-s event is not reached yet.
    anim->SetTrigger("Fire");
    engine.Step(kAnimFrame);
    TakeCalls();
    engine.Step(0.75);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_NEAR(anim->StateTime(), 0.75 - (0.5 - kAnimFrame), 1e-9);
    EXPECT_EQ(TakeCalls(), (Strings{"Zoom 40.5", "Count 3", "Say bang"}));
}

TEST_F(AnimatorTest, ExitTimeBelowOneInALoopWaitsForThePointOfTheNextLoop) {
    Build(FromText(R"({
      "parameters": [ { "name": "Go", "kind": "bool" } ],
      "states": [ { "name": "Loop", "id": 0, "clip": { "length": 1, "loop": true } },
                  { "name": "Next", "id": 1 } ],
      "transitions": [ { "from": "Loop", "to": "Next", "exitTime": 0.5,
                         "conditions": [ { "parameter": "Go", "is": true } ] } ] })"));
    Run(0.75);
    anim->SetBool("Go", true);  // past 0.5 of this loop: wait for 1.5
    Run(0.6875);
    EXPECT_EQ(anim->CurrentStateName(), "Loop");
    engine.Step(0.125);  // 1.4375 -> 1.5625: leaves at 1.5, 0.0625 s into Next
    EXPECT_EQ(anim->CurrentStateName(), "Next");
    EXPECT_NEAR(anim->StateTime(), 0.0625, 1e-9);
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndDoNotReenterUnlessAllowed) {
    BuildSoldier();
    // Fire (Idle's own) and Dead (any state) both set: the any-state one wins, Fire waits.
    anim->SetTrigger("Fire");
    anim->SetTrigger("Dead");
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Dead");
    EXPECT_TRUE(anim->GetBool("Fire"));

    // A held bool into Dead does not restart Dead every frame.
    anim->SetBool("Down", true);
    Run(0.5);
    EXPECT_EQ(anim->CurrentStateName(), "Dead");
    EXPECT_NEAR(anim->StateTime(), 0.5 + kAnimFrame, 1e-9);

    Build(FromText(R"({
      "parameters": [ { "name": "Hit", "kind": "trigger" }, { "name": "Stun", "kind": "trigger" } ],
      "states": [ { "name": "Idle", "id": 0 }, { "name": "Hit", "id": 1 }, { "name": "Stun", "id": 2 } ],
      "transitions": [
        { "from": "any state", "to": "Hit", "canTransitionToSelf": true, "conditions": [ { "parameter": "Hit" } ] },
        { "from": "any state", "to": "Stun", "conditions": [ { "parameter": "Stun" } ] }
      ] })"));
    anim->SetTrigger("Hit");
    Run(0.25);
    anim->SetTrigger("Hit");
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Hit");
    EXPECT_NEAR(anim->StateTime(), kAnimFrame, 1e-9);  // restarted
    anim->SetTrigger("Stun");
    Run(0.25);
    anim->SetTrigger("Stun");
    engine.Step(kAnimFrame);
    EXPECT_NEAR(anim->StateTime(), 0.25 + kAnimFrame, 1e-9);  // not restarted
    EXPECT_TRUE(anim->GetBool("Stun"));                       // nor consumed
}

// A frame checks the transitions without an exit time only after a parameter's value changed
// (or a state was entered): every kind of write must be noticed after frames with nothing to
// do, also for parameters past the 64th.
TEST_F(AnimatorTest, AParameterChangedAfterQuietFramesIsSeenByTheNextFramesTransitions) {
    std::string params = R"({ "name": "B", "kind": "bool" }, { "name": "T", "kind": "trigger" },
        { "name": "I", "kind": "int" }, { "name": "F", "kind": "float" }, { "name": "Hold", "kind": "bool" })";
    for (int i = 0; i < 66; ++i) params += R"(, { "name": "P)" + std::to_string(i) + R"(", "kind": "bool" })";
    params += R"(, { "name": "Far", "kind": "bool" })";
    const std::string text = R"({ "parameters": [ )" + params + R"( ],
      "states": [ { "name": "Idle", "id": 0 }, { "name": "ByB", "id": 1 }, { "name": "ByT", "id": 2 },
                  { "name": "ByI", "id": 3 }, { "name": "ByF", "id": 4 }, { "name": "ByFar", "id": 5 },
                  { "name": "Again", "id": 6 } ],
      "transitions": [
        { "from": "any state", "to": "Again", "canTransitionToSelf": true,
          "conditions": [ { "parameter": "Hold", "is": true } ] },
        { "from": "Idle", "to": "ByB", "conditions": [ { "parameter": "B", "is": true } ] },
        { "from": "Idle", "to": "ByT", "conditions": [ { "parameter": "T" } ] },
        { "from": "Idle", "to": "ByI", "conditions": [ { "parameter": "I", "equals": 3 } ] },
        { "from": "Idle", "to": "ByF", "conditions": [ { "parameter": "F", "greater": 0.5 } ] },
        { "from": "Idle", "to": "ByFar", "conditions": [ { "parameter": "Far", "is": true } ] }
      ] })";
    struct Case {
        const char* state;
        std::function<void(Animator*)> write;
    };
    const AnimParam far{"Far"};
    const Case cases[] = {
        {"ByB", [](Animator* a) { a->SetBool("B", true); }},    {"ByT", [](Animator* a) { a->SetTrigger("T"); }},
        {"ByI", [](Animator* a) { a->SetInteger("I", 3); }},    {"ByF", [](Animator* a) { a->SetFloat("F", 0.75f); }},
        {"ByFar", [&](Animator* a) { a->SetBool(far, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Build(FromText(text));
        anim->SetBool("B", false);  // writes of the values held change nothing
        anim->SetInteger("I", 0);
        anim->SetFloat("F", 0);
        Run(0.25);
        ASSERT_EQ(anim->CurrentStateName(), "Idle");
        c.write(anim);
        engine.Step(kAnimFrame);
        EXPECT_EQ(anim->CurrentStateName(), c.state);
    }
    EXPECT_TRUE(anim->GetBool(far));
    EXPECT_FALSE(anim->GetBool("P65"));

    // A transition that may re-enter its own state, with a condition that stays true, restarts
    // it at every frame: being taken in one frame does not keep it from the next.
    anim->SetBool("Hold", true);
    Run(0.25);
    EXPECT_EQ(anim->CurrentStateName(), "Again");
    EXPECT_NEAR(anim->StateTime(), kAnimFrame, 1e-9);

    // A float written again as an equal value is still stored as written.
    anim->SetFloat("F", 0);
    anim->SetFloat("F", -0.0f);
    EXPECT_TRUE(std::signbit(anim->GetFloat("F")));
}

TEST_F(AnimatorTest, EventsCallTheNamedOperationWithItsArgumentOnTheAnimatorsObjectOnly) {
    BuildSoldier();
    anim->SetTrigger("Fire");
    Run(0.5);
    // In time order, whatever the file order; an event naming no operation does nothing.
    EXPECT_EQ(TakeCalls(), (Strings{"Zoom 40.5", "Count 3", "Say bang"}));
    EXPECT_EQ(listener->heard, (Strings{"bang"}));
    EXPECT_TRUE(armProbe->calls.empty());
    // Back in Idle, whose loop calls Shoot at 0.5 s.
    Run(0.5);
    EXPECT_EQ(TakeCalls(), (Strings{"Shoot"}));
}

// Who receives an event is found once per clip and kept, but always as the object's components
// stand at that event: ones removed or added since, and ones a callback adds during the event.
TEST_F(AnimatorTest, EventsReachTheComponentsTheObjectHasAtEachEvent) {
    GameObject* g = engine.CreateObject("Speaker");
    g->AddComponent<Animator>()->SetController(FromText(R"({ "states": [ { "name": "Talk", "id": 0, "clip": {
        "length": 0.5, "loop": true, "events": [ { "time": 0.25, "call": "Say", "text": "hi" } ] } } ] })"));
    Run(0.5);  // nobody to hear it
    auto* first = g->AddComponent<AnimTestListener>();
    Run(0.5);
    EXPECT_EQ(first->heard, (Strings{"hi"}));
    engine.Destroy(first);
    engine.Step(kAnimFrame);  // gone by the end of the frame
    auto* second = g->AddComponent<AnimTestListener>();
    Run(0.5);
    EXPECT_EQ(second->heard, (Strings{"hi"}));

    // A component added by a callback is called for the same event, as it comes later in the
    // list, and for the events after it.
    auto* caller = g->AddComponent<AnimTestProbe>();
    AnimTestListener* added = nullptr;
    caller->onCall = [&](const std::string&) {
        if (!added) added = g->AddComponent<AnimTestListener>();
    };
    Run(0.5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->heard, (Strings{"hi"}));
    Run(0.5);
    EXPECT_EQ(added->heard, (Strings{"hi", "hi"}));
    EXPECT_EQ(second->heard, (Strings{"hi", "hi", "hi"}));
    EXPECT_EQ(caller->calls, (Strings{"Say hi", "Say hi"}));
}

TEST_F(AnimatorTest, NothingMovesOrFiresAtTimeScaleZeroOrSpeedZero) {
    BuildSoldier();
    anim->SetBool("Moving", true);
    Run(0.125);  // Walk at state speed 2: clip time 0.25
    Vector3 at = hand->transform()->LocalPosition();
    ASSERT_NEAR(at.y, 0.5f, 1e-5f);
    ASSERT_EQ(TakeCalls(), (Strings{"Step"}));

    struct Freeze {
        const char* what;
        float timeScale, speed;
    };
    for (Freeze f : {Freeze{"time scale 0", 0, 1}, Freeze{"speed 0", 1, 0}}) {
        SCOPED_TRACE(f.what);
        engine.SetTimeScale(f.timeScale);
        anim->SetSpeed(f.speed);
        double time = anim->StateTime();
        Run(2);
        EXPECT_EQ(anim->StateTime(), time);
        EXPECT_EQ(hand->transform()->LocalPosition(), at);
        EXPECT_TRUE(TakeCalls().empty());
    }
    engine.SetTimeScale(1);
    anim->SetSpeed(1);
    Run(0.125);
    EXPECT_EQ(TakeCalls(), (Strings{"Step"}));  // the 0.5-s footfall
}

TEST_F(AnimatorTest, AStateEnteredWhileFrozenHoldsItsFirstPoseAndFiresNothing) {
    BuildSoldier();
    hand->transform()->SetLocalPosition({5, 5, 5});
    anim->SetSpeed(0);
    anim->SetBool("Moving", true);
    Run(0.5);
    EXPECT_EQ(anim->CurrentStateName(), "Walk");
    EXPECT_EQ(hand->transform()->LocalPosition(), Vector3(0, 0, 0));
    EXPECT_TRUE(probe->calls.empty());
    anim->SetSpeed(1);
    engine.Step(kAnimFrame);
    EXPECT_EQ(TakeCalls(), (Strings{"Step"}));  // the event at time 0, once time moves
}

TEST_F(AnimatorTest, ALoopingClipFiresItsEventsOncePerLoopAlsoInOneLongFrame) {
    BuildSoldier();
    Run(3.25);
    EXPECT_EQ(TakeCalls(), (Strings{"Shoot", "Shoot", "Shoot"}));
    engine.Step(3.0);  // 3.25 -> 6.25: loops 3, 4 and 5 pass 0.5
    EXPECT_EQ(TakeCalls(), (Strings{"Shoot", "Shoot", "Shoot"}));
    EXPECT_NEAR(anim->StateTime(), 6.25, 1e-9);
}

TEST_F(AnimatorTest, ReplacingTheControllerKeepsParametersWhoseNameAndKindMatch) {
    BuildSoldier();
    anim->SetBool("Moving", true);
    anim->SetInteger("Pose", 5);
    anim->SetFloat("Speed", 2);
    anim->SetTrigger("Fire");
    anim->SetTrigger("Dead");
    AssetRef<AnimatorController> other = Load("controllers/other.json");
    anim->SetController(other);
    EXPECT_EQ(anim->CurrentStateName(), "Rest");  // its entry, at time 0
    EXPECT_TRUE(anim->GetBool("Moving"));
    EXPECT_EQ(anim->GetInteger("Pose"), 5);
    EXPECT_EQ(anim->GetInteger("Speed"), 7);  // a float before, an int now: its default
    EXPECT_FALSE(anim->HasParameter("Dead"));
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Aim");  // the pending Fire came along
    anim->SetController(other);                  // the same again restarts nothing
    EXPECT_EQ(anim->CurrentStateName(), "Aim");

    // Writing the field is the same as SetController.
    anim->controller = Load("controllers/soldier.json");
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_TRUE(anim->GetBool("Moving"));
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.5f);
}

// Handles resolve per controller: the same handle on two controllers that order (and type) the
// parameter differently reaches the right value on each, and mistakes log as by name.
TEST_F(AnimatorTest, ParameterHandlesActLikeTheirNamesOnEveryController) {
    const AnimParam moving{"Moving"}, speed{"Speed"}, pose{"Pose"}, fire{"Fire"}, crouch{"Crouch"};
    EXPECT_EQ(AnimParam{"Pose"}.Id(), pose.Id());
    BuildSoldier();
    GameObject* second = engine.CreateObject("Second");
    Animator* other = second->AddComponent<Animator>();
    other->SetController(Load("controllers/other.json"));
    for (int round = 0; round < 2; ++round) {  // the second round reads the resolved indexes
        anim->SetInteger(pose, 4 + round);
        other->SetInteger(pose, 8 + round);
        anim->SetFloat(speed, 1.5f);
        other->SetFloat(speed, 9);  // an int there: nothing changes
        EXPECT_EQ(anim->GetInteger("Pose"), 4 + round);
        EXPECT_EQ(other->GetInteger("Pose"), 8 + round);
        EXPECT_FLOAT_EQ(anim->GetFloat(speed), 1.5f);
        EXPECT_EQ(other->GetInteger(speed), 7);
        anim->SetBool(crouch, true);
        EXPECT_FALSE(anim->GetBool(crouch));
    }
    anim->SetBool(moving, true);
    anim->SetTrigger(fire);
    EXPECT_TRUE(anim->GetBool("Moving"));
    EXPECT_TRUE(anim->GetBool(fire));
    anim->ResetTrigger(fire);
    EXPECT_FALSE(anim->GetBool("Fire"));
    anim->SetBool("Crouch", true);  // by name after the handle: still one line in all
    EXPECT_EQ(CountLogLines("has no parameter \"Crouch\"", LogLevel::Info), 1);
    EXPECT_EQ(CountLogLines("parameter \"Speed\" is a int", LogLevel::Info), 1);
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Walk");  // the handle's Moving write went through
}

TEST_F(AnimatorTest, TransformTracksPoseChildrenFoundByPath) {
    BuildSoldier();
    anim->SetBool("Moving", true);
    Run(0.25);  // Walk at state speed 2: clip time 0.5
    EXPECT_NEAR(hand->transform()->LocalPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(hand->transform()->LocalEulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(arm->transform()->LocalScale().x, 2.0f, 1e-5f);  // past its last key: held
    EXPECT_NEAR(hand->transform()->Position().y, 2.0f, 1e-5f);   // the scaled arm carries it
    Run(0.375);                                                  // clip time 1.25: looped to 0.25
    EXPECT_NEAR(hand->transform()->LocalPosition().y, 0.5f, 1e-5f);
    EXPECT_EQ(root->transform()->LocalPosition(), Vector3(0, 0, 0));
    // The track whose object is missing: one error naming the file, the clip and the path.
    EXPECT_EQ(CountLogLines("controllers/soldier.json: clip \"controllers/clips/walk.clip.json\", track "
                            "\"Arm/Missing\": no such object under \"Soldier\"",
                            LogLevel::Error),
              1);
}

// Sets a transform's local position in its per-frame step, before the frame's animation phase.
class AnimTestMover : public Component {
    BH_COMPONENT(AnimTestMover, Component)
public:
    Ref<Transform> target;
    void OnFrame() override {
        if (Transform* t = target.Get()) t->SetLocalPosition({9, 9, 9});
    }
};
BH_REGISTER(AnimTestMover)
void AnimTestMover::Reflect(TypeBuilder<AnimTestMover>& t) { t.Field("target", &AnimTestMover::target); }

// A pose that holds still is not written again while nothing else moves its objects; whatever
// else moves them, the animation phase puts the pose back, as it does for a moving clip.
TEST_F(AnimatorTest, ObjectsMovedByOthersArePosedAgainWhereTheClipHoldsStill) {
    const std::string still = R"({ "states": [
        { "name": "Hold", "id": 0, "clip": { "length": 1, "loop": true, "tracks": [
            { "path": "Arm", "position": [ { "time": 0, "value": [0, 4, 0] }, { "time": 1, "value": [0, 4, 0] } ] },
            { "path": "Arm/Hand", "position": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 1, 0] } ] } ] } },
        { "name": "Other", "id": 1, "clip": { "length": 1, "tracks": [] } } ] })";
    Build(FromText(still));
    Run(0.25);
    EXPECT_EQ(arm->transform()->LocalPosition(), Vector3(0, 4, 0));
    EXPECT_NEAR(hand->transform()->LocalPosition().y, 0.25f, 1e-5f);
    arm->transform()->SetLocalPosition({1, 1, 1});
    engine.Step(kAnimFrame);
    EXPECT_EQ(arm->transform()->LocalPosition(), Vector3(0, 4, 0));

    // Moved in every frame's step: posed back in every frame's animation phase.
    GameObject* m = engine.CreateObject("Mover");
    auto* mover = m->AddComponent<AnimTestMover>();
    mover->target = arm->transform();
    for (int i = 0; i < 3; ++i) {
        engine.Step(kAnimFrame);
        EXPECT_EQ(arm->transform()->LocalPosition(), Vector3(0, 4, 0));
    }
    mover->target = nullptr;

    // A second animator, later in the advance, that holds the same object still elsewhere: as
    // the later one it has the last word in every frame, and neither leaves the object alone.
    GameObject* other = engine.CreateObject("Other", arm->transform());
    Animator* second = other->AddComponent<Animator>();
    second->SetController(FromText(R"({ "states": [ { "name": "Low", "id": 0, "clip": { "length": 1, "tracks": [
        { "path": "", "position": [ { "time": 0, "value": [0, 2, 0] } ] } ] } } ] })"));
    Transform* shared = other->transform();
    anim->SetController(FromText(R"({ "states": [ { "name": "High", "id": 0, "clip": { "length": 1, "tracks": [
        { "path": "Arm/Other", "position": [ { "time": 0, "value": [0, 7, 0] } ] } ] } } ] })"));
    for (int i = 0; i < 3; ++i) {
        engine.Step(kAnimFrame);
        EXPECT_EQ(shared->LocalPosition(), Vector3(0, 2, 0)) << "frame " << i;
    }
    // Once the second animator is gone, the first one's pose is put back.
    engine.Destroy(second);
    engine.Step(kAnimFrame);
    engine.Step(kAnimFrame);
    EXPECT_EQ(shared->LocalPosition(), Vector3(0, 7, 0));

    // A state that leaves the object out no longer poses it.
    anim->SetController(FromText(still));
    anim->Play("Other");
    engine.Step(kAnimFrame);
    arm->transform()->SetLocalPosition({1, 1, 1});
    engine.Step(kAnimFrame);
    EXPECT_EQ(arm->transform()->LocalPosition(), Vector3(1, 1, 1));

    // A posed object destroyed with its parent (which nothing poses) is left out from then on,
    // also when its memory goes to new objects.
    anim->SetController(FromText(R"({ "states": [ { "name": "Wave", "id": 0, "clip": { "length": 1, "loop": true,
        "tracks": [ { "path": "Arm/Hand", "position": [ { "time": 0, "value": [0, 0, 0] },
                                                        { "time": 1, "value": [0, 1, 0] } ] } ] } } ] })"));
    Run(0.25);
    ASSERT_NEAR(hand->transform()->LocalPosition().y, 0.25f, 1e-5f);
    Ref<Transform> gone = hand->transform();
    engine.Destroy(arm);
    engine.Step(kAnimFrame);
    EXPECT_FALSE(gone);
    std::vector<GameObject*> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(engine.CreateObject("Fresh"));
    Run(0.25);
    for (GameObject* g : fresh) EXPECT_EQ(g->transform()->LocalPosition(), Vector3(0, 0, 0));
}

// A clip that moves one object among still ones writes it at every frame's clip time, also
// after something else wrote it, and never writes it again once it is gone.
TEST_F(AnimatorTest, AClipMovingOneObjectPosesItAtEveryFrame) {
    Build(FromText(R"({ "states": [ { "name": "Wave", "id": 0, "clip": { "length": 1, "loop": true, "tracks": [
        { "path": "Arm", "position": [ { "time": 0, "value": [0, 4, 0] } ] },
        { "path": "Arm/Hand", "position": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 1, 0] } ],
          "rotation": [ { "time": 0, "value": [0, 90, 0] } ] } ] } } ] })"));
    GameObject* m = engine.CreateObject("Mover");
    auto* mover = m->AddComponent<AnimTestMover>();
    Transform* h = hand->transform();
    for (int frame = 1; frame <= 40; ++frame) {
        // Moved by another component now and then, before the animation phase.
        mover->target = frame % 7 == 0 ? h : nullptr;
        engine.Step(kAnimFrame);
        const float at = std::fmod(static_cast<float>(frame * kAnimFrame), 1.0f);
        ASSERT_NEAR(h->LocalPosition().y, at, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(h->LocalEulerAngles().y, 90.0f, 1e-3f) << "frame " << frame;
        ASSERT_EQ(arm->transform()->LocalPosition(), Vector3(0, 4, 0)) << "frame " << frame;
    }
    mover->target = nullptr;
    engine.Destroy(hand);
    engine.Step(kAnimFrame);
    std::vector<GameObject*> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(engine.CreateObject("Fresh"));
    Run(0.25);
    for (GameObject* g : fresh) EXPECT_EQ(g->transform()->LocalPosition(), Vector3(0, 0, 0));
}

// A state's objects are those under the animator when the state is entered, also when a
// callback of its first moment adds the object its track names.
TEST_F(AnimatorTest, AStatesObjectsAreFoundAsTheyAreWhenTheStateIsEntered) {
    Build(FromText(R"({ "parameters": [ { "name": "Go", "kind": "trigger" } ],
      "states": [ { "name": "Start", "id": 0 },
        { "name": "Make", "id": 1, "clip": { "length": 1, "loop": true,
          "events": [ { "time": 0, "call": "Shoot" } ],
          "tracks": [ { "path": "Late", "position": [ { "time": 0, "value": [0, 3, 0] } ] } ] } } ],
      "transitions": [ { "from": "Start", "to": "Make", "conditions": [ { "parameter": "Go" } ] } ] })"));
    GameObject* late = nullptr;
    probe->onCall = [&](const std::string&) {
        if (!late) late = engine.CreateObject("Late", root->transform());
    };
    Run(0.25);
    anim->SetTrigger("Go");
    Run(0.25);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->transform()->LocalPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(CountLogLines("track \"Late\": no such object", LogLevel::Error), 1);
    anim->Play("Make");
    engine.Step(kAnimFrame);
    EXPECT_EQ(late->transform()->LocalPosition(), Vector3(0, 3, 0));
}

TEST_F(AnimatorTest, ATransitionWithADurationBlendsTheDestinationInFromTheHeldPose) {
    Build(FromText(R"({
      "parameters": [ { "name": "Up", "kind": "trigger" } ],
      "states": [
        { "name": "Low", "id": 0, "clip": { "length": 1, "tracks": [
            { "path": "Arm", "position": [ { "time": 0, "value": [0, 0, 0] } ] } ] } },
        { "name": "High", "id": 1, "clip": { "length": 2, "tracks": [
            { "path": "Arm", "position": [ { "time": 0, "value": [0, 4, 0] } ] } ] } } ],
      "transitions": [ { "from": "Low", "to": "High", "duration": 1, "conditions": [ { "parameter": "Up" } ] } ] })"));
    Run(0.25);
    anim->SetTrigger("Up");
    engine.Step(0.5);
    EXPECT_EQ(anim->CurrentStateName(), "High");
    EXPECT_TRUE(anim->IsInTransition());
    EXPECT_NEAR(arm->transform()->LocalPosition().y, 2.0f, 1e-5f);
    engine.Step(0.75);
    EXPECT_FALSE(anim->IsInTransition());
    EXPECT_NEAR(arm->transform()->LocalPosition().y, 4.0f, 1e-5f);
}

TEST_F(AnimatorTest, PlayRestartsAStateByIdOrName) {
    BuildSoldier();
    Run(0.25);
    anim->Play(2);
    EXPECT_EQ(anim->CurrentStateName(), "Fire");
    EXPECT_EQ(anim->StateTime(), 0);
    anim->Play("Walk");
    EXPECT_TRUE(anim->IsInState("Walk"));
    Run(0.25);
    anim->Play(0);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_EQ(anim->StateTime(), 0);
    for (int i = 0; i < 2; ++i) {
        anim->Play(42);
        anim->Play("Nowhere");
    }
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_EQ(CountLogLines("has no state with id 42", LogLevel::Info), 1);
    EXPECT_EQ(CountLogLines("has no state named \"Nowhere\"", LogLevel::Info), 1);
}

TEST_F(AnimatorTest, EventCallbacksMayPlayChangeParametersSwapControllersOrDestroy) {
    // Play from a callback: the rest of the old state's events in that advance do not fire.
    BuildSoldier();
    probe->onCall = [a = anim](const std::string& what) {
        if (what.rfind("Zoom", 0) == 0) a->Play("Dead");
    };
    anim->SetTrigger("Fire");
    engine.Step(kAnimFrame);
    engine.Step(0.45);  // one frame over all of Fire's events
    EXPECT_EQ(TakeCalls(), (Strings{"Zoom 40.5"}));
    EXPECT_EQ(anim->CurrentStateName(), "Dead");

    // A callback that sets a parameter: the next frame's transitions see it.
    Build(Load("controllers/soldier.json"));
    probe->onCall = [a = anim](const std::string& what) {
        if (what == "Shoot") a->SetBool("Moving", true);
    };
    Run(0.5);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Walk");

    // A controller that only the animator holds, swapped from its own event, with a second
    // component still to be called for that event.
    Build(FromText(R"({
      "states": [ { "name": "Talk", "id": 0, "clip": { "length": 1, "events": [
        { "time": 0.25, "call": "Say", "text": "first" }, { "time": 0.5, "call": "Say", "text": "second" } ] } } ] })"));
    probe->onCall = [a = anim](const std::string&) { a->SetController(Load("controllers/other.json")); };
    engine.Step(1);
    EXPECT_EQ(TakeCalls(), (Strings{"Say first"}));
    EXPECT_EQ(listener->heard, (Strings{"first"}));
    EXPECT_EQ(anim->CurrentStateName(), "Rest");

    // Destroying the object from a callback: it runs out its frame, then every reference is gone.
    Build(Load("controllers/soldier.json"));
    Ref<Animator> ref = anim;
    probe->onCall = [this, r = root](const std::string&) { engine.Destroy(r); };
    anim->SetTrigger("Fire");
    Run(0.5);
    EXPECT_FALSE(ref);
    Run(0.5);
}

TEST_F(AnimatorTest, InactiveOrDisabledAnimatorsKeepParametersButDoNotAdvance) {
    BuildSoldier();
    root->SetActive(false);
    anim->SetTrigger("Fire");
    Run(0.5);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_EQ(anim->StateTime(), 0);
    root->SetActive(true);
    anim->SetEnabled(false);
    Run(0.5);
    EXPECT_EQ(anim->StateTime(), 0);
    anim->SetEnabled(true);
    engine.Step(kAnimFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Fire");

    // An animator on an object that has never been active (no creation step yet) takes writes.
    GameObject* later = engine.CreateObject("Later");
    later->SetActive(false);
    auto* a = later->AddComponent<Animator>();
    a->controller = Load("controllers/soldier.json");
    a->SetInteger("Pose", 4);
    a->SetTrigger("Fire");
    EXPECT_EQ(a->GetInteger("Pose"), 4);
    later->SetActive(true);
    engine.Step(kAnimFrame);
    EXPECT_EQ(a->CurrentStateName(), "Fire");
}

// A destroyed animator leaves the advance with its destruction. Until then it advances like any
// active and enabled one, also when it was switched off and on again after Destroy was asked.
TEST_F(AnimatorTest, AnAnimatorAdvancesUntilItsDestructionAndThenLeavesTheAdvance) {
    BuildSoldier();
    Run(0.25);
    GameObject* other = engine.CreateObject("Other");
    Animator* second = other->AddComponent<Animator>();
    second->SetController(Load("controllers/soldier.json"));
    Ref<Animator> ref = anim;
    engine.Destroy(anim);
    anim->SetEnabled(false);
    anim->SetEnabled(true);
    TakeCalls();
    engine.Step(0.3);  // Idle's loop calls Shoot at 0.5 s
    EXPECT_EQ(TakeCalls(), (Strings{"Shoot"}));
    EXPECT_FALSE(ref);
    std::vector<Animator*> known;
    engine.Get<AnimationSystem>().Animators(known);
    EXPECT_EQ(known, (std::vector<Animator*>{second}));
    EXPECT_NEAR(second->StateTime(), 0.3, 1e-9);
    Run(0.5);
    EXPECT_EQ(second->CurrentStateName(), "Idle");
}

}  // namespace
}  // namespace bh
