/*
 * Turns SDL keyboard, mouse, finger and window events into touch events fed to one input object.
 * Handle sends mouse, finger and ordinary key touches at once, but for the movement keys it only
 * records bits, which Update later turns into a thumb on the on-screen stick. Update therefore has
 * to be called repeatedly, after the events are handled. SetWindowSize must come before any mouse
 * or finger event, since it supplies the scale that maps positions to pixels counted up from the
 * bottom edge.
 */
#include "platform/app/sdl/sdl_input.h"

#include <algorithm>

namespace bh {

// Sizes are clamped to 1 so that a zero-sized window cannot cause a division by zero. A window 800
// units wide backed by 1600 pixels gives scaleX_ = 2.
void SdlInputTranslator::SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    pixelWidth_ = std::max(pixelWidth, 1);
    pixelHeight_ = std::max(pixelHeight, 1);
    scaleX_ = static_cast<float>(pixelWidth_) / static_cast<float>(std::max(windowWidth, 1));
    scaleY_ = static_cast<float>(pixelHeight_) / static_cast<float>(std::max(windowHeight, 1));
}

// SDL counts y downwards, so it is flipped: at 1200 pixels high and scale 2, y = 100 becomes 1200
// - 200 = 1000.
Vector2 SdlInputTranslator::FromWindow(int x, int y) const {
    return {static_cast<float>(x) * scaleX_, static_cast<float>(pixelHeight_) - static_cast<float>(y) * scaleY_};
}

// SDL gives finger positions as fractions of the window, so the window scale plays no part: y =
// 0.25 of 1200 pixels becomes 900.
Vector2 SdlInputTranslator::FromNormalised(float x, float y) const {
    return {x * static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_) * (1.0f - y)};
}

// The result points into fingers_, so adding or erasing a finger invalidates it.
SdlInputTranslator::Finger* SdlInputTranslator::FindFinger(SDL_TouchID device, SDL_FingerID finger) {
    for (Finger& f : fingers_)
        if (f.device == device && f.finger == finger) return &f;
    return nullptr;
}

// Takes the lowest id above the mouse's that no finger holds, so a lifted finger's id is used
// again.
int SdlInputTranslator::FreeId() const {
    for (int id = kMouseTouchId + 1;; ++id) {
        bool used = false;
        for (const Finger& f : fingers_) used = used || f.id == id;
        if (!used) return id;
    }
}

void SdlInputTranslator::Send(int id, TouchPhase phase, Vector2 position) {
    TouchEvent e;
    e.id = id;
    e.phase = phase;
    e.position = position;
    input_.Feed(e);
}

// Ends every touch still held, because the matching releases may never arrive. Clearing stickBits_
// matters too: otherwise the next Update could put the stick touch down again.
void SdlInputTranslator::CancelAll() {
    if (mouseDown_) Send(kMouseTouchId, TouchPhase::Cancelled, mousePosition_);
    mouseDown_ = false;
    for (const Finger& f : fingers_) Send(f.id, TouchPhase::Cancelled, f.position);
    fingers_.clear();
    for (const HeldKey& k : keys_) Send(k.id, TouchPhase::Cancelled, k.position);
    keys_.clear();
    if (stickDown_) Send(kStickTouchId, TouchPhase::Cancelled, stickAt_);
    stickDown_ = stickLanded_ = false;
    stickBits_ = 0;
}

// False when the input has no touch for this key; nothing is stored then, so its KeyUp returns
// false as well.
bool SdlInputTranslator::KeyDown(const char* name) {
    for (const HeldKey& k : keys_)
        if (k.name == name) return true;  // already held
    Vector2 at;
    if (!input_.KeyTouchFor(name, &at)) return false;
    int id = kFirstKeyTouchId;
    while (std::any_of(keys_.begin(), keys_.end(), [&](const HeldKey& k) { return k.id == id; })) ++id;
    // The position is kept so that KeyUp ends the touch where it began.
    keys_.push_back({name, id, at});
    Send(id, TouchPhase::Began, at);
    // A key touch landing on the look side takes the look drag over, as a second thumb does;
    // on a desktop the mouse drags the view, so it is pressed afresh where it is, after the key,
    // and keeps the drag without a jump.
    if (mouseDown_) {
        Send(kMouseTouchId, TouchPhase::Ended, mousePosition_);
        Send(kMouseTouchId, TouchPhase::Began, mousePosition_);
    }
    return true;
}

