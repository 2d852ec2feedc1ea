// The SDL translation layer, fed made-up SDL events: no window, no display.
#include <gtest/gtest.h>

#include "platform/app/sdl/sdl_input.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

namespace bh {
namespace {

// SDL_Event is a union, so the fields must be written through the member that belongs to the type:
// motion for moves, button for presses and releases. The button argument has no effect on a move.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        // Moves claim that the left button is held even when no press was sent. The translator
        // therefore has to go by the presses it has handled, not by this mask.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1 with y downwards. The default
// device is merely one other than SDL_MOUSE_TOUCHID, which marks fingers made up from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event AppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Events go through the translator into Input, and show up as touches only when the engine steps.
// Tests therefore hand over the events of one frame first and then call Frame to see their
// combined effect.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // Window size and pixel size are the same here, so positions are not scaled and only y is
        // turned over: 50 from the top becomes 600 - 50 = 550.
        translator.SetWindowSize(800, 600, 800, 600);
    }
    // Runs a frame and gives its touches.
    const std::vector<Touch>& Frame() {
        // The result refers to Input's own list. Tests that step again take it with plain auto,
        // which copies it.
        engine.Step(1.0 / 60);
        return input.Touches();
    }

    // The order of these three matters, as members are initialised in the order they are declared:
    // the services need the engine, and the translator needs the input.
    Engine engine;
    Input& input = AddStandardServices(engine).input;
    SdlInputTranslator translator{input};
};

TEST_F(SdlInputTest, AMouseDragIsTheFirstTouchWithTheYAxisTurnedOver) {
    translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    auto t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, SdlInputTranslator::kMouseTouchId);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    EXPECT_EQ(t[0].position, (Vector2{100, 550}));
    EXPECT_TRUE(input.PrimaryWentDown());

    t = Frame();  // held still
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Stationary);

    translator.Handle(Mouse(SDL_MOUSEMOTION, 300, 500));
    t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Moved);
    EXPECT_EQ(t[0].position, (Vector2{300, 100}));

    // The release carries its own position, which need not be that of the last move: y is 600 -
    // 590 = 10.
    translator.Handle(Mouse(SDL_MOUSEBUTTONUP, 310, 590));
    t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_EQ(t[0].position, (Vector2{310, 10}));
    // An ended touch is reported for one frame and then leaves the list.
    EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInputTest, MouseMovesWithoutAPressAndOtherButtonsAreNotTouches) {
    // Handle returns whether it made use of the event, so false means that nothing was passed on.
    EXPECT_FALSE(translator.Handle(Mouse(SDL_MOUSEMOTION, 10, 10)));
    EXPECT_FALSE(translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(translator.Handle(Mouse(SDL_MOUSEBUTTONUP, 10, 10)));  // a release with nothing down
    EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInputTest, HighDpiWindowsGivePixelsNotWindowCoordinates) {
    // A 400 x 300 window drawn with 800 x 600 pixels doubles both axes: (100, 50) becomes (200,
    // 100), and turning y over in pixels gives 600 - 100 = 500.
    translator.SetWindowSize(400, 300, 800, 600);
    translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    auto t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].position, (Vector2{200, 500}));
}

TEST_F(SdlInputTest, FingersAreTouchesAtTheirNormalisedPlaceTimesTheWindowSize) {
    // 0.25 of 800 is 200 across, and 0.25 of 600 is 150 from the top, which is 450 from the
    // bottom.
    translator.Handle(Finger(SDL_FINGERDOWN, 11, 0.25f, 0.25f));
    translator.Handle(Finger(SDL_FINGERDOWN, 12, 0.75f, 0.5f));
    auto t = Frame();
    ASSERT_EQ(t.size(), 2u);
    // SDL's finger ids 11 and 12 are not passed on; the touches get small ids of their own,
    // counted from 1.
    EXPECT_EQ(t[0].id, 1);
    EXPECT_EQ(t[0].position, (Vector2{200, 450}));
    EXPECT_EQ(t[1].id, 2);
    EXPECT_EQ(t[1].position, (Vector2{600, 300}));

    // A y of 0 is the top edge, so it comes out as the full height, 600.
    translator.Handle(Finger(SDL_FINGERMOTION, 12, 0.5f, 0.0f));
    translator.Handle(Finger(SDL_FINGERUP, 11, 0.25f, 0.25f));
    t = Frame();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_EQ(t[1].phase, TouchPhase::Moved);
    EXPECT_EQ(t[1].position, (Vector2{400, 600}));

    // A new finger takes the lowest free id; the one still down keeps its own.
    translator.Handle(Finger(SDL_FINGERDOWN, 13, 0.1f, 0.1f));
    t = Frame();
    ASSERT_EQ(t.size(), 2u);
    // The list is in order of age, not of id: finger 12 has been down longer and stays ahead of
    // the new finger, although that one was given id 1.
    EXPECT_EQ(t[0].id, 2);
    EXPECT_EQ(t[1].id, 1);
    EXPECT_EQ(t[1].phase, TouchPhase::Began);
}

