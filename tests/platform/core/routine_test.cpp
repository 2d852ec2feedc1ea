// Timed routines (waits in game time, real time and frames; stopping; nesting; order) and
// delayed and repeating calls by operation name.
#include <functional>
#include <utility>

#include "core_test_util.h"
#include "platform/core/game_object.h"

namespace bh {
namespace {

using test::CoreTest;
using test::kFrame;
using test::Record;
using test::StepFrames;
using test::TakeTrace;
using Lines = std::vector<std::string>;
using Frames = std::vector<uint64_t>;

// Test component on which the cases start their routines and delayed calls. It keeps what happened
// as frame numbers in fired, and onNextFrame lets a case run code from inside OnFrame, so a wait
// or a call can begin in the middle of a step as well as between steps.
class Runner : public Component {
    BH_COMPONENT(Runner, Component)
public:
    Frames fired;  // frame numbers at which Tick was called
    int value = 0;
    RoutineHandle handle;
    std::function<void()> onNextFrame;  // run once, inside the next per-frame step

    void OnFrame() override {
        // The callback is moved out and the member cleared before the call, so it runs once and
        // may set onNextFrame again without overwriting the function that is running. The check is
        // needed because calling an empty std::function throws.
        if (onNextFrame) std::exchange(onNextFrame, {})();
    }
    void Tick() { fired.push_back(engine().FrameCount()); }
    // Asks for itself again with no delay, every time it runs.
    void Rearm() {
        Tick();
        CallLater("Rearm", 0);
    }
};
BH_REGISTER_AS(Runner, "CoreTestRoutineRunner")
void Runner::Reflect(TypeBuilder<Runner>& t) {
    t.Field("value", &Runner::value);
    // Delayed and repeating calls find an operation by the string given here, so renaming one
    // means changing the string in Rearm and in the tests too.
    t.Method("Tick", &Runner::Tick);
    t.Method("Rearm", &Runner::Rearm);
}

// Takes the engine from Engine::Current() because the free routines below are not handed one. A
// line written on frame 1 with label a reads a@1.
std::string Stamp(const char* label) {
    return std::string(label) + "@" + std::to_string(Engine::Current().FrameCount());
}

// Records once before any wait and once after each, so n frames leave n + 1 lines, and 0 frames
// end the routine without suspending it. The coroutine holds just the pointer, so the label's text
// must outlive the last step.
Routine Steps(const char* label, int frames) {
    Record(Stamp(label));
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        Record(Stamp(label));
    }
}

// Has no end of its own, so it runs on until something stops it.
Routine EveryFrame(const char* label) {
    for (;;) {
        Record(label);
        co_await NextFrame{};
    }
}

// Counts its own steps including the first, inline one: a start and three frames leave *counter at
// 4. The int belongs to the caller and must stay alive for as long as the routine can be resumed.
Routine Increment(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame{};
    }
}

class CoreRoutine : public CoreTest {
protected:
    Runner* Make(const char* name = "runner") { return engine.CreateObject(name)->AddComponent<Runner>(); }
    Engine engine{11};
};

// StartRoutine runs the body up to its first co_await before it returns, so a@0 is in the trace
// before any step. The handle is already valid then, and the routine counts as finished only once
// its last step has run, on frame 1.
TEST_F(CoreRoutine, FirstStepRunsInsideStartRoutine) {
    Runner* r = Make();
    RoutineHandle h = r->StartRoutine(Steps("a", 1));
    EXPECT_EQ(TakeTrace(), (Lines{"a@0"}));
    EXPECT_TRUE(h);
    EXPECT_FALSE(engine.RoutineFinished(h.id));
    engine.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"a@1"}));
    EXPECT_TRUE(engine.RoutineFinished(h.id));

    // A routine without a wait runs to its end inside the call.
    RoutineHandle done = r->StartRoutine(Steps("b", 0));
    EXPECT_EQ(TakeTrace(), (Lines{"b@1"}));
    EXPECT_TRUE(engine.RoutineFinished(done.id));
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