bool SdlInputTranslator::KeyUp(const char* name) {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].name == name) {
            Send(keys_[i].id, TouchPhase::Ended, keys_[i].position);
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// One bit per direction, so that held keys combine: W and D together give 1 + 8 = 9.
int SdlInputTranslator::StickBit(SDL_Keycode key) {
    switch (key) {
        case SDLK_w:
        case SDLK_UP: return 1;
        case SDLK_s:
        case SDLK_DOWN: return 2;
        case SDLK_a:
        case SDLK_LEFT: return 4;
        case SDLK_d:
        case SDLK_RIGHT: return 8;
        default: return 0;
    }
}

void SdlInputTranslator::Update() {
    Vector2 centre;
    float reach = 0;
    // stickBits_ is left alone here, so a key still held lands the touch again once the stick is
    // back.
    if (!input_.KeyStick(&centre, &reach)) {
        if (stickDown_) Send(kStickTouchId, TouchPhase::Ended, stickAt_);
        stickDown_ = stickLanded_ = false;
        return;
    }
    if (stickBits_ == 0) {
        if (stickDown_) Send(kStickTouchId, TouchPhase::Ended, stickAt_);
        stickDown_ = stickLanded_ = false;
        return;
    }
    // The touch lands at the centre and moves only on the next Update, so the input sees the press
    // and the push as separate steps.
    if (!stickDown_) {
        stickDown_ = stickLanded_ = true;
        stickAt_ = centre;
        Send(kStickTouchId, TouchPhase::Began, stickAt_);
        return;
    }
    // Opposite keys cancel out. Bits 9 give x = 1 and y = 1, a target one reach right and one
    // reach up.
    const float x = ((stickBits_ & 8) ? 1.0f : 0.0f) - ((stickBits_ & 4) ? 1.0f : 0.0f);
    const float y = ((stickBits_ & 1) ? 1.0f : 0.0f) - ((stickBits_ & 2) ? 1.0f : 0.0f);
    const Vector2 to{centre.x + x * reach, centre.y + y * reach};
    // The first Update after landing sends a move even if the target is still the centre; later
    // ones send only changes.
    if (stickLanded_ || to.x != stickAt_.x || to.y != stickAt_.y) {
        stickAt_ = to;
        Send(kStickTouchId, TouchPhase::Moved, stickAt_);
    }
    stickLanded_ = false;
}

// Returns true when the event was used here.
bool SdlInputTranslator::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            // Movement keys count as used even while there is no stick to push.
            if (int bit = StickBit(event.key.keysym.sym)) {
                stickBits_ = down ? stickBits_ | bit : stickBits_ & ~bit;
                return true;
            }
            const char* name = SDL_GetKeyName(event.key.keysym.sym);
            return down ? KeyDown(name) : KeyUp(name);  // a repeat of a held key finds it held
        }
        case SDL_MOUSEBUTTONDOWN:
            // SDL_TOUCH_MOUSEID marks mouse events SDL makes up from touches. They are skipped
            // throughout, or one tap would arrive both as a finger and as a mouse press.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_RIGHT)
                return KeyDown("MouseRight");
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return false;
            mousePosition_ = FromWindow(event.button.x, event.button.y);
            // A press while already down (a missed release) starts the touch afresh.
            mouseDown_ = true;
            Send(kMouseTouchId, TouchPhase::Began, mousePosition_);
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
            mousePosition_ = FromWindow(event.motion.x, event.motion.y);
            Send(kMouseTouchId, TouchPhase::Moved, mousePosition_);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_RIGHT)
                return KeyUp("MouseRight");
            // After CancelAll mouseDown_ is false, so a late release sends nothing.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                return false;
            mousePosition_ = FromWindow(event.button.x, event.button.y);
            mouseDown_ = false;
            Send(kMouseTouchId, TouchPhase::Ended, mousePosition_);
            return true;
        case SDL_FINGERDOWN: {
            // The reverse case: touches SDL makes up from the mouse.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            Vector2 at = FromNormalised(event.tfinger.x, event.tfinger.y);
            // A finger already listed restarts under its own id instead of being added twice.
            if (Finger* f = FindFinger(event.tfinger.touchId, event.tfinger.fingerId)) {
                f->position = at;
                Send(f->id, TouchPhase::Began, at);
                return true;
            }
            fingers_.push_back({event.tfinger.touchId, event.tfinger.fingerId, FreeId(), at});
            Send(fingers_.back().id, TouchPhase::Began, at);
            return true;
        }
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            Finger* f = FindFinger(event.tfinger.touchId, event.tfinger.fingerId);
            // A finger dropped by CancelAll is ignored until it lands again.
            if (!f) return false;
            f->position = FromNormalised(event.tfinger.x, event.tfinger.y);
            Send(f->id, TouchPhase::Moved, f->position);
            return true;
        }
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            Finger* f = FindFinger(event.tfinger.touchId, event.tfinger.fingerId);
            if (!f) return false;
            // Sent before the erase, which would leave f pointing at another finger or past the
            // end.
            Send(f->id, TouchPhase::Ended, FromNormalised(event.tfinger.x, event.tfinger.y));
            fingers_.erase(fingers_.begin() + (f - fingers_.data()));
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED: CancelAll(); return true;
                default: return false;
            }
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_TERMINATING: CancelAll(); return true;
        default: return false;
    }
}

}  // namespace bh