TEST_F(SdlInputTest, PressesSdlMakesUpFromTheOtherDeviceCountOnce) {
    // A finger's made-up mouse press, and the mouse's made-up finger.
    EXPECT_FALSE(translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    // SDL can report one press from both devices. If both were taken, a single tap would give two
    // touches.
    EXPECT_FALSE(translator.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)));
    EXPECT_TRUE(Frame().empty());
}

// Every way the game can lose the user's fingers: nothing may stay held down afterwards.
class SdlCancelTest : public SdlInputTest, public ::testing::WithParamInterface<SDL_Event> {};

TEST_P(SdlCancelTest, LosingFocusCancelsEveryTouch) {
    translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    translator.Handle(Finger(SDL_FINGERDOWN, 21, 0.5f, 0.5f));
    // After this frame two touches are under way, so the event below meets both old touches and
    // one that no frame has shown yet.
    Frame();
    // A third touch starts in the same frame as the focus goes: it is cancelled too.
    translator.Handle(Finger(SDL_FINGERDOWN, 22, 0.9f, 0.9f));
    EXPECT_TRUE(translator.Handle(GetParam()));
    // The translator forgets its touches while handling the event, before the next frame runs.
    EXPECT_EQ(translator.DownCount(), 0u);
    auto t = Frame();
    // The touch that began and was cancelled within one frame appears once, as Cancelled, with no
    // Began before it.
    ASSERT_EQ(t.size(), 3u);
    for (const Touch& touch : t) EXPECT_EQ(touch.phase, TouchPhase::Cancelled) << "touch " << touch.id;
    EXPECT_TRUE(Frame().empty());

    // The button still held on return, and its release, start nothing.
    translator.Handle(Mouse(SDL_MOUSEMOTION, 120, 120));
    translator.Handle(Mouse(SDL_MOUSEBUTTONUP, 120, 120));
    translator.Handle(Finger(SDL_FINGERUP, 21, 0.5f, 0.5f));
    EXPECT_TRUE(Frame().empty());
}

INSTANTIATE_TEST_SUITE_P(Events, SdlCancelTest,
                         ::testing::Values(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_HIDDEN),
                                           WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
                                           AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERBACKGROUND),
                                           AppEvent(SDL_APP_TERMINATING)));

}  // namespace
}  // namespace bh