enum class Wait { Game, Real, Frame };
struct WaitCase {
    Wait kind;
    // seconds is ignored for Wait::Frame. dt is the real length of a step; scale changes how much
    // game time that step brings.
    double seconds, dt;
    float scale;
    int startAfter;  // frames run before the routine starts
    int frames;      // frames after the start at which the wait ends
};
// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing case, so it has to stay in the same namespace as WaitCase.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << (c.kind == Wait::Game   ? "game "
            : c.kind == Wait::Real ? "real "
                                   : "frame ")
        << c.seconds << " s, dt " << c.dt << ", scale " << c.scale << ", from frame " << c.startAfter;
}

// Leaves *resumedAt alone until the wait is over. The tests start it at 0 and read 0 as still
// waiting, which works because even the shortest wait ends on frame 1 or later.
Routine WaitOnce(Wait kind, double seconds, uint64_t* resumedAt) {
    switch (kind) {
        case Wait::Game: co_await WaitSeconds{seconds}; break;
        case Wait::Real: co_await WaitRealSeconds{seconds}; break;
        case Wait::Frame: co_await NextFrame{}; break;
    }
    *resumedAt = Engine::Current().FrameCount();
}

class CoreRoutineWait : public CoreRoutine, public ::testing::WithParamInterface<WaitCase> {};

// Checks both sides of the boundary. With startAfter 17 and frames 60, the routine must still be
// waiting after frame 76 and must resume on frame 77. When frames is 1 the first stretch is empty
// and the single step decides.
TEST_P(CoreRoutineWait, EndsOnTheExactFrame) {
    const WaitCase& c = GetParam();
    Runner* r = Make();
    engine.SetTimeScale(c.scale);
    StepFrames(engine, c.startAfter, c.dt);
    uint64_t resumedAt = 0;
    r->StartRoutine(WaitOnce(c.kind, c.seconds, &resumedAt));
    StepFrames(engine, c.frames - 1, c.dt);
    EXPECT_EQ(resumedAt, 0u) << "ended early, on frame " << resumedAt;
    engine.Step(c.dt);
    EXPECT_EQ(resumedAt, static_cast<uint64_t>(c.startAfter + c.frames));
}

// The cases pin down rounding and scaling: 0.1 s at 60 steps a second must end on frame 6 and not
// 7, one game second at scale 0.5 takes 120 frames, a wait of 0 s still takes one frame, and real
// waits ignore a scale of 0.
INSTANTIATE_TEST_SUITE_P(
    Core, CoreRoutineWait,
    ::testing::Values(WaitCase{Wait::Game, 1, 1.0 / 60, 1, 0, 60}, WaitCase{Wait::Game, 1, 1.0 / 60, 1, 17, 60},
                      WaitCase{Wait::Game, 0.5, 1.0 / 30, 1, 0, 15}, WaitCase{Wait::Game, 2, 0.1, 1, 3, 20},
                      WaitCase{Wait::Game, 0.1, 1.0 / 60, 1, 0, 6}, WaitCase{Wait::Game, 1, 1.0 / 60, 0.5f, 0, 120},
                      WaitCase{Wait::Game, 0, 1.0 / 60, 1, 0, 1}, WaitCase{Wait::Real, 1, 1.0 / 60, 1, 5, 60},
                      WaitCase{Wait::Real, 1, 1.0 / 60, 0, 0, 60}, WaitCase{Wait::Real, 3, 0.25, 0, 0, 12},
                      WaitCase{Wait::Frame, 0, 1.0 / 60, 0, 2, 1}));

// The waits start inside the step of frame 1, before that step is over. Even a zero-length one
// must not end in the same step, so both resume on frame 2.
TEST_F(CoreRoutine, AWaitBegunInAFrameStepEndsInALaterFrame) {
    Runner* r = Make();
    uint64_t game = 0, frame = 0;
    r->onNextFrame = [&] {
        r->StartRoutine(WaitOnce(Wait::Game, 0, &game));
        r->StartRoutine(WaitOnce(Wait::Frame, 0, &frame));
    };
    engine.Step(kFrame);
    EXPECT_EQ(game, 0u);
    EXPECT_EQ(frame, 0u);
    engine.Step(kFrame);
    EXPECT_EQ(game, 2u);
    EXPECT_EQ(frame, 2u);
}

