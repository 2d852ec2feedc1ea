#include "platform/app/sdl/sdl_input.h"

#include <algorithm>

namespace bh {

void SdlInputTranslator::SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    pixelWidth_ = std::max(pixelWidth, 1);
    pixelHeight_ = std::max(pixelHeight, 1);
    scaleX_ = static_cast<float>(pixelWidth_) / static_cast<float>(std::max(windowWidth, 1));
    scaleY_ = static_cast<float>(pixelHeight_) / static_cast<float>(std::max(windowHeight, 1));
}

Vector2 SdlInputTranslator::FromWindow(int x, int y) const {
    return {static_cast<float>(x) * scaleX_, static_cast<float>(pixelHeight_) - static_cast<float>(y) * scaleY_};
}

Vector2 SdlInputTranslator::FromNormalised(float x, float y) const {
    return {x * static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_) * (1.0f - y)};
}

SdlInputTranslator::Finger* SdlInputTranslator::FindFinger(SDL_TouchID device, SDL_FingerID finger) {
    for (Finger& f : fingers_)
        if (f.device == device && f.finger == finger) return &f;
    return nullptr;
}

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

void SdlInputTranslator::CancelAll() {
    if (mouseDown_) Send(kMouseTouchId, TouchPhase::Cancelled, mousePosition_);
    mouseDown_ = false;
    for (const Finger& f : fingers_) Send(f.id, TouchPhase::Cancelled, f.position);
    fingers_.clear();
}

bool SdlInputTranslator::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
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
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                return false;
            mousePosition_ = FromWindow(event.button.x, event.button.y);
            mouseDown_ = false;
            Send(kMouseTouchId, TouchPhase::Ended, mousePosition_);
            return true;
        case SDL_FINGERDOWN: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            Vector2 at = FromNormalised(event.tfinger.x, event.tfinger.y);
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
            if (!f) return false;
            f->position = FromNormalised(event.tfinger.x, event.tfinger.y);
            Send(f->id, TouchPhase::Moved, f->position);
            return true;
        }
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            Finger* f = FindFinger(event.tfinger.touchId, event.tfinger.fingerId);
            if (!f) return false;
            Send(f->id, TouchPhase::Ended, FromNormalised(event.tfinger.x, event.tfinger.y));
            fingers_.erase(fingers_.begin() + (f - fingers_.data()));
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    CancelAll();
                    return true;
                default:
                    return false;
            }
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_TERMINATING:
            CancelAll();
            return true;
        default:
            return false;
    }
}

}  // namespace bh
