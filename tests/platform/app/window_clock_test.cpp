// The windowed game's clock stands still while the window is hidden.
#include "platform/app/window_clock.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

TEST(WindowClock, TimeHiddenIsLeftOutAndComingBackIsNoJump) {
    WindowClock clock;
    EXPECT_DOUBLE_EQ(clock.Seconds(2.0), 2.0);
    clock.SetHidden(true, 3.0);
    clock.SetHidden(true, 5.0);  // still hidden: the first moment counts
    EXPECT_DOUBLE_EQ(clock.Seconds(60.0), 3.0);
    clock.SetHidden(false, 100.0);
    EXPECT_DOUBLE_EQ(clock.Seconds(100.0), 3.0);
    EXPECT_DOUBLE_EQ(clock.Seconds(100.5), 3.5);
    // A second stretch away adds to the first.
    clock.SetHidden(true, 101.0);
    clock.SetHidden(false, 111.0);
    clock.SetHidden(false, 112.0);
    EXPECT_DOUBLE_EQ(clock.Seconds(112.0), 5.0);
}

}  // namespace
}  // namespace bh
