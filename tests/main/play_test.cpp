// The windowed main loop's parts that need no window.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "main/play.h"

namespace bh {
namespace {

// The step follows the real frame time up to a ceiling: 0.25 s, 30 s and infinity all come back as
// 0.1. Negative times and NaN become 0, so neither reaches the simulation as a step.
TEST(PlayTest, FrameTimesAreClampedAfterAStall) {
    struct Case {
        double real, step;
    };
    for (Case c : {Case{1.0 / 60, 1.0 / 60}, Case{0.1, 0.1}, Case{0.25, 0.1}, Case{30, 0.1}, Case{0, 0}, Case{-0.5, 0},
                   Case{std::nan(""), 0}, Case{INFINITY, 0.1}})
        EXPECT_EQ(ClampFrameTime(c.real), c.step) << "a real frame of " << c.real << " s";
    // The second argument replaces the default ceiling of 0.1, so 0.2 passes under 0.25 unchanged.
    EXPECT_EQ(ClampFrameTime(0.2, 0.25), 0.2);
}

// Restores an environment variable when it goes.
class EnvGuard {
public:
    // The value is copied because a later setenv or unsetenv may invalidate what getenv returned.
    // The name is kept as a bare pointer and must outlive the guard, as the string literals used
    // here do.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            had_ = true;
            value_ = v;
        }
    }
    ~EnvGuard() {
        // A variable that was not set is removed again, since getenv tells an empty value from an
        // absent one.
        if (had_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

TEST(PlayTest, WithoutADisplayPlayingSaysSoAndFails) {
    // The guards record the values when they are built, so they must come before the unsetenv
    // calls.
    EnvGuard x("DISPLAY"), wayland("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(CanOpenWindow());
    std::ostringstream out, err;
    EXPECT_EQ(RunPlay(std::vector<std::string>{}, out, err), 1);
    EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
}

TEST(PlayTest, ADisplayWithNoServerIsOneClearError) {
    EnvGuard x("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":97", 1);
    unsetenv("WAYLAND_DISPLAY");
    // SDL takes its video driver from this variable, and a value inherited from the caller could
    // choose one that never asks the X server.
    unsetenv("SDL_VIDEODRIVER");
    std::ostringstream out, err;
    EXPECT_EQ(RunPlay({"--seconds", "1"}, out, err), 1);
    const std::string text = err.str();
    EXPECT_NE(text.find("no display server answers at DISPLAY=:97"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(PlayTest, BadArgumentsAreRefusedBeforeAWindowOpens) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--width", "wide"}, {"--height", "0"}, {"--seconds", "-1"}, {"--seed"}, {"--zoom"}, {"a", "b"}}) {
        std::ostringstream out, err;
        // Status 2 marks bad arguments, apart from the 1 that a missing display gives above.
        EXPECT_EQ(RunPlay(args, out, err), 2) << args[0];
        EXPECT_NE(err.str().find("bridgehead play:"), std::string::npos);
    }
}

}  // namespace
}  // namespace bh