// The game wait begins at frame 0 and gains nothing during the 600 frozen frames, so it still
// needs its full second afterwards: 600 + 60 = 660. The real wait ends on frame 60 regardless.
TEST_F(CoreRoutine, GameWaitsStandStillAtTimeScaleZeroWhileRealWaitsRun) {
    Runner* r = Make();
    uint64_t game = 0, real = 0;
    r->StartRoutine(WaitOnce(Wait::Game, 1, &game));
    r->StartRoutine(WaitOnce(Wait::Real, 1, &real));
    engine.SetTimeScale(0);
    StepFrames(engine, 600);
    EXPECT_EQ(real, 60u);
    EXPECT_EQ(game, 0u);
    engine.SetTimeScale(1);
    StepFrames(engine, 60);
    EXPECT_EQ(game, 660u);
}

TEST_F(CoreRoutine, PeriodicRoutineRestartingItselfKeepsAnExactPeriod) {
    struct Periodic {
        // A static member function can name itself, which the restart needs. Each copy records its
        // frame and begins its wait within the step that ended the previous wait, so no frame is
        // lost between periods; losing one would give 61, 122 and so on.
        static Routine Run(Runner* owner) {
            owner->fired.push_back(owner->engine().FrameCount());
            co_await WaitRealSeconds{1};
            owner->StartRoutine(Run(owner));  // the fresh copy's first step runs here
        }
    };
    Runner* r = Make();
    r->StartRoutine(Periodic::Run(r));
    StepFrames(engine, 200);
    EXPECT_EQ(r->fired, (Frames{0, 60, 120, 180}));
    // The old copy returns right after starting its successor, so the copies do not pile up.
    EXPECT_EQ(engine.RunningRoutineCount(), 1u);
}

TEST_F(CoreRoutine, StopByHandleAndStopAll) {
    Runner* a = Make("a");
    Runner* b = Make("b");
    RoutineHandle a1 = a->StartRoutine(EveryFrame("a1"));
    a->StartRoutine(EveryFrame("a2"));
    b->StartRoutine(EveryFrame("b1"));
    // Drops the lines of the three inline first steps, so the later checks see just what the
    // frames add.
    TakeTrace();

    a->StopRoutine(a1);
    engine.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"a2", "b1"}));

    a->StopRoutine(a1);               // already stopped
    a->StopRoutine(RoutineHandle{});  // empty
    // Reaches the routines started through a and leaves those of b running.
    a->StopAllRoutines();
    engine.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"b1"}));
    EXPECT_EQ(engine.RunningRoutineCount(), 1u);
}

// A stale or empty handle must not match another live routine. The counter shows the survivor
// missed no step: one at the start and one for each of three frames.
TEST_F(CoreRoutine, StoppingAFinishedOrEmptyHandleLeavesOthersRunning) {
    Runner* r = Make();
    RoutineHandle finished = r->StartRoutine(Steps("done", 0));
    int counter = 0;
    r->StartRoutine(Increment(&counter));
    r->StopRoutine(finished);
    r->StopRoutine(RoutineHandle{});
    StepFrames(engine, 3);
    EXPECT_EQ(counter, 4);
}

struct SelfStop {
    // owner->handle is filled in only after StartRoutine returns, so the routine cannot use it in
    // its first step; the third step is late enough. Stopping does not cut the current step short:
    // the code runs on to co_await and is not resumed from there.
    static Routine ByHandle(Runner* owner, int* steps) {
        for (;;) {
            if (++*steps == 3) owner->StopRoutine(owner->handle);
            co_await NextFrame{};
        }
    }
    static Routine All(Runner* owner, int* steps) {
        for (;;) {
            if (++*steps == 2) owner->StopAllRoutines();
            co_await NextFrame{};
        }
    }
};

