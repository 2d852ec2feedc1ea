// The order of one frame and the lifecycle steps of components: creation inside the creating
// call, start before the first frame, per-frame steps only while active and enabled.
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

// While set, Note adds the current frame phase to its lines. It is global, so the fixture's SetUp
// clears it to keep one test's choice out of the next.
bool gWithPhase = false;

// Builds "a:start", or "a:start@Start" when phases are wanted. The phase comes from the current
// engine, so an engine must exist when the flag is set.
void Note(const GameObject* g, const char* what) {
    std::string line = g->Name() + ":" + what;
    if (gWithPhase) line += std::string("@") + FramePhaseName(Engine::Current().CurrentPhase());
    Record(line);
}

// Writes each lifecycle step it receives as "<object name>:<step>".
class Recorder : public Component {
    BH_COMPONENT(Recorder, Component)
public:
    int value = 0;
    // Run once, inside the next per-frame step.
    std::function<void()> onNextFrame;

    void OnCreate() override { Note(gameObject(), "create"); }
    void OnStart() override { Note(gameObject(), "start"); }
    void OnFrame() override {
        Note(gameObject(), "frame");
        // The member is emptied before the function runs, so it fires once, and a function that
        // sets a new one for the following frame does not have it wiped.
        if (onNextFrame) std::exchange(onNextFrame, {})();
    }
    void Call() { Note(gameObject(), "call"); }
};
BH_REGISTER_AS(Recorder, "CoreTestFrameRecorder")
void Recorder::Reflect(TypeBuilder<Recorder>& t) {
    t.Field("value", &Recorder::value);
    // CallLater names its target by text, and this registers the method under the name the tests
    // pass.
    t.Method("Call", &Recorder::Call);
}

// Notes a line at once when started, then one more each time it resumes. It keeps the raw pointer
// between frames, so it must not be resumed after the object is gone.
Routine NoteEveryFrame(const GameObject* g) {
    for (;;) {
        Note(g, "routine");
        co_await NextFrame{};
    }
}

class CoreFrameOrder : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        gWithPhase = false;
    }
    Recorder* Make(const char* name, Transform* parent = nullptr) {
        return engine.CreateObject(name, parent)->AddComponent<Recorder>();
    }
    Engine engine{7};
};

TEST_F(CoreFrameOrder, OneFrameRunsStartThenFrameStepsThenRoutinesThenDelayedCalls) {
    gWithPhase = true;
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    EXPECT_EQ(TakeTrace(), (Lines{"a:create@Idle", "b:create@Idle"}));

    a->StartRoutine(NoteEveryFrame(a->gameObject()));
    a->CallLater("Call", 0);
    b->CallLater("Call", 0);
    // StartRoutine runs the body up to its first co_await before returning, but a call with zero
    // delay still waits for the next frame.
    EXPECT_EQ(TakeTrace(), (Lines{"a:routine@Idle"}));  // first step inline, no call yet

    engine.Step(test::kFrame);
    // Both components finish a phase before the next one begins, and delayed calls come after
    // routines within the same phase.
    EXPECT_EQ(TakeTrace(), (Lines{"a:start@Start", "b:start@Start", "a:frame@Frame", "b:frame@Frame",
                                  "a:routine@Routines", "a:call@Routines", "b:call@Routines"}));
    engine.Step(test::kFrame);
    // Start steps and delayed calls happen once, so the second frame has neither, while the
    // routine goes on.
    EXPECT_EQ(TakeTrace(), (Lines{"a:frame@Frame", "b:frame@Frame", "a:routine@Routines"}));
}

TEST_F(CoreFrameOrder, FrameStepsRunAtTimeScaleZeroWithZeroFrameTime) {
    Recorder* a = Make("a");
    // Begins at -1 so that reading 0 later proves the callback ran and saw a zero frame time.
    float seen = -1;
    engine.SetTimeScale(0);
    a->onNextFrame = [&] { seen = engine.DeltaTime(); };
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"a:create", "a:start", "a:frame"}));
    EXPECT_EQ(seen, 0.0f);
    EXPECT_EQ(engine.Time(), 0.0);
    // Real time ignores the time scale and moves on by the full frame, while game time stays at 0.
    EXPECT_DOUBLE_EQ(engine.RealTime(), test::kFrame);
}

