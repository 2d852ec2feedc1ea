/*
 * Pins down how failed checks behave. BH_CHECK logs an error with its place and returns a given
 * value, engine calls without an owner or a function log an error and carry on, and an assert ends
 * the process.
 */
#include "platform/core/check.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/support.h"

namespace bh {
namespace {

int Halve(int n) {
    // For 3, the remainder is 1, so the check fails and Halve returns -1 before reaching the
    // division.
    BH_CHECK(n % 2 == 0, "only even numbers halve", -1);
    return n / 2;
}

class CheckTest : public test::QuietLogTest {};

TEST_F(CheckTest, ACheckLogsItsPlaceOnceAndReturnsItsValue) {
    EXPECT_EQ(Halve(4), 2);
    EXPECT_EQ(Halve(3), -1);
    EXPECT_EQ(Halve(5), -1);
    std::vector<LogLine> lines = Log::Lines();
    // Halve(3) and Halve(5) fail at the same check, which logs the first time only.
    ASSERT_EQ(lines.size(), 1u) << test::LogDump();
    const std::string& line = lines[0].text;
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(line.rfind("platform/core/check_test.cpp:", 0), 0u) << line;
    EXPECT_NE(line.find(": only even numbers halve"), std::string::npos) << line;
}

TEST_F(CheckTest, EngineEntriesRefuseAMissingOwnerWithoutCrashing) {
    Engine engine;
    EXPECT_FALSE(engine.StartRoutine(nullptr, Routine{}));
    engine.CallLater(nullptr, "Tick", 1, -1);
    engine.StopAllRoutines(nullptr);
    engine.AddPhaseHandler(FramePhase::Frame, 0, {});
    engine.Step(test::kFrame);  // the empty handler was never added
    EXPECT_TRUE(test::HasErrorContaining("a routine needs a component to own it"));
    EXPECT_TRUE(test::HasErrorContaining("a delayed call needs a component to own it"));
    EXPECT_TRUE(test::HasErrorContaining("a phase handler needs a function"));
}

TEST(CheckDeathTest, AnAssertStopsTheProgramInTheTestBuildToo) {
    // This style runs the death test in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine first;
            Engine second;
        },
        "platform/core/engine.cpp:[0-9]+: assertion failed: .*one engine at a time");
}

}  // namespace
}  // namespace bh