TEST_F(CoreRoutine, ARoutineCanStopItselfAndItsSiblings) {
    Runner* r = Make();
    int selfSteps = 0, allSteps = 0, siblingSteps = 0;
    r->handle = r->StartRoutine(SelfStop::ByHandle(r, &selfSteps));
    StepFrames(engine, 5);
    EXPECT_EQ(selfSteps, 3);

    r->StartRoutine(Increment(&siblingSteps));
    r->StartRoutine(SelfStop::All(r, &allSteps));
    StepFrames(engine, 5);
    EXPECT_EQ(allSteps, 2);
    // The sibling was started first, so it takes its second step before All takes the one that
    // stops them both.
    EXPECT_EQ(siblingSteps, 2) << "stopped along with the routine that asked";
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);

    // Stopping everything inside the first, inline step.
    allSteps = 1;
    RoutineHandle h = r->StartRoutine(SelfStop::All(r, &allSteps));
    EXPECT_TRUE(engine.RoutineFinished(h.id));
    StepFrames(engine, 2);
    EXPECT_EQ(allSteps, 2);
}

TEST_F(CoreRoutine, ARoutineBelongsToTheComponentThatStartsIt) {
    Runner* starter = Make("starter");
    Runner* definer = Make("definer");
    int steps = 0;
    // The routine is the definer's business, but the starter runs it.
    starter->StartRoutine(Increment(&steps));
    engine.Destroy(definer);
    StepFrames(engine, 3);
    EXPECT_EQ(steps, 4);
    engine.Destroy(starter);
    StepFrames(engine, 3);
    // Destroy does not end the routine at once: it takes one more step in the next frame, from 4
    // to 5, and then no more.
    EXPECT_EQ(steps, 5);
}

struct Nested {
    static Routine Inner(int frames) {
        Record("inner:first");
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        Record(Stamp("inner:end"));
    }
    // Starting Inner from within a running routine nests the calls: Inner's first step runs to its
    // first wait, then control comes back here. The handle is what WaitRoutine watches.
    static Routine Outer(Runner* owner, int innerFrames) {
        Record("outer:first");
        RoutineHandle inner = owner->StartRoutine(Inner(innerFrames));
        Record("outer:started inner");
        co_await WaitRoutine{inner};
        Record(Stamp("outer:after"));
    }
};

TEST_F(CoreRoutine, ARoutineStartsAndWaitsForAnother) {
    Runner* r = Make();
    r->StartRoutine(Nested::Outer(r, 3));
    EXPECT_EQ(TakeTrace(), (Lines{"outer:first", "inner:first", "outer:started inner"}));
    StepFrames(engine, 6);
    Lines trace = TakeTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "inner:end@3");
    // Outer was started before Inner, so its turn in frame 3 comes before Inner has ended. Going
    // on in that frame or in the next is accepted.
    EXPECT_TRUE(trace[1] == "outer:after@3" || trace[1] == "outer:after@4") << trace[1];

    // Waiting for a routine that has already ended does not wait at all.
    r->StartRoutine(Nested::Outer(r, 0));
    EXPECT_EQ(TakeTrace(),
              (Lines{"outer:first", "inner:first", "inner:end@6", "outer:started inner", "outer:after@6"}));
}

// Three kinds of wait, started alternately from two components, all end on frame 30. The order
// must follow the starts and not the kind of wait or the owner, since all three write the same
// field and the last one decides its value.
TEST_F(CoreRoutine, RoutinesWakingInOneFrameResumeInStartOrder) {
    struct Writer {
        static Routine Real(Runner* r) {
            co_await WaitRealSeconds{0.5};
            Record("real");
            r->value = 1;
        }
        static Routine Frames(Runner* r) {
            for (int i = 0; i < 30; ++i) co_await NextFrame{};
            Record("frames");
            r->value = 2;
        }
        static Routine Game(Runner* r) {
            co_await WaitSeconds{0.5};
            Record("game");
            r->value = 3;
        }
    };
    Runner* first = Make("first");
    Runner* second = Make("second");
    second->StartRoutine(Writer::Real(first));
    first->StartRoutine(Writer::Frames(first));
    second->StartRoutine(Writer::Game(first));
    StepFrames(engine, 29);
    EXPECT_EQ(TakeTrace(), Lines{});
    engine.Step(kFrame);
    EXPECT_EQ(TakeTrace(), (Lines{"real", "frames", "game"}));
    EXPECT_EQ(first->value, 3) << "the last write wins";
}