namespace bh {
namespace {

// The key is given by its SDL keycode. SDL sets repeat on the further key-down events it sends
// while a key is held.
SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Key and stick touches need translator.Update once a frame, on top of the events. UpdateAndFrame
// makes that call before the engine steps, so what Update sends to Input belongs to the same
// frame.
class SdlKeysTest : public SdlInputTest {
protected:
    // Looks a touch up by id, since its place in the list depends on when it began. The pointer
    // leads into the given list and lasts only as long as that does; it is null if the id is
    // absent.
    const Touch* Find(const std::vector<Touch>& list, int id) {
        for (const Touch& t : list)
            if (t.id == id) return &t;
        return nullptr;
    }
    const std::vector<Touch>& UpdateAndFrame() {
        translator.Update();
        return Frame();
    }
};

TEST_F(SdlKeysTest, NamedKeysHoldATouchWhereTheGameAskedAndOthersDoNothing) {
    // The points are already in pixels with y upwards, so they come out exactly as given.
    input.SetKeyTouch("Space", {700, 200});
    input.SetKeyTouch("MouseRight", {750, 100});
    EXPECT_TRUE(translator.Handle(Key(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_TRUE(translator.Handle(Key(SDL_KEYDOWN, SDLK_SPACE, true)));  // held: no second touch
    EXPECT_FALSE(translator.Handle(Key(SDL_KEYDOWN, SDLK_x)));           // no point named
    EXPECT_TRUE(translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)));
    auto t = UpdateAndFrame();
    ASSERT_EQ(t.size(), 2u);
    // Touches from keys have an id range of their own, apart from the mouse touch.
    EXPECT_EQ(t[0].id, SdlInputTranslator::kFirstKeyTouchId);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    EXPECT_EQ(t[0].position, (Vector2{700, 200}));
    EXPECT_EQ(t[1].position, (Vector2{750, 100}));  // at its point, not at the pointer
    // Keys count as touches that are down; the repeated key-down above added none.
    EXPECT_EQ(translator.DownCount(), 2u);
    translator.Handle(Key(SDL_KEYUP, SDLK_SPACE));
    translator.Handle(Mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT));
    t = UpdateAndFrame();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_EQ(t[1].phase, TouchPhase::Ended);
    EXPECT_TRUE(UpdateAndFrame().empty());
}

TEST_F(SdlKeysTest, StickKeysLandATouchThenPushItAFrameLater) {
    const int stick = SdlInputTranslator::kStickTouchId;
    translator.Handle(Key(SDL_KEYDOWN, SDLK_w));
    EXPECT_TRUE(UpdateAndFrame().empty());  // the scene has no stick
    // Centre (100, 150) and reach 50. W is still held from before, so the stick touch begins now
    // without a new key press.
    input.SetKeyStick({100, 150}, 50);
    auto t = UpdateAndFrame();
    ASSERT_TRUE(Find(t, stick));
    EXPECT_EQ(Find(t, stick)->phase, TouchPhase::Began);
    EXPECT_EQ(Find(t, stick)->position, (Vector2{100, 150}));
    // The touch lands on the centre and is pushed only in the next frame, so the push is seen as a
    // move: y goes from 150 to 150 + 50 = 200.
    t = UpdateAndFrame();
    EXPECT_EQ(Find(t, stick)->phase, TouchPhase::Moved);
    EXPECT_EQ(Find(t, stick)->position, (Vector2{100, 200}));
    translator.Handle(Key(SDL_KEYDOWN, SDLK_RIGHT));  // arrows too; diagonals push both axes
    t = UpdateAndFrame();
    // Each axis gets the full reach, (100 + 50, 150 + 50), so a diagonal push ends about 70.7 from
    // the centre rather than 50.
    EXPECT_EQ(Find(t, stick)->position, (Vector2{150, 200}));
    t = UpdateAndFrame();
    EXPECT_EQ(Find(t, stick)->phase, TouchPhase::Stationary);
    translator.Handle(Key(SDL_KEYUP, SDLK_w));
    translator.Handle(Key(SDL_KEYUP, SDLK_RIGHT));
    t = UpdateAndFrame();
    // With the last stick key up, the touch ends instead of going back to the centre first.
    EXPECT_EQ(Find(t, stick)->phase, TouchPhase::Ended);
    EXPECT_TRUE(UpdateAndFrame().empty());
}

TEST_F(SdlKeysTest, AKeyPressedWhileTheMouseDragsPressesTheMouseAfresh) {
    input.SetKeyTouch("Space", {700, 200});
    translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 500, 300));
    Frame();
    translator.Handle(Key(SDL_KEYDOWN, SDLK_SPACE));
    auto t = UpdateAndFrame();
    // The list holds only the key and the restarted mouse touch, so the mouse's earlier touch
    // shows no separate end. It begins again under the same id at the place where it was held.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].id, SdlInputTranslator::kFirstKeyTouchId);
    EXPECT_EQ(t[1].id, SdlInputTranslator::kMouseTouchId);  // began again, after the key
    EXPECT_EQ(t[1].phase, TouchPhase::Began);
    EXPECT_EQ(t[1].position, (Vector2{500, 300}));
}

TEST_F(SdlKeysTest, LosingFocusLiftsKeysAndTheStick) {
    input.SetKeyTouch("C", {600, 100});
    input.SetKeyStick({100, 150}, 50);
    translator.Handle(Key(SDL_KEYDOWN, SDLK_c));
    translator.Handle(Key(SDL_KEYDOWN, SDLK_a));
    UpdateAndFrame();
    translator.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    auto t = UpdateAndFrame();
    ASSERT_EQ(t.size(), 2u);
    for (const Touch& touch : t) EXPECT_EQ(touch.phase, TouchPhase::Cancelled);
    EXPECT_EQ(translator.DownCount(), 0u);
    // Update must not bring the stick back: no key-up ever came for A, so the translator has to
    // forget held keys along with their touches.
    EXPECT_TRUE(UpdateAndFrame().empty());
}

}  // namespace
}  // namespace bh
