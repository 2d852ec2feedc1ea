/*
 * Drives the GUI through whole engine frames and checks what components see in each pass and what
 * reaches the draw list. A probe component hands its OnGui to a lambda; a test queues touches,
 * steps a frame, then looks at the captured variables, the draw list or the log. One frame calls
 * the lambda several times, so what it counts, clears or overwrites depends on the pass. The skin
 * tests at the end need no engine: they parse texts or load the content folder's skins.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/snapshot_json.h"
#include "platform/gui/font.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "support/support.h"

namespace bh {

// Runs whatever GUI pass the test gives it.
class GuiTestProbe : public Component {
    BH_COMPONENT(GuiTestProbe, Component)
public:
    std::function<void(GuiTestProbe&)> gui;
    void OnGui() override {
        // The component exists before Probe assigns its function, and calling an empty
        // std::function throws.
        if (gui) gui(*this);
    }
};
BH_REGISTER_AS(GuiTestProbe, "GuiTestProbe")
void GuiTestProbe::Reflect(TypeBuilder<GuiTestProbe>&) {}

namespace {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The log is shared by the whole program, so lines of earlier tests must go before a test
        // looks for errors in it.
        Log::Clear();
        engine_ = std::make_unique<Engine>();
        // Expected rectangles and the touch mirroring below are worked out for this screen size.
        engine_->SetScreenSize(1920, 1080);
        input_ = &AddStandardServices(*engine_).input;
        // Looked up only after the standard services are in place, because they bring the GUI
        // service along. Both pointers are borrowed and must not be used once the engine is reset.
        gui_ = engine_->Find<GuiSystem>();
    }
    void TearDown() override { engine_.reset(); }

    // The lambdas mostly capture a test's locals by reference, so no frame may be stepped after
    // the test body has ended. The returned pointer lets a test disable or destroy its probe.
    GuiTestProbe* Probe(std::function<void(GuiTestProbe&)> fn, const char* name = "probe") {
        auto* p = engine_->CreateObject(name)->AddComponent<GuiTestProbe>();
        p->gui = std::move(fn);
        return p;
    }
    // A touch event for the next frame at a GUI point (top-left origin).
    void Touch(int id, TouchPhase phase, float x, float y) { test::Touch(*engine_, id, phase, x, y); }
    void Step() { engine_->Step(test::kFrame); }

    std::unique_ptr<Engine> engine_;
    Input* input_ = nullptr;
    GuiSystem* gui_ = nullptr;
};

TEST_F(GuiTest, InputBringsTheGuiService) { ASSERT_NE(gui_, nullptr); }

TEST_F(GuiTest, PassesPerFrameAreLayoutOnePerEventAndDraw) {
    std::vector<std::string> seen;
    int firstPasses = 0;
    Probe([&](GuiTestProbe&) {
        std::string p = GuiPassName(GUI::CurrentPass());
        // The layout and drawing passes have no current event, so their names stay bare in the
        // expected lists.
        if (const TouchEvent* e = GUI::CurrentEvent()) p += std::string(":") + TouchPhaseName(e->phase);
        seen.push_back(p);
        firstPasses += GUI::IsFirstPassOfFrame() ? 1 : 0;
    });
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"layout", "draw"}));
    EXPECT_EQ(gui_->PassesLastFrame(), 2);

    seen.clear();
    Touch(1, TouchPhase::Began, 10, 10);
    // Touch 2 gets no end, so it is still down in the third frame.
    Touch(2, TouchPhase::Began, 20, 10);
    Touch(1, TouchPhase::Ended, 10, 10);
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"layout", "pointer:began", "pointer:began", "pointer:ended", "draw"}));
    // One layout pass, three events in the order they were queued, and one drawing pass.
    EXPECT_EQ(gui_->PassesLastFrame(), 5);
    EXPECT_EQ(firstPasses, 2);  // once in each frame

    // A held touch that does not move is no event: two passes again.
    seen.clear();
    Step();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(GuiTest, ATouchTestInTheFirstPassActsOncePerTap) {
    // A HUD-style touch test on the raw touch list: every pass of the frame sees the touch as
    // began; gated on the first pass it toggles once, while a button on the same spot clicks once.
    bool crouched = false;
    int seenBegan = 0, clicks = 0;
    Probe([&](GuiTestProbe&) {
        clicks += GUI::Button({0, 0, 100, 100}, "", "Crouch") ? 1 : 0;
        // The type needs its namespace here, because the fixture's own Touch method hides it.
        for (const bh::Touch& t : input_->Touches()) {
            if (t.phase != TouchPhase::Began) continue;
            ++seenBegan;
            if (GUI::IsFirstPassOfFrame()) crouched = !crouched;
        }
    });
    Touch(1, TouchPhase::Began, 50, 50);
    Step();
    // In the second frame the phase is Ended, so the loop skips the touch and crouched is not
    // flipped back. The button, in contrast, clicks only now.
    Touch(1, TouchPhase::Ended, 50, 50);
    Step();
    EXPECT_EQ(seenBegan, 3);  // layout, the began pass, drawing
    EXPECT_TRUE(crouched);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, DisabledAndInactiveComponentsGetNoPass) {
    int calls = 0;
    GuiTestProbe* p = Probe([&](GuiTestProbe&) { ++calls; });
    Step();
    // One frame without touches is a layout and a drawing pass. The count must stay at 2 from here
    // on.
    EXPECT_EQ(calls, 2);
    p->SetEnabled(false);
    Step();
    EXPECT_EQ(calls, 2);
    // Enabled again first, so that only the inactive object can be what keeps the passes away.
    p->SetEnabled(true);
    p->gameObject()->SetActive(false);
    Step();
    EXPECT_EQ(calls, 2);
}

TEST_F(GuiTest, LowerDepthIsDrawnOverAndSeesEventsFirst) {
    std::vector<std::string> pointerOrder;
    auto make = [&](const char* name, int depth) {
        // name and depth are copied, since make has returned by the time a frame runs the lambda;
        // pointerOrder lives in the test and is shared.
        Probe(
            [&, name, depth](GuiTestProbe&) {
                GUI::SetDepth(depth);
                if (GUI::CurrentPass() == GuiPass::Pointer) pointerOrder.push_back(name);
                GUI::Box({0, 0, 10, 10}, name);
            },
            name);
    };
    // The probes are created in an order that matches neither expected list, so creation order
    // alone cannot pass the test.
    make("hud", 1);
    make("pause", 1000);
    make("fade", 0);
    Touch(1, TouchPhase::Began, 5, 5);
    Step();
    // Depths set in the layout pass already order the pointer and drawing passes of frame 1.
    EXPECT_EQ(pointerOrder, (std::vector<std::string>{"fade", "hud", "pause"}));
    // The list runs from back to front, the reverse of the order in which the pointer pass visits
    // the components.
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "pause");
    EXPECT_EQ(list[0].depth, 1000);
    EXPECT_EQ(list[1].text, "hud");
    EXPECT_EQ(list[2].text, "fade");
}

// One touch event of a tap, with its frame counted from the start of the case.
struct TapStep {
    int frame;
    TouchPhase phase;
    float x, y;
};
struct TapCase {
    const char* what;
    // In rising order of frames, because the test takes the last step's frame as the end of the
    // case.
    std::vector<TapStep> steps;
    // A click needs the touch to go down on the button and to end on it; the way between does not
    // matter, so x going 150, 400, 150 still gives 1. A second Began with the same id drops the
    // first press, so an end over the button then gives 0.
    int clicks;
};

// The button lies at (100, 100, 200, 50).
const TapCase kTaps[] = {
    {"down and up inside, two frames", {{0, TouchPhase::Began, 150, 120}, {1, TouchPhase::Ended, 160, 125}}, 1},
    {"down and up inside, one frame", {{0, TouchPhase::Began, 150, 120}, {0, TouchPhase::Ended, 150, 120}}, 1},
    {"held for frames, then up", {{0, TouchPhase::Began, 150, 120}, {5, TouchPhase::Ended, 150, 120}}, 1},
    {"drag that leaves the button",
     {{0, TouchPhase::Began, 150, 120}, {1, TouchPhase::Moved, 400, 120}, {2, TouchPhase::Ended, 400, 120}},
     0},
    {"drag out and back in",
     {{0, TouchPhase::Began, 150, 120},
      {1, TouchPhase::Moved, 400, 120},
      {2, TouchPhase::Moved, 150, 120},
      {3, TouchPhase::Ended, 150, 120}},
     1},
    {"down outside, up inside",
     {{0, TouchPhase::Began, 50, 120}, {1, TouchPhase::Moved, 150, 120}, {2, TouchPhase::Ended, 150, 120}},
     0},
    {"cancelled", {{0, TouchPhase::Began, 150, 120}, {1, TouchPhase::Cancelled, 150, 120}}, 0},
    {"right and bottom edges are outside", {{0, TouchPhase::Began, 300, 150}, {1, TouchPhase::Ended, 300, 150}}, 0},
    {"top-left corner is inside", {{0, TouchPhase::Began, 100, 100}, {1, TouchPhase::Ended, 100, 100}}, 1},
    {"a lost end, then a new press elsewhere",
     {{0, TouchPhase::Began, 150, 120},
      {1, TouchPhase::Began, 500, 500},
      {2, TouchPhase::Moved, 150, 120},
      {3, TouchPhase::Ended, 150, 120}},
     0},
};

TEST_F(GuiTest, AClickIsReportedOncePerTap) {
    for (const TapCase& c : kTaps) {
        int clicks = 0, clickPasses = 0;
        GuiTestProbe* p = Probe([&](GuiTestProbe&) {
            if (GUI::Button({100, 100, 200, 50}, "Go")) {
                ++clicks;
                // Counted apart to show that a click is reported in a pointer pass and in no
                // other.
                clickPasses += GUI::CurrentPass() == GuiPass::Pointer ? 1 : 0;
            }
        });
        int last = c.steps.back().frame;
        // Runs one frame past the last step, so that a click reported late or repeated would be
        // counted too.
        for (int f = 0; f <= last + 1; ++f) {
            for (const TapStep& s : c.steps)
                if (s.frame == f) Touch(7, s.phase, s.x, s.y);
            Step();
        }
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_EQ(clickPasses, c.clicks) << c.what;
        // The lambda refers to this round's counters, so the probe has to go before the next case
        // adds its own button on the same spot. The frame is stepped while the counters still
        // exist.
        engine_->Destroy(p->gameObject());
        Step();
    }
}

TEST_F(GuiTest, BoxesDoNotTakeInputButButtonsDo) {
    int pauseClicks = 0, topClicks = 0, underClicks = 0;
    // A full-screen cover at depth 0 over a pause button at depth 1000.
    Probe([&](GuiTestProbe&) {
        GUI::SetDepth(0);
        // The cover sees each event before the pause button does, as its depth is lower. Nothing
        // drawn here may use the event up.
        GUI::Box({0, 0, 1920, 1080}, "", "Black");
        GUI::Label({0, 0, 1920, 1080}, "over everything");
        GUI::DrawTexture({0, 0, 1920, 1080}, nullptr);
    });
    Probe([&](GuiTestProbe&) {
        GUI::SetDepth(1000);
        pauseClicks += GUI::Button({800, 0, 320, 108}, "", "Pause") ? 1 : 0;
    });
    // Two buttons on the same spot in two components: the one on top takes the tap.
    Probe([&](GuiTestProbe&) {
        GUI::SetDepth(5);
        topClicks += GUI::Button({0, 500, 100, 100}, "top") ? 1 : 0;
    });
    Probe([&](GuiTestProbe&) {
        GUI::SetDepth(6);
        underClicks += GUI::Button({0, 500, 100, 100}, "under") ? 1 : 0;
    });
    Step();
    // (900, 50) lies in the pause button, which spans x from 800 to 1120 and y from 0 to 108. This
    // tap is over within one frame, while the tap on the stacked pair takes two.
    Touch(1, TouchPhase::Began, 900, 50);
    Touch(1, TouchPhase::Ended, 900, 50);
    Touch(2, TouchPhase::Began, 50, 550);
    Step();
    Touch(2, TouchPhase::Ended, 50, 550);
    Step();
    EXPECT_EQ(pauseClicks, 1);
    EXPECT_EQ(topClicks, 1);
    // Depth 5 is asked before depth 6, and the button that takes the press keeps it from the
    // other.
    EXPECT_EQ(underClicks, 0);
}

TEST_F(GuiTest, TwoFingersDriveTwoButtonsAtOnce) {
    int left = 0, right = 0;
    bool heldLeft = false;
    Probe([&](GuiTestProbe&) {
        left += GUI::Button({0, 0, 100, 100}, "L") ? 1 : 0;
        right += GUI::Button({200, 0, 100, 100}, "R") ? 1 : 0;
        // Read in the drawing pass, after all events of the frame, so it holds the state at the
        // frame's end.
        if (GUI::IsDrawPass()) heldLeft = GUI::IsTouchOnControl(1);
    });
    Touch(1, TouchPhase::Began, 50, 50);
    Step();
    EXPECT_TRUE(heldLeft);
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].state, GuiState::Active);
    EXPECT_EQ(list[1].state, GuiState::Normal);
    // A full tap on the right button while touch 1 still holds the left one. Each press is tied to
    // its own touch, so the left button neither clicks nor lets go.
    Touch(2, TouchPhase::Began, 250, 50);
    Touch(2, TouchPhase::Ended, 250, 50);
    Step();
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    Touch(1, TouchPhase::Ended, 50, 50);
    Step();
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(heldLeft);
}

TEST_F(GuiTest, ToggleFlipsOncePerTap) {
    bool value = false;
    // The result is fed back in each pass. If the flip were repeated in the drawing pass, the two
    // would cancel out and value would be false again.
    Probe([&](GuiTestProbe&) { value = GUI::Toggle({10, 10, 200, 30}, value, "Toogle buttons"); });
    Touch(3, TouchPhase::Began, 20, 20);
    Touch(3, TouchPhase::Ended, 20, 20);
    Step();
    EXPECT_TRUE(value);
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, GuiCommandKind::Toggle);
    // The drawing pass comes after the events, so the new value shows in the frame of the tap.
    EXPECT_TRUE(list[0].on);
    EXPECT_EQ(list[0].text, "Toogle buttons");
    Touch(3, TouchPhase::Began, 20, 20);
    Step();
    Touch(3, TouchPhase::Ended, 20, 20);
    Step();
    EXPECT_FALSE(value);
}

TEST_F(GuiTest, SliderFollowsItsTouchAndSizesFromTheStyles) {
    // The pause menu's slider on a 1920 x 1080 screen: W div 4 wide, thumb H div 10 square.
    float sensitivity = 480;
    auto skin = GuiSkin::BuiltIn();
    Probe([&](GuiTestProbe&) {
        // SetSkin gets a bare pointer, so the skin must live as long as frames are stepped. The
        // sizes are set before the slider call that uses them.
        GUI::SetSkin(skin.get());
        GUI::Skin().horizontalSlider.fixedHeight = 108;
        GUI::Skin().horizontalSliderThumb.fixedWidth = 108;
        GUI::Skin().horizontalSliderThumb.fixedHeight = 108;
        sensitivity = GUI::HorizontalSlider({720, 386, 480, 135}, sensitivity, 140, 960);
    });
    Step();
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, GuiCommandKind::Slider);
    // The style's fixed height of 108 wins over the 135 asked for.
    EXPECT_EQ(list[0].rect, (Rect{720, 386, 480, 108}));
    // 340 / 820 is about 0.415. The thumb's left edge can travel 480 - 108 = 372, which puts it at
    // about 720 + 154.2 = 874.2.
    float t = (480.0f - 140) / 820;
    EXPECT_EQ(list[1].kind, GuiCommandKind::SliderThumb);
    EXPECT_FLOAT_EQ(list[1].rect.x, 720 + t * (480 - 108));
    EXPECT_EQ(list[1].rect.width, 108);
    // Down at the left end: the minimum; drag to the right end: the maximum; outside: unchanged.
    Touch(1, TouchPhase::Began, 720, 400);
    Step();
    EXPECT_FLOAT_EQ(sensitivity, 140);
    Touch(1, TouchPhase::Moved, 5000, 400);
    Step();
    EXPECT_FLOAT_EQ(sensitivity, 960);
    // The thumb's centre follows the finger: 54 is half a thumb and 186 half of the travel, so the
    // value is 140 + 820 / 2 = 550. At y = 900 the finger is far below the slider, but the touch
    // that went down on it keeps driving it.
    Touch(1, TouchPhase::Moved, 720 + 54 + (480 - 108) / 2.0f, 900);
    Touch(1, TouchPhase::Ended, 720 + 54 + (480 - 108) / 2.0f, 900);
    Step();
    EXPECT_FLOAT_EQ(sensitivity, 550);
    Touch(2, TouchPhase::Moved, 800, 400);  // a touch that never went down on it
    // Goes down away from the slider, so moving over it afterwards must not catch the thumb.
    Touch(2, TouchPhase::Began, 100, 100);
    Touch(2, TouchPhase::Moved, 800, 400);
    Step();
    EXPECT_FLOAT_EQ(sensitivity, 550);
}

TEST_F(GuiTest, LayoutStacksRowsAndSpacesExactly) {
    // The death menu on 1920 x 1080: h = (W/2) / 6.7910447, area (W/4, H/4, W/2, H/1.75).
    const float h = 960 / 6.7910447f;
    std::vector<Rect> seen;
    Probe([&](GuiTestProbe&) {
        // Cleared in each pass, so after the frame it holds the rectangles of the drawing pass
        // alone.
        seen.clear();
        GuiLayout::BeginArea({480, 270, 960, 1080 / 1.75f});
        // GetRect reserves the place without drawing anything, which is why the draw list below
        // holds only the Quit button.
        seen.push_back(GuiLayout::GetRect("", "Continue", GuiLayout::Height(h)));
        GuiLayout::Space(54);
        GuiLayout::BeginHorizontal();
        GuiLayout::Space(320);
        seen.push_back(GuiLayout::GetRect("", "Retry", GuiLayout::Height(h).Width(h * 2.2537313f)));
        GuiLayout::Space(320);
        GuiLayout::EndHorizontal();
        GuiLayout::Space(54);
        GuiLayout::BeginHorizontal();
        GuiLayout::Space(320);
        GuiLayout::Button("", "Quit", GuiLayout::Height(h).Width(h * 1.9402986f));
        GuiLayout::Space(320);
        GuiLayout::EndHorizontal();
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(10)));
        GuiLayout::EndArea();
    });
    Step();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Rect{480, 270, 960, h}));
    // The row starts at the area's left edge of 480 and its space moves the button by 320, to 800.
    // Vertically the first h and the space of 54 come before it.
    EXPECT_EQ(seen[1], (Rect{800, 270 + h + 54, h * 2.2537313f, h}));
    // Three heights and two spaces of 54 lie above the box; it follows the Quit row without a gap.
    EXPECT_FLOAT_EQ(seen[2].y, 270 + 3 * h + 108);
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].style, "Quit");
    EXPECT_EQ(list[0].rect, (Rect{800, 270 + 2 * h + 108, h * 1.9402986f, h}));
}

TEST_F(GuiTest, ButtonsShareARowsWidthFromTheFirstReportingPass) {
    int clicked = -1;
    Probe([&](GuiTestProbe&) {
        GuiLayout::BeginArea({100, 100, 630, 400});
        GuiLayout::BeginHorizontal();
        GuiLayout::Space(30);
        // The buttons have no width of their own, so they share what the space leaves: (630 - 30)
        // / 3 = 200 each, starting at x = 130. A button cannot know its share before the row has
        // ended, so the layout pass has to measure the row for the passes that follow.
        for (int i = 0; i < 3; ++i)
            if (GuiLayout::Button("", "Low", GuiLayout::Height(108))) clicked = i;
        GuiLayout::EndHorizontal();
        GuiLayout::EndArea();
    });
    // A tap in the very first frame, on the third button: its share is known already.
    Touch(1, TouchPhase::Began, 130 + 2 * 200 + 5, 150);
    // x is 535, five units into the third button, which starts at 530. With wrong shares the tap
    // would hit another button or none.
    Touch(1, TouchPhase::Ended, 130 + 2 * 200 + 5, 150);
    Step();
    EXPECT_EQ(clicked, 2);
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list[static_cast<size_t>(i)].rect, (Rect{130.0f + 200.0f * static_cast<float>(i), 100, 200, 108}));
}

TEST_F(GuiTest, AClickThatChangesThePageDrawsTheNewRowsRightInTheSameFrame) {
    // A menu: the main page has a row of fixed buttons; "Options" opens a page whose row shares
    // its width between three buttons. The drawing pass of the click's frame is already right.
    bool options = false;
    Probe([&](GuiTestProbe&) {
        GuiLayout::BeginArea({100, 100, 600, 400});
        if (!options) {
            GuiLayout::BeginHorizontal();
            GuiLayout::Space(50);
            // The click arrives in a pointer pass, after the layout pass has measured the main
            // page. The drawing pass then takes the other branch, with a row that was not laid out
            // in this frame's layout pass.
            if (GuiLayout::Button("", "Options", GuiLayout::Height(40).Width(200))) options = true;
            GuiLayout::EndHorizontal();
        } else {
            GuiLayout::BeginHorizontal();
            // 600 - 60 - 30 leaves 510, so each button gets 170: the first starts at 160, the
            // second at 330, and the third at 500 + 30 = 530.
            GuiLayout::Space(60);
            GuiLayout::Button("", "Low", GuiLayout::Height(40));
            GuiLayout::Button("", "Medium", GuiLayout::Height(40));
            GuiLayout::Space(30);
            GuiLayout::Button("", "High", GuiLayout::Height(40));
            GuiLayout::EndHorizontal();
        }
        GuiLayout::EndArea();
    });
    Step();
    // Inside the Options button, which covers x from 150 to 350 and y from 100 to 140.
    Touch(1, TouchPhase::Began, 200, 110);
    Touch(1, TouchPhase::Ended, 200, 110);
    Step();
    ASSERT_TRUE(options);
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].rect, (Rect{160, 100, 170, 40}));
    EXPECT_EQ(list[1].rect, (Rect{330, 100, 170, 40}));
    EXPECT_EQ(list[2].rect, (Rect{530, 100, 170, 40}));
}

TEST_F(GuiTest, ColumnsAndNaturalSizes) {
    std::vector<Rect> seen;
    Probe([&](GuiTestProbe&) {
        seen.clear();
        GuiLayout::BeginArea({0, 0, 400, 400});
        GuiLayout::BeginHorizontal();
        // The column is one entry of the row: 100 wide, and as high as its two boxes together, 20
        // + 30 = 50. The row takes the height of its tallest entry.
        GuiLayout::BeginVertical(GuiLayout::Width(100));
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(20)));
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(30)));
        GuiLayout::EndVertical();
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(10)));
        GuiLayout::EndHorizontal();
        GuiStyle s;
        s.fontSize = 20;
        // Neither width nor height is asked for here: the height comes from the text and the
        // style, the width from the area.
        seen.push_back(GuiLayout::GetRect("00", s));
        GuiLayout::EndArea();
    });
    Step();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Rect{0, 0, 100, 20}));
    EXPECT_EQ(seen[1], (Rect{0, 20, 100, 30}));
    EXPECT_EQ(seen[2], (Rect{100, 0, 300, 10}));  // the rest of the row
    EXPECT_FLOAT_EQ(seen[3].y, 50);               // below the 50-high row
    EXPECT_EQ(seen[3].width, 400);
    EXPECT_FLOAT_EQ(seen[3].height, Font::LineHeight(20));
}

TEST_F(GuiTest, WrappedLabelsInAColumnAreAsHighAsTheirLines) {
    GuiStyle s;
    s.fontSize = 20;
    s.wordWrap = true;
    float word = Font::LineWidth("word", 20);
    Rect seen;
    Probe([&](GuiTestProbe&) {
        // Wide enough for two words and a space, so the three words wrap to two lines. The height
        // must be worked out from this width, not from the text on a single line.
        GuiLayout::BeginArea({0, 0, word * 2.5f, 400});
        seen = GuiLayout::GetRect("word word word", s);
        GuiLayout::EndArea();
    });
    Step();
    EXPECT_FLOAT_EQ(seen.height, 2 * Font::LineHeight(20));
}

TEST_F(GuiTest, LayoutOutsideAnAreaUsesTheScreen) {
    std::vector<Rect> seen;
    Probe([&](GuiTestProbe&) {
        seen.clear();
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(40)));
        GuiLayout::Space(10);
        seen.push_back(GuiLayout::GetRect("", "box", GuiLayout::Height(40).Width(300)));
    });
    Step();
    // The first box is as wide as the screen, and the second starts at 40 + 10 = 50.
    EXPECT_EQ(seen, (std::vector<Rect>{{0, 0, 1920, 40}, {0, 50, 300, 40}}));
    // Laying out without an area is allowed and must not log an error.
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(GuiTest, AnUnclosedGroupIsReportedOnceAndClosed) {
    Probe([&](GuiTestProbe&) {
        // Two mistakes on purpose: the area is never closed, and EndHorizontal has no row to end.
        GuiLayout::BeginArea({0, 0, 10, 10});
        GuiLayout::EndHorizontal();
    });
    Step();
    // Two frames make four passes, each with both mistakes, yet the log may hold only one line for
    // each.
    Step();
    int errors = 0;
    for (const LogLine& l : Log::Lines()) errors += l.level == LogLevel::Error ? 1 : 0;
    EXPECT_TRUE(Log::Contains("GuiTestProbe: a GUI pass ended with 1 layout group(s) left open"));
    EXPECT_TRUE(Log::Contains("GuiTestProbe: EndHorizontal without a matching begin"));
    EXPECT_EQ(errors, 2);  // each mistake once, not once a pass
}

TEST_F(GuiTest, SkinAndColourResetForEachComponent) {
    auto custom = GuiSkin::BuiltIn();
    custom->AddStyle(GuiStyle("Fire")).fontSize = 77;
    std::vector<std::string> skinsSeen;
    Probe([&](GuiTestProbe&) {
        // The higher depth is drawn first, so a skin or colour left over from this probe would
        // show in the other one.
        GUI::SetDepth(1);
        GUI::SetSkin(custom.get());
        GUI::SetColor({1, 1, 1, 0.5f});
        GUI::Button({0, 0, 10, 10}, "", "Fire");
        // Each command keeps the colour that was set when it was called, so this does not change
        // the button before it.
        GUI::SetColor({1, 0.75f, 0.5f, 1});
        GUI::Box({0, 0, 10, 10});
    });
    Probe([&](GuiTestProbe&) {
        GUI::SetDepth(0);
        skinsSeen.push_back(&GUI::Skin() == &GUI::DefaultSkin() ? "default" : "other");
        GUI::Box({0, 0, 10, 10}, "", "Fire");  // the default skin has no "Fire"
    });
    Step();
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].textLayout.fontSize, 77);
    EXPECT_EQ(list[0].color, (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(list[1].color, (Color{1, 0.75f, 0.5f, 1}));
    EXPECT_EQ(list[1].style, "box");
    EXPECT_EQ(list[2].color, Color::White());
    EXPECT_EQ(list[2].style, "Fire");
    EXPECT_EQ(list[2].background, Color::Clear());  // unknown style: invisible, no error
    // One entry for the layout pass and one for the drawing pass: the custom skin leaks into
    // neither.
    EXPECT_EQ(skinsSeen, (std::vector<std::string>{"default", "default"}));
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(GuiTest, StyleChangesStayInTheSharedSkin) {
    std::string dir = testing::TempDir() + "gui_skin_content";
    std::filesystem::create_directories(dir + "/skins");
    std::ofstream(dir + "/skins/radio.json")
        << R"({"box": {"fontSize": 10}, "styles": {"Radio": {"normal": {"background": [1, 0, 0]}}}})";
    // The content folder is a setting of the whole program, so the old one is put back at the end
    // for the tests that follow.
    std::string old = ContentDir();
    SetContentDir(dir);
    AssetRef<GuiSkin> skin = Assets::Get<GuiSkin>("skins/radio.json");
    ASSERT_TRUE(skin);
    // The radio message sets the box font size and content offset in every pass.
    Probe([&](GuiTestProbe&) {
        GUI::SetSkin(skin);
        // 1080 / 18 is 60 and 1920 / 40 is 48, both without a remainder. The change goes to the
        // loaded skin itself, not to a copy for this pass.
        GUI::Skin().box.fontSize = 1080 / 18;
        GUI::Skin().box.contentOffset = {1920 / 40, 0};
        GUI::Box({480, 0, 270, 270}, "", "Radio");
        GUI::Box({750, 0, 768, 270}, "Go north");
    });
    Step();
    AssetRef<GuiSkin> again = Assets::Get<GuiSkin>("skins/radio.json");
    // A second Get hands out the same object, which is why the sizes set in the passes can be seen
    // through it.
    EXPECT_EQ(again.Get(), skin.Get());
    EXPECT_EQ(again->box.fontSize, 60);
    EXPECT_EQ(again->box.contentOffset, (Vector2{48, 0}));
    auto list = gui_->DrawList();
    ASSERT_EQ(list.size(), 2u);
    // The file gives three numbers for the colour; the missing alpha becomes 1.
    EXPECT_EQ(list[0].background, (Color{1, 0, 0, 1}));
    EXPECT_EQ(list[1].textLayout.fontSize, 60);
    SetContentDir(old);
}

TEST_F(GuiTest, SnapshotHoldsTheLastDrawList) {
    Probe([&](GuiTestProbe&) { GUI::Label({0, 0, 1920, 21}, "12 / \xE2\x88\x9E"); });
    Step();
    Step();
    nlohmann::json s = snapshot_json::Take(*engine_, "test");
    ASSERT_TRUE(s.contains("gui"));
    // Two frames have run, but the snapshot counts the passes of the last one and holds one label,
    // not two.
    EXPECT_EQ(s["gui"]["passes"], 2);
    ASSERT_EQ(s["gui"]["drawList"].size(), 1u);
    EXPECT_EQ(s["gui"]["drawList"][0]["kind"], "label");
    EXPECT_EQ(s["gui"]["drawList"][0]["text"], "12 / \xE2\x88\x9E");
    EXPECT_EQ(s["gui"]["drawList"][0]["rect"], nlohmann::json::parse("[0, 0, 1920, 21]"));
}

// GUI points count y from the top and touches from the bottom. A rectangle's height is subtracted
// too, as its corner changes sides: 1080 - 864 - 192 = 24. A point only needs 1080 - y.
TEST_F(GuiTest, MirroringBetweenGuiAndTouchCoordinates) {
    // The HUD's aim button on 1920 x 1080 lies at (1704, 864, 192, 192) on screen.
    EXPECT_EQ(GUI::ToTouchRect({1704, 864, 192, 192}), (Rect{1704, 24, 192, 192}));
    EXPECT_EQ(GUI::TouchToGui({10, 1080}), (Vector2{10, 0}));
}

// The calls come straight from the test body, with no probe and no frame running. Toggle and
// slider give back the value passed in, so a caller that assigns the result keeps what it had.
TEST_F(GuiTest, CallsOutsideAPassDoNothing) {
    EXPECT_FALSE(GUI::Button({0, 0, 10, 10}, "x"));
    EXPECT_TRUE(GUI::Toggle({0, 0, 10, 10}, true, "x"));
    EXPECT_EQ(GUI::HorizontalSlider({0, 0, 10, 10}, 3, 0, 10), 3);
    GuiLayout::BeginArea({0, 0, 1, 1});
    GuiLayout::EndArea();
    // Nothing from the calls above may turn up in the next frame's list.
    Step();
    EXPECT_EQ(gui_->DrawList().size(), 0u);
}

struct SkinErrorCase {
    const char* text;
    const char* message;  // part of the error
};

// Each message starts with the file and then the pointer to the broken place. In the base case A
// names B, which comes after it in the text, and is refused even though B exists. A very long
// texture name must give the same plain message as a missing file.
const SkinErrorCase kSkinErrors[] = {
    {"{", "skins/bad.json: bad JSON"},
    {R"({"buton": {}})", "skins/bad.json: /buton: unknown field \"buton\" of a skin"},
    {R"({"styles": {"Fire": {"normal": {"background": [1, 0]}}}})",
     "skins/bad.json: /styles/Fire/normal/background: expected a colour"},
    {R"({"styles": {"Fire": {"alignment": "Middle"}}})", "skins/bad.json: /styles/Fire/alignment: expected one of"},
    {R"({"styles": {"Fire": {"fontSize": -3}}})", "skins/bad.json: /styles/Fire/fontSize: expected a whole number"},
    {R"({"styles": {"Fire": {"normal": {"texture": "../../etc/passwd"}}}})",
     "skins/bad.json: /styles/Fire/normal/texture: paths may not leave"},
    {R"({"styles": {"Fire": {"normal": {"texture": "textures/none.png"}}}})",
     "skins/bad.json: /styles/Fire/normal/texture: no such texture"},
    {R"({"styles": {"Fire": {"normal": {"texture": "textures/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.png"}}}})",
     "skins/bad.json: /styles/Fire/normal/texture: no such texture"},
    {R"({"styles": {"A": {"base": "B"}, "B": {}}})",
     "skins/bad.json: /styles/A/base: expected the name of a default style"},
    {R"({"styles": {"Fire": {"padding": [1, 2]}}})",
     "skins/bad.json: /styles/Fire/padding: expected an array of 4 numbers, found array of 2 values"},
};

TEST(GuiSkinTest, BrokenSkinsNameTheFileAndThePlace) {
    for (const SkinErrorCase& c : kSkinErrors) {
        std::string error;
        // A broken skin yields no object at all, not a partly filled one.
        EXPECT_EQ(GuiSkin::Parse(c.text, "skins/bad.json", &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(GuiSkinTest, StylesInheritAndFillTheirStates) {
    std::string error;
    auto skin = GuiSkin::Parse(R"({
        "button": {"fontSize": 20},
        "styles": {
            "Low": {"base": "button", "normal": {"background": [0, 0, 1]}},
            "Low Dark": {"base": "Low", "alignment": "LowerRight"},
            "Plain": {"normal": {"textColor": [1, 1, 0]}, "active": {"background": [0, 1, 0]}}
        }})",
                               "skins/x.json", &error);
    ASSERT_TRUE(skin) << error;
    const GuiStyle* dark = skin->FindStyle("Low Dark");
    ASSERT_NE(dark, nullptr);
    // The 20 comes down two steps, from button through Low to Low Dark, since neither of them sets
    // a size.
    EXPECT_EQ(dark->fontSize, 20);
    EXPECT_EQ(dark->normal.background, (Color{0, 0, 1, 1}));
    EXPECT_EQ(dark->alignment, TextAnchor::LowerRight);
    EXPECT_EQ(dark->name, "Low Dark");
    const GuiStyle* plain = skin->FindStyle("Plain");
    // Plain gives no hover state, so hover takes its text colour from normal; active sets only a
    // background and takes the text colour the same way.
    EXPECT_EQ(plain->hover.textColor, (Color{1, 1, 0, 1}));
    EXPECT_EQ(plain->active.textColor, (Color{1, 1, 0, 1}));
    EXPECT_EQ(plain->active.background, (Color{0, 1, 0, 1}));
    // onActive follows active before normal, otherwise the green background would be missing here.
    EXPECT_EQ(plain->onActive.background, (Color{0, 1, 0, 1}));
    // The address is compared: a default style is found as the skin's own member, so a change
    // through either one shows in both.
    EXPECT_EQ(skin->FindStyle("button"), &skin->button);
    EXPECT_EQ(skin->FindStyle("nothing"), nullptr);
}

TEST(GuiSkinTest, TheShippedSkinsLoad) {
    // The folder is listed at run time, so a new skin is covered without a change here. It also
    // means that each entry in the folder must load as a skin.
    for (auto& entry : std::filesystem::directory_iterator(ContentDir() + "/skins")) {
        std::string rel = "skins/" + entry.path().filename().string();
        std::string error;
        EXPECT_TRUE(Assets::Get<GuiSkin>(rel, &error)) << error;
    }
}

}  // namespace
}  // namespace bh