// A routine started later, waiting for one started earlier, goes on in the same phase as
// that one ends.
TEST_F(CoreRoutine, AWaitForARoutineEndingEarlierInThePhaseEndsInIt) {
    // The waiter's turn comes after that of the routine it waits for, so on frame 3 it finds it
    // finished and goes on at once. This is the opposite start order to Outer and Inner.
    struct Waiter {
        static Routine For(RoutineHandle h) {
            co_await WaitRoutine{h};
            Record(Stamp("waiter"));
        }
    };
    Runner* r = Make();
    RoutineHandle first = r->StartRoutine(Steps("first", 3));
    r->StartRoutine(Waiter::For(first));
    StepFrames(engine, 4);
    EXPECT_EQ(TakeTrace(), (Lines{"first@0", "first@1", "first@2", "first@3", "waiter@3"}));
}

// Routines that end or are stopped in numbers leave the others resuming in start order, each
// on its own frame; stopped ones never run again, however far off their waits were.
TEST_F(CoreRoutine, ManyRoutinesEndingOrStoppedLeaveTheRestInOrder) {
    // Steps keeps only pointers to these texts, so the strings are static and outlive every
    // routine that uses them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 60; ++i) n.push_back("r" + std::to_string(i));
        return n;
    }();
    struct Long {
        static Routine Wait(double seconds, bool real) {
            if (real) co_await WaitRealSeconds{seconds};
            else co_await WaitSeconds{seconds};
            Record(real ? "real" : "game");
        }
    };
    Runner* r = Make();
    std::vector<RoutineHandle> handles;
    // Routine i runs for i % 7 frames; those with a remainder of 0 end inside StartRoutine.
    for (int i = 0; i < 60; ++i) handles.push_back(r->StartRoutine(Steps(names[i].c_str(), i % 7)));
    r->StartRoutine(Long::Wait(500, false));
    r->StartRoutine(Long::Wait(400, true));
    // Leaves 300 stopped waits of 1 to 300 s behind, half in real and half in game time. The 450 s
    // step below passes all their due times, so one that was still alive would show up in the
    // trace.
    for (int i = 0; i < 300; ++i) r->StopRoutine(r->StartRoutine(Long::Wait(1 + i, i % 2 == 0)));
    for (int i = 0; i < 60; i += 5) r->StopRoutine(handles[i]);
    TakeTrace();
    for (int frame = 1; frame <= 7; ++frame) {
        engine.Step(kFrame);
        Lines expected;
        for (int i = 0; i < 60; ++i)
            if (i % 5 != 0 && frame <= i % 7) expected.push_back(names[i] + "@" + std::to_string(frame));
        EXPECT_EQ(TakeTrace(), expected) << "frame " << frame;
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(engine.RoutineFinished(handles[i].id), i % 5 == 0 || frame >= i % 7) << names[i];
    }
    EXPECT_EQ(engine.RunningRoutineCount(), 2u);
    // One step of 450 s passes the real wait of 400 s but not the game wait of 500 s; the next 100
    // s pass that one too.
    engine.Step(450.0);
    EXPECT_EQ(TakeTrace(), Lines{"real"});
    engine.Step(100.0);
    EXPECT_EQ(TakeTrace(), Lines{"game"});
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

// ---------------------------------------------------------------- delayed and repeating calls

using CoreTimedCall = CoreRoutine;

TEST_F(CoreTimedCall, ZeroDelayFiresAtTheNextDispatchPointNeverInsideTheCall) {
    Runner* r = Make();
    r->CallLater("Tick", 0);
    EXPECT_TRUE(r->fired.empty());
    engine.Step(kFrame);
    EXPECT_EQ(r->fired, (Frames{1}));

    // Asked for in a frame step: fires in the same frame, after the routines.
    r->onNextFrame = [&] {
        r->CallLater("Tick", 0);
        r->StartRoutine(Steps("routine", 1));
        EXPECT_EQ(r->fired.size(), 1u);
    };
    engine.Step(kFrame);
    EXPECT_EQ(r->fired, (Frames{1, 2}));

    // A call that asks for itself again runs once per frame, not forever within one.
    r->fired.clear();
    r->CallLater("Rearm", 0);
    StepFrames(engine, 4);
    EXPECT_EQ(r->fired, (Frames{3, 4, 5, 6}));
}