TEST_F(CoreFrameOrder, ObjectCreatedDuringAFrameStepStartsAndRunsFromTheNextFrame) {
    Recorder* a = Make("a");
    Recorder* b = nullptr;
    a->onNextFrame = [&] {
        b = Make("b");
        // Recorded after Make returns, so its place behind "b:create" in the trace shows that
        // creation finished inside the call.
        Record(b->Created() ? "b created inside the call" : "b not created");
    };
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"a:create", "a:start", "a:frame", "b:create", "b created inside the call"}));
    EXPECT_FALSE(b->Started());
    engine.Step(test::kFrame);
    // `b` starts before `a` gets its frame step, because the start phase covers all components
    // before frame steps begin.
    EXPECT_EQ(TakeTrace(), (Lines{"b:start", "a:frame", "b:frame"}));
}

TEST_F(CoreFrameOrder, CreationRunsInsideAddComponentSpawnAndClone) {
    Recorder* tmpl = Make("tmpl");
    EXPECT_TRUE(tmpl->Created());
    EXPECT_FALSE(tmpl->Started());
    EXPECT_EQ(TakeTrace(), (Lines{"tmpl:create"}));

    // A live object serves as the template. The copy keeps its name, so its lines also read
    // "tmpl".
    GameObject* spawned = engine.Spawn(TemplateRef{nullptr, tmpl->gameObject()}, {1, 2, 3});
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(TakeTrace(), (Lines{"tmpl:create"}));
    EXPECT_TRUE(spawned->GetComponent<Recorder>()->Created());
    EXPECT_EQ(spawned->transform()->Position(), (Vector3{1, 2, 3}));

    GameObject* cloned = engine.Clone(tmpl->gameObject(), {}, {});
    EXPECT_EQ(TakeTrace(), (Lines{"tmpl:create"}));
    EXPECT_FALSE(cloned->GetComponent<Recorder>()->Started());

    // An empty template gives null and a logged error instead of an object.
    EXPECT_EQ(engine.Spawn(TemplateRef{}, {}), nullptr);
    EXPECT_TRUE(test::HasErrorContaining("empty template"));

    engine.Step(test::kFrame);
    // Original, spawned and cloned objects share a name, so only the counts show: three starts,
    // all ahead of three frame steps.
    EXPECT_EQ(TakeTrace(), (Lines{"tmpl:start", "tmpl:start", "tmpl:start", "tmpl:frame", "tmpl:frame", "tmpl:frame"}));
}

TEST_F(CoreFrameOrder, CreationOfAnInactiveObjectWaitsForItsFirstActivation) {
    GameObject* strike = engine.CreateObject("strike");
    strike->SetActive(false);
    strike->AddComponent<Recorder>();
    GameObject* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    // The child is active by its own flag, so it is the switched-off parent that delays its
    // creation.
    Make("child", parent->transform());
    test::StepFrames(engine, 3);
    EXPECT_EQ(TakeTrace(), Lines{});

    strike->SetActive(true);
    EXPECT_EQ(TakeTrace(), (Lines{"strike:create"}));  // inside SetActive
    engine.Step(test::kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"strike:start", "strike:frame"}));

    parent->SetActive(true);
    EXPECT_EQ(TakeTrace(), (Lines{"child:create"}));

    // Switching off and on again neither creates nor starts a second time.
    strike->SetActive(false);
    engine.Step(test::kFrame);
    // The child was created inside its parent's SetActive, but its start waited for this frame.
    EXPECT_EQ(TakeTrace(), (Lines{"child:start", "child:frame"}));
    strike->SetActive(true);
    engine.Step(test::kFrame);
    // `strike` resumes without a second create or start, and ahead of `child` again as the earlier
    // created.
    EXPECT_EQ(TakeTrace(), (Lines{"strike:frame", "child:frame"}));
}

TEST_F(CoreFrameOrder, InactiveObjectsAndDisabledComponentsGetNoFrameStep) {
    Make("on");
    Recorder* off = Make("off");
    Recorder* disabled = Make("disabled");
    GameObject* parent = engine.CreateObject("parent");
    Make("child", parent->transform());
    engine.Step(test::kFrame);
    // Drops the create, start and first frame lines so that the checks below see later frames
    // only.
    TakeTrace();

    off->gameObject()->SetActive(false);
    disabled->SetEnabled(false);
    parent->SetActive(false);
    test::StepFrames(engine, 2);
    // One line for each of the two frames, both from the object left on.
    EXPECT_EQ(TakeTrace(), (Lines{"on:frame", "on:frame"}));
    EXPECT_FALSE(disabled->IsActiveAndEnabled());

    disabled->SetEnabled(true);
    parent->SetActive(true);
    engine.Step(test::kFrame);
    // The returning components fall back into creation order without starting again, and `off`,
    // never switched back on, stays silent.
    EXPECT_EQ(TakeTrace(), (Lines{"on:frame", "disabled:frame", "child:frame"}));
}

}  // namespace
}  // namespace bh
