#pragma once
// Turns SDL events into touches for the Input service. A plain class fed SDL_Event values, so it
// works (and is tested) without a window:
//
//  - the left mouse button is touch 0: press = began, drag = moved, release = ended; a held,
//    unmoved button is stationary (Input makes unchanged touches stationary each frame);
//  - real fingers (SDL finger events) are touches 1, 2, ... (the lowest free id), at their
//    normalised coordinates times the window's size in pixels;
//  - positions are turned to pixels from the bottom-left corner;
//  - losing focus, being hidden or minimised, or the application going to the background
//    cancels every touch that is down, so none stays stuck.
//
// Mouse events that SDL makes up from fingers, and finger events it makes up from the mouse,
// are ignored: each press counts once.
//
// Keys become touches where the game asked for them (Input::SetKeyTouch): a named key (or the
// right mouse button) held is a touch held at its point, touches 1000 and up. The stick keys
// (W A S D and the arrows) hold one touch, kStickTouchId: it lands at the stick's centre when
// the first of them goes down, is pushed along the held directions from the next frame on
// (the stick's base is placed where a touch lands, so the push must come a frame later), and
// lifts when the last one is released. A key that goes down while the left button drags
// presses the mouse's touch afresh, so the mouse keeps the look drag.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace bh {

class SdlInputTranslator {
public:
    explicit SdlInputTranslator(Input& input) : input_(input) {}

    // The window's size in its own coordinates (what mouse events use) and in pixels (the drawing
    // size, which high-DPI screens make larger). Call on opening and on every resize.
    void SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

    // Feeds the Input service what the event means. Returns true when the event was about touches
    // or focus (consumed), false for events it leaves to others.
    bool Handle(const SDL_Event& event);

    // Cancels every touch that is down (also called for focus loss and suspension).
    void CancelAll();

    // Once a frame, after the frame's events: moves the stick keys' touch.
    void Update();

    // How many touches are down (mouse and keys included).
    size_t DownCount() const { return fingers_.size() + (mouseDown_ ? 1 : 0) + keys_.size() + (stickDown_ ? 1 : 0); }

    static constexpr int kMouseTouchId = 0;
    static constexpr int kStickTouchId = 999;
    static constexpr int kFirstKeyTouchId = 1000;

private:
    struct Finger {
        SDL_TouchID device;
        SDL_FingerID finger;
        int id;
        Vector2 position;
    };

    struct HeldKey {
        std::string name;
        int id;
        Vector2 position;
    };

    // A named key went down or up: a touch at its point, if the game named one.
    bool KeyDown(const char* name);
    bool KeyUp(const char* name);
    // The stick direction bit of a key (0 for other keys).
    static int StickBit(SDL_Keycode key);
    Vector2 FromWindow(int x, int y) const;
    Vector2 FromNormalised(float x, float y) const;
    Finger* FindFinger(SDL_TouchID device, SDL_FingerID finger);
    int FreeId() const;
    void Send(int id, TouchPhase phase, Vector2 position);

    Input& input_;
    float scaleX_ = 1, scaleY_ = 1;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    bool mouseDown_ = false;
    Vector2 mousePosition_;
    std::vector<Finger> fingers_;
    std::vector<HeldKey> keys_;
    int stickBits_ = 0;  // held stick directions: 1 up, 2 down, 4 left, 8 right
    bool stickDown_ = false;
    bool stickLanded_ = false;  // the stick touch began in the last update
    Vector2 stickAt_;
};

}  // namespace bh
