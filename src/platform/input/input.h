#pragma once
// Touches of the frame and the primary pointer. Positions are screen pixels with the origin at
// the bottom-left corner. Fed by the device backend or, headless, by an input script.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bh {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
const char* TouchPhaseName(TouchPhase phase);

struct Touch {
    int id = 0;  // stable for the touch's life
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;  // pixels, origin bottom-left
};

// One change of a touch. Only Began, Moved, Ended and Cancelled are events; a touch that did
// not change in a frame is Stationary.
struct TouchEvent {
    double time = 0;  // real seconds since start (scripts); ignored for events fed directly
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
};

class Input final : public Service {
public:
    explicit Input(Engine& engine);

    // This frame's touches in order of first contact. Touches that ended or were cancelled
    // stay in the list for the frame in which they did.
    const std::vector<Touch>& Touches() const { return touches_; }
    // The events applied this frame, in order (the GUI runs one pass per event). Moves of one
    // touch that follow each other are merged into one, at the last position.
    const std::vector<TouchEvent>& FrameEvents() const { return frameEvents_; }
    // The primary pointer: the first touch of the list.
    bool PrimaryWentDown() const;
    bool PrimaryHeld() const { return !touches_.empty(); }
    Vector2 PrimaryPosition() const;

    // Queues an event for the next frame's input phase.
    void Feed(const TouchEvent& e) { queued_.push_back(e); }
    // Cancels every touch that is down (focus lost, application suspended).
    void CancelAll();

    // While a component captures input (a full-screen interstitial), the game sees no touches:
    // at the next input phase the touches that are down end as cancelled, and from then on every
    // event goes to CapturedEvents() instead, which the GUI runs through the owner's passes alone.
    // Touches that began during the capture stay unseen by the game after Release too. A new
    // capture replaces the old one; releasing for another owner does nothing.
    void Capture(Component* owner);
    void Release(Component* owner);
    // The capturing component, or null.
    Component* CaptureOwner() const { return captureOwner_.Get(); }
    const std::vector<TouchEvent>& CapturedEvents() const { return capturedEvents_; }
    // A timed script: events whose time has come are applied at each frame's input phase.
    void SetScript(std::vector<TouchEvent> events);

    // Desktop play without a touch screen. The game names where a key touches the screen (touch
    // pixels, bottom-left origin) and the window's backend holds a touch there while the key is
    // held. Keys are named as the keyboard names them ("Space", "C", "Q"), the right mouse
    // button "MouseRight". The stick keys (W A S D and the arrows) hold one touch that lands at
    // `centre` and is pushed `reach` pixels along each held direction. Setting a key again moves
    // it; a scene without such points gets no touches from keys.
    void SetKeyTouch(std::string_view key, Vector2 position);
    bool KeyTouchFor(std::string_view key, Vector2* position) const;
    void SetKeyStick(Vector2 centre, float reach);
    bool KeyStick(Vector2* centre, float* reach) const;
    // Forgets every key point and the stick (their owner is gone).
    void ClearKeyTouches();

    // Reads an input script file: {"touches": [{"t": s, "id": n, "phase": "began", "x": px, "y": px}]}.
    // False with an error naming the file and the place.
    static bool ReadScript(const std::string& path, std::vector<TouchEvent>* out, std::string* error);

private:
    void Apply(const TouchEvent& e);
    void BeginFrame();

    Engine& engine_;
    std::vector<Touch> touches_;
    std::vector<TouchEvent> frameEvents_;
    std::vector<TouchEvent> queued_;
    std::vector<TouchEvent> applying_;
    std::vector<TouchEvent> script_;
    size_t scriptNext_ = 0;
    Ref<Component> captureOwner_;
    bool captureStarting_ = false;
    std::vector<TouchEvent> capturedEvents_;
    struct KeyPoint {
        std::string key;
        Vector2 position;
    };
    std::vector<KeyPoint> keyPoints_;
    bool keyStick_ = false;
    Vector2 keyStickCentre_;
    float keyStickReach_ = 0;
};

}  // namespace bh
