// Desktop play: keys and the mouse through the SDL translator drive the real player as touches.
#include <gtest/gtest.h>

#include "platform/app/sdl/sdl_input.h"
#include "player_test_util.h"

namespace bh {
namespace {

// Builds SDL key and mouse events by hand and feeds them to an SdlInputTranslator bound to the
// engine's Input, then checks how the spawned player responds. An event takes effect over the
// frames that follow, so the test runs Frames after its Press, Release and Mouse calls before
// checking state.
SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

// SDL_Event is a union, so the position must go into the member that matches the type: motion for
// moves, button for presses and releases.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

class DesktopKeysTest : public test::PlayerTest {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            translator.Update();
            Step();
        }
    }
    void Press(SDL_Keycode key) { translator.Handle(Key(SDL_KEYDOWN, key)); }
    void Release(SDL_Keycode key) { translator.Handle(Key(SDL_KEYUP, key)); }

    // The base fixture is constructed first, so engine already exists when this initializer asks
    // it for Input.
    SdlInputTranslator translator{engine.Get<Input>()};
};

TEST_F(DesktopKeysTest, KeysWalkFireCrouchAndOpenTheListWhileTheMouseLooks) {
    translator.SetWindowSize(1920, 1080, 1920, 1080);
    SpawnPlayer();
    Frames(2);
    const float startZ = player->transform()->Position().z;
    Press(SDLK_w);
    // At 60 frames a second, 31 frames at speed 8 cover about 4.13 units, inside the 0.3 tolerance
    // around 4.
    Frames(31);
    EXPECT_FLOAT_EQ(player->forwardSpeed, 8);  // pushed to the end of the stick
    EXPECT_NEAR(player->transform()->Position().z - startZ, 4, 0.3f);
    Release(SDLK_w);
    Frames(1);
    EXPECT_FLOAT_EQ(player->forwardSpeed, 0);

    // The mouse drags the view; Space fires without taking the drag from it.
    translator.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1200, 500));
    Frames(1);
    Press(SDLK_SPACE);
    Frames(1);
    EXPECT_TRUE(Hands()->GetBool("Firing"));
    translator.Handle(Mouse(SDL_MOUSEMOTION, 1392, 500));
    Frames(1);
    // The drag spans 1392 - 1200 = 192 pixels, a tenth of the window's width.
    EXPECT_FLOAT_EQ(player->xAngle, 24);
    Release(SDLK_SPACE);
    Frames(1);
    EXPECT_FALSE(Hands()->GetBool("Firing"));
    translator.Handle(Mouse(SDL_MOUSEBUTTONUP, 1392, 500));
    Frames(1);

    Press(SDLK_c);
    Frames(1);
    Release(SDLK_c);
    Frames(1);
    EXPECT_TRUE(player->crouched);
    EXPECT_TRUE(player->bodyAnim->GetBool("Crouched"));
    Press(SDLK_q);
    Frames(1);
    Release(SDLK_q);
    Frames(1);
    EXPECT_TRUE(player->showGuns);
}

}  // namespace
}  // namespace bh
