#include <gtest/gtest.h>

#include <string>

#include "frontend/fps_display.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"

namespace bh {
namespace {

struct ScreenCase {
    int width, height;
    Rect label;
    int fontSize;
};

// The label is (0, 0, W, (2 x H) div 100) with font size (4 x H) div 100.
const ScreenCase kScreens[] = {
    {1920, 1080, {0, 0, 1920, 21}, 43},
    {1080, 1920, {0, 0, 1080, 38}, 76},
    {801, 49, {0, 0, 801, 0}, 1},
};

class FPSDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine_ = std::make_unique<Engine>();
        AddStandardServices(*engine_);
        display_ = engine_->CreateObject("FPS")->AddComponent<FPSDisplay>();
    }
    const GuiDrawCommand& Label() {
        auto list = engine_->Get<GuiSystem>().DrawList();
        EXPECT_EQ(list.size(), 1u);
        return list[0];
    }
    std::unique_ptr<Engine> engine_;
    FPSDisplay* display_ = nullptr;
};

TEST_F(FPSDisplayTest, LabelRectangleAndFontFollowTheScreen) {
    for (const ScreenCase& c : kScreens) {
        engine_->SetScreenSize(c.width, c.height);
        engine_->Step(1.0 / 60);
        const GuiDrawCommand& l = Label();
        EXPECT_EQ(l.kind, GuiCommandKind::Label);
        EXPECT_EQ(l.rect, c.label) << c.width << "x" << c.height;
        EXPECT_EQ(l.textLayout.fontSize, c.fontSize);
        EXPECT_EQ(l.textLayout.alignment, TextAnchor::UpperLeft);
        EXPECT_EQ(l.textColor, (Color{0, 0, 0.5f, 1}));
        EXPECT_EQ(l.background, Color::Clear());  // a fresh style: plain text
    }
}

TEST_F(FPSDisplayTest, SmoothsTowardsTheFrameTime) {
    // The first frame moves a tenth of the way: 1.7 ms, so about 600 fps.
    engine_->Step(1.0 / 60);
    EXPECT_EQ(Label().text, "1.7 ms (600 fps)");
    for (int i = 0; i < 400; ++i) engine_->Step(1.0 / 60);
    EXPECT_EQ(Label().text, "16.7 ms (60 fps)");
}

TEST_F(FPSDisplayTest, AtTimeScaleZeroTheTimeDecaysAndTheRateGrowsToInfinity) {
    for (int i = 0; i < 300; ++i) engine_->Step(1.0 / 60);
    engine_->SetTimeScale(0);
    double lastRate = 0;
    for (int i = 0; i < 20; ++i) {
        for (int k = 0; k < 10; ++k) engine_->Step(1.0 / 60);
        std::string text = Label().text;
        size_t open = text.find('(');
        double rate = std::stod(text.substr(open + 1));
        EXPECT_GT(rate, lastRate) << text;
        lastRate = rate;
    }
    // Long past what an int holds, and written out in digits, not wrapped by an integer cast.
    EXPECT_GT(lastRate, 1e9);
    std::string text = Label().text;
    EXPECT_EQ(text.substr(0, 8), "0.0 ms (") << text;
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    // Once the smoothed time is too small for its reciprocal to be a float, the rate is infinite.
    for (int i = 0; i < 1200; ++i) engine_->Step(1.0 / 60);
    EXPECT_EQ(Label().text, "0.0 ms (\xE2\x88\x9E fps)");
}

}  // namespace
}  // namespace bh
