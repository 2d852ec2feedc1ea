#pragma once
// Shared by the animation tests: a fixture that points the content folder at the test
// controllers, and controllers made from text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh::test {

// Frame length that adds up exactly in binary, so times like 0.25 s land on frame ends.
inline constexpr double kAnimFrame = 1.0 / 64;

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        oldContent_ = ContentDir();
        SetContentDir(std::string(BH_TEST_DIR) + "/platform/animation/content");
    }
    void TearDown() override { SetContentDir(oldContent_); }

    // A controller held only by the returned reference (no cache, no path).
    static AssetRef<AnimatorController> FromText(const std::string& text) {
        auto c = std::make_shared<AnimatorController>();
        DataError e;
        EXPECT_TRUE(ParseAnimatorController(text, "inline.json", c.get(), &e)) << e.Text();
        return AssetRef<AnimatorController>(c);
    }
    static AssetRef<AnimatorController> Load(const std::string& path) {
        std::string e;
        auto c = Assets::Get<AnimatorController>(path, &e);
        EXPECT_TRUE(c) << e;
        return c;
    }

    std::string oldContent_;
};

inline int CountLogLines(const std::string& part, LogLevel level) {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == level && l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace bh::test