struct RepeatCase {
    // Both are in game seconds; first is the delay before the first call and may be 0.
    float first, interval;
    double dt;
    Frames fires;  // the first calls, by frame
};
void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << "first " << c.first << " s, every " << c.interval << " s, dt " << c.dt;
}
class CoreRepeatingCall : public CoreRoutine, public ::testing::WithParamInterface<RepeatCase> {};

// Later calls are timed from when the previous one was due, not from the frame it ran on. With
// first 0 and interval 2 the first call runs on frame 1, yet the second comes on frame 120 and not
// 121.
TEST_P(CoreRepeatingCall, FirstDelayAndIntervalAreExact) {
    const RepeatCase& c = GetParam();
    Runner* r = Make();
    r->CallRepeating("Tick", c.first, c.interval);
    StepFrames(engine, static_cast<int>(c.fires.back()) + 1, c.dt);
    // Must stop the test when calls are missing, or the range below would run past the end of
    // fired. Extra calls are allowed because the run goes one frame beyond the last expected one.
    ASSERT_GE(r->fired.size(), c.fires.size());
    EXPECT_EQ(Frames(r->fired.begin(), r->fired.begin() + static_cast<long>(c.fires.size())), c.fires);
}

INSTANTIATE_TEST_SUITE_P(
    Core, CoreRepeatingCall,
    ::testing::Values(RepeatCase{0, 2, 1.0 / 60, {1, 120, 240}}, RepeatCase{0, 0.5f, 1.0 / 60, {1, 30, 60, 90}},
                      RepeatCase{2, 0.5f, 1.0 / 60, {120, 150, 180}}, RepeatCase{1, 1, 0.25, {4, 8, 12}},
                      RepeatCase{0.1f, 0.1f, 1.0 / 60, {6, 12, 18, 24, 30}}, RepeatCase{0, 0, 1.0 / 60, {1, 2, 3}}));

TEST_F(CoreTimedCall, CallsDoNotAdvanceAtTimeScaleZero) {
    Runner* r = Make();
    r->CallRepeating("Tick", 0, 0.5f);
    r->CallLater("Tick", 1);
    StepFrames(engine, 15);
    engine.SetTimeScale(0);
    StepFrames(engine, 100);
    EXPECT_EQ(r->fired, (Frames{1}));
    engine.SetTimeScale(1);
    // The calls had used 15 of their frames before the freeze. The repeat due at frame 30 needs 15
    // more after frame 115, giving 130, then 160; the single call due at 60 moves by the same 100
    // frames to 160.
    StepFrames(engine, 50);
    EXPECT_EQ(r->fired, (Frames{1, 130, 160, 160}));
}

TEST_F(CoreTimedCall, PendingCallsAreNeverCancelledByNewOnes) {
    Runner* r = Make();
    r->CallLater("Tick", 1);
    r->CallLater("Tick", 1);
    r->CallLater("Tick", 2);
    r->CallLater("Tick", 0.5f);
    // Each request stands by itself, even with the same name and delay, so frame 60 appears twice.
    // They fire by due time, not in the order asked for.
    StepFrames(engine, 130);
    EXPECT_EQ(r->fired, (Frames{30, 60, 60, 120}));
}

TEST_F(CoreTimedCall, AnUnknownOperationLogsAnErrorAndDoesNothing) {
    Runner* r = Make();
    r->CallLater("Nope", 0);
    r->CallRepeating("AlsoNope", 0, 1);
    EXPECT_TRUE(test::HasErrorContaining("Nope"));
    EXPECT_TRUE(test::HasErrorContaining("AlsoNope"));
    EXPECT_FALSE(r->CallMethod("Nope"));
    StepFrames(engine, 120);
    EXPECT_TRUE(r->fired.empty());
    // CallMethod runs the operation inside the call, so fired grows without a step.
    EXPECT_TRUE(r->CallMethod("Tick"));
    EXPECT_EQ(r->fired.size(), 1u);
}

}  // namespace
}  // namespace bh
