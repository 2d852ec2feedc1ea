// The frame-time line the runner, the windowed game and the page agree on.
#include "main/frame_stats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "main/runner.h"
#include "platform/core/log.h"

namespace bh {
namespace {

TEST(FrameStats, TheMedianAndPercentileAreValuesOfTheColumnAsThePageTakesThem) {
    // want holds median, mean and p90 in that order. The rows fit sorted positions n / 2 and 0.9
    // n, rounded down: ten values give index 5, which is 6, and index 9, which is 10. Twenty give
    // index 18 for p90, just short of the spike. An empty column gives zeros.
    struct Case {
        std::vector<double> values;
        Spread want;
    };
    const Case cases[] = {
        {{}, {0, 0, 0}},
        {{3}, {3, 3, 3}},
        // Unsorted; an even count takes the upper of the middle two, as bhStats() does.
        {{4, 1, 3, 2}, {3, 2.5, 4}},
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {6, 5.5, 10}},
        // One spike moves the mean, not the median.
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 41}, {1, 3, 1}},
    };
    for (const Case& c : cases) {
        const Spread s = SpreadOf(c.values);
        EXPECT_DOUBLE_EQ(s.median, c.want.median) << c.values.size() << " values";
        EXPECT_DOUBLE_EQ(s.mean, c.want.mean) << c.values.size() << " values";
        EXPECT_DOUBLE_EQ(s.p90, c.want.p90) << c.values.size() << " values";
    }
}

TEST(FrameStats, TheLineGivesMillisecondsAndTheDrawingOnlyWhenAsked) {
    FrameTimeLog log;
    // Add takes seconds, logic first and drawing second; the line prints milliseconds, so 0.001
    // counts as 1. Of two values the median is the upper one, 3, while the mean is 2.
    log.Add(0.001, 0.010);
    log.Add(0.003, 0.030);
    EXPECT_EQ(log.Line(false), "frame times: 2 frames, logic median 3.0000 mean 2.0000 p90 3.0000 ms");
    EXPECT_EQ(log.Line(true),
              "frame times: 2 frames, logic median 3.0000 mean 2.0000 p90 3.0000 ms, draw median 30.0000 mean "
              "20.0000 p90 30.0000 ms");
}

TEST(FrameStats, TheRunnerTimesEveryStepWhenAsked) {
    Log::SetEcho(false);
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless({"sandbox", "--frames", "7", "--quiet", "--frame-times"}, out, err), 0) << err.str();
    // The leading newline in the search proves that the line starts on its own after other output.
    EXPECT_NE(out.str().find("\nframe times: 7 frames, logic median "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("draw"), std::string::npos) << out.str();
    // The same run without the flag must not print the line.
    std::ostringstream plain, plainErr;
    ASSERT_EQ(RunHeadless({"sandbox", "--frames", "7", "--quiet"}, plain, plainErr), 0);
    EXPECT_EQ(plain.str().find("frame times"), std::string::npos) << plain.str();
}

}  // namespace
}  // namespace bh
