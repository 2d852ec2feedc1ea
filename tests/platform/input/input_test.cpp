/*
 * Drives the input service one frame at a time and checks the touches, the frame's events and the
 * primary touch it reports. Events are fed or scripted first and show up at the next engine step,
 * so the tests alternate between feeding and stepping. The last two tests need no engine: they
 * read script files, broken ones for their exact error text and the shipped ones for at least one
 * event.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

namespace bh {
namespace {

class InputTest : public ::testing::Test {
protected:
    // Each test gets a fresh engine, so no touch carries over from another test. The input pointer
    // is borrowed from the services added to that engine and is of use only as long as the engine
    // lives.
    void SetUp() override {
        Log::SetEcho(false);
        engine_ = std::make_unique<Engine>();
        input_ = &AddStandardServices(*engine_).input;
    }
    // One frame of 0.1 s. The script test counts its event times in these steps.
    void Step() { engine_->Step(0.1); }
    // Writes the touches as "id:phase " in the order they are reported, so one string comparison
    // checks ids, phases and order together. With no touches the string is empty.
    std::string Phases() {
        std::string s;
        for (const Touch& t : input_->Touches()) s += std::to_string(t.id) + ":" + TouchPhaseName(t.phase) + " ";
        return s;
    }
    std::unique_ptr<Engine> engine_;
    Input* input_ = nullptr;
};

TEST_F(InputTest, ATouchGoesThroughItsPhasesAndLeavesAfterItsEnd) {
    input_->Feed({0, 4, TouchPhase::Began, {10, 20}});
    Step();
    EXPECT_EQ(Phases(), "4:began ");
    EXPECT_TRUE(input_->PrimaryWentDown());
    EXPECT_EQ(input_->PrimaryPosition(), (Vector2{10, 20}));
    ASSERT_EQ(input_->FrameEvents().size(), 1u);
    // A step without new events turns began into stationary and leaves the frame's event list
    // empty, so the press is seen in one frame only.
    Step();
    EXPECT_EQ(Phases(), "4:stationary ");
    EXPECT_FALSE(input_->PrimaryWentDown());
    EXPECT_TRUE(input_->FrameEvents().empty());
    input_->Feed({0, 4, TouchPhase::Moved, {30, 20}});
    Step();
    EXPECT_EQ(Phases(), "4:moved ");
    // The ended touch stays listed for one frame, with its last position, so that a reader of that
    // frame can still see it. The step after that removes it.
    input_->Feed({0, 4, TouchPhase::Ended, {31, 21}});
    Step();
    EXPECT_EQ(Phases(), "4:ended ");
    EXPECT_EQ(input_->PrimaryPosition(), (Vector2{31, 21}));
    Step();
    EXPECT_EQ(Phases(), "");
    EXPECT_FALSE(input_->PrimaryHeld());
}

TEST_F(InputTest, TouchesKeepTheOrderOfFirstContact) {
    input_->Feed({0, 9, TouchPhase::Began, {1, 1}});
    input_->Feed({0, 2, TouchPhase::Began, {2, 2}});
    Step();
    EXPECT_EQ(Phases(), "9:began 2:began ");
    // A tap inside one frame is seen as ended, and a move of a touch that is not down is dropped.
    input_->Feed({0, 5, TouchPhase::Began, {3, 3}});
    input_->Feed({0, 5, TouchPhase::Ended, {3, 3}});
    input_->Feed({0, 77, TouchPhase::Moved, {3, 3}});
    input_->Feed({0, 9, TouchPhase::Ended, {1, 1}});
    Step();
    EXPECT_EQ(Phases(), "9:ended 2:stationary 5:ended ");
    // Four events were fed but three count: the began and ended of touch 5 and the ended of touch
    // 9. The move of touch 77 is gone.
    EXPECT_EQ(input_->FrameEvents().size(), 3u);
    Step();
    EXPECT_EQ(Phases(), "2:stationary ");
    // With touches 9 and 5 gone, touch 2 is the oldest one left and so becomes the primary touch.
    EXPECT_EQ(input_->PrimaryPosition(), (Vector2{2, 2}));
    // The cancel works like a fed event: it shows as a phase after the next step.
    input_->CancelAll();
    Step();
    EXPECT_EQ(Phases(), "2:cancelled ");
}

TEST_F(InputTest, MovesInARowMergeIntoOne) {
    input_->Feed({0, 1, TouchPhase::Began, {0, 0}});
    input_->Feed({0, 2, TouchPhase::Began, {0, 0}});
    Step();
    // Five moves of touch 1 in a row leave one event with the last position, x = 5. The move of
    // touch 2 ends that run, so the later move to x = 7 stays an event of its own and the order
    // between the touches is kept.
    for (int x = 1; x <= 5; ++x) input_->Feed({0, 1, TouchPhase::Moved, {static_cast<float>(x), 0}});
    input_->Feed({0, 2, TouchPhase::Moved, {9, 9}});
    input_->Feed({0, 1, TouchPhase::Moved, {7, 0}});
    Step();
    const auto& events = input_->FrameEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].position, (Vector2{5, 0}));
    EXPECT_EQ(events[1].id, 2);
    EXPECT_EQ(events[2].position, (Vector2{7, 0}));
    // The touch itself ends the frame at the last of its moves.
    EXPECT_EQ(input_->Touches()[0].position, (Vector2{7, 0}));
}

TEST_F(InputTest, ScriptEventsArriveByRealTimeAlsoWhilePaused) {
    // The events are given out of time order on purpose: the end at 0.25 s stands before the began
    // at 0.05 s, and the began must still arrive first.
    input_->SetScript({{0.25, 1, TouchPhase::Ended, {5, 5}}, {0.05, 1, TouchPhase::Began, {5, 5}}});
    engine_->SetTimeScale(0);
    Step();  // real time 0.1: the began
    EXPECT_EQ(Phases(), "1:began ");
    Step();
    EXPECT_EQ(Phases(), "1:stationary ");
    Step();  // 0.3: the end
    EXPECT_EQ(Phases(), "1:ended ");
}

struct ScriptCase {
    const char* text;
    const char* error;  // after "<file>: "
};

// The place in a message is a path into the JSON, counted from 0, so /touches/1/phase is the phase
// of the second touch. An id can fail in several ways: 1e999 already stops the parser, 1e10 and
// 1.5 are reported just as a number, and 2147483648, one above the largest 32-bit int, is quoted
// in the message.
const ScriptCase kBrokenScripts[] = {
    {"{", "bad JSON at line 1, column 2"},
    {R"({"touches": [{"t": 0, "id": 1e999, "phase": "began"}]})", "bad JSON at line 1, column 33"},
    {R"({"touches": [{"t": 0, "id": 1e10, "phase": "began"}]})",
     "/touches/0/id: expected a whole number from -2147483648 to 2147483647, found number"},
    {R"({"touches": [{"t": 0, "id": 1.5, "phase": "began"}]})",
     "/touches/0/id: expected a whole number from -2147483648 to 2147483647, found number"},
    {R"({"touches": [{"t": 0, "id": 2147483648, "phase": "began"}]})",
     "/touches/0/id: expected a whole number from -2147483648 to 2147483647, found 2147483648"},
    {R"({"touches": [{"t": 0, "id": "one", "phase": "began"}]})",
     "/touches/0/id: expected a whole number from -2147483648 to 2147483647, found text"},
    {R"({"touches": [{"t": 0, "phase": "began"}]})", "/touches/0: a touch event needs \"id\""},
    {R"({"touches": [{"t": 0, "id": 1, "x": 1e300, "phase": "began"}]})", "/touches/0/x: number out of range"},
    {R"({"taps": []})", "/taps: unknown field \"taps\" of an input script"},
    {R"({"touches": {}})", "/touches: expected an array of touch events, found object"},
    {R"({"touches": [3]})", "/touches/0: expected an object, found number"},
    {R"({"touches": [{"id": 1, "phase": "began"}]})", "/touches/0: a touch event needs \"t\""},
    {R"({"touches": [{"t": "soon", "id": 1, "phase": "began"}]})", "/touches/0/t: expected a number, found text"},
    {R"({"touches": [{"t": 0, "id": 1, "phase": "began"}, {"t": 1, "id": 1, "phase": "lifted"}]})",
     "/touches/1/phase: expected \"began\", \"moved\", \"ended\" or \"cancelled\""},
};

TEST(InputScriptTest, BrokenScriptsNameTheFileAndThePlace) {
    std::string path = testing::TempDir() + "input_script_test.json";
    for (const ScriptCase& c : kBrokenScripts) {
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before ReadScript opens it. Opening it again in the next round replaces the old text.
        std::ofstream(path) << c.text;
        std::vector<TouchEvent> events;
        std::string error;
        EXPECT_FALSE(Input::ReadScript(path, &events, &error)) << c.text;
        EXPECT_EQ(error, path + ": " + c.error);
    }
    std::string error;
    std::vector<TouchEvent> events;
    // For a file that cannot be opened the message has the path but no place in the JSON.
    EXPECT_FALSE(Input::ReadScript(path + ".none", &events, &error));
    EXPECT_EQ(error, path + ".none: cannot read the input file");
}

TEST(InputScriptTest, TheSampleScriptsRead) {
    for (auto& entry : std::filesystem::directory_iterator(std::string(BH_CONTENT_DIR) + "/input")) {
        std::vector<TouchEvent> events;
        std::string error;
        EXPECT_TRUE(Input::ReadScript(entry.path().string(), &events, &error)) << error;
        EXPECT_FALSE(events.empty()) << entry.path();
    }
}

}  // namespace
}  // namespace bh
