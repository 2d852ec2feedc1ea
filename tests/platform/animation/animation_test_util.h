/*
 * Runs each test with the content folder set to the animation tests' own and puts the former
 * folder back afterwards; its helpers build controllers from text or from a file.
 */
#pragma once
// The animation tests' fixture: the content folder points at the test controllers.
#include <gtest/gtest.h>

#include <string>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/support.h"

namespace bh::test {

class AnimationTest : public QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        oldContent_ = ContentDir();
        SetContentDir(std::string(BH_TEST_DIR) + "/platform/animation/content");
    }
    void TearDown() override { SetContentDir(oldContent_); }

    static AssetRef<AnimatorController> FromText(const std::string& text) { return ControllerFromText(text); }
    static AssetRef<AnimatorController> Load(const std::string& path) {
        std::string e;
        auto c = Assets::Get<AnimatorController>(path, &e);
        // Non-fatal, so a failed load still returns its empty reference; callers that dereference
        // it must assert first.
        EXPECT_TRUE(c) << e;
        return c;
    }

    std::string oldContent_;
};

}  // namespace bh::test
