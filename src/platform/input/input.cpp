#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"

namespace bh {

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

Input::Input(Engine& engine) : engine_(engine) {
    engine_.AddPhaseHandler(FramePhase::Input, 0, [this] { BeginFrame(); });
}

bool Input::PrimaryWentDown() const { return !touches_.empty() && touches_.front().phase == TouchPhase::Began; }
Vector2 Input::PrimaryPosition() const { return touches_.empty() ? Vector2{} : touches_.front().position; }

void Input::SetScript(std::vector<TouchEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const TouchEvent& a, const TouchEvent& b) { return a.time < b.time; });
    script_ = std::move(events);
    scriptNext_ = 0;
}

void Input::SetKeyTouch(std::string_view key, Vector2 position) {
    for (KeyPoint& k : keyPoints_)
        if (k.key == key) {
            k.position = position;
            return;
        }
    keyPoints_.push_back({std::string(key), position});
}

bool Input::KeyTouchFor(std::string_view key, Vector2* position) const {
    for (const KeyPoint& k : keyPoints_)
        if (k.key == key) {
            *position = k.position;
            return true;
        }
    return false;
}

void Input::SetKeyStick(Vector2 centre, float reach) {
    keyStick_ = true;
    keyStickCentre_ = centre;
    keyStickReach_ = reach;
}

bool Input::KeyStick(Vector2* centre, float* reach) const {
    if (!keyStick_) return false;
    *centre = keyStickCentre_;
    *reach = keyStickReach_;
    return true;
}

void Input::ClearKeyTouches() {
    keyPoints_.clear();
    keyStick_ = false;
}

void Input::CancelAll() {
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled)
            queued_.push_back({0, t.id, TouchPhase::Cancelled, t.position});
}

void Input::BeginFrame() {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; }),
                   touches_.end());
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;
    frameEvents_.clear();
    while (scriptNext_ < script_.size() && script_[scriptNext_].time <= engine_.RealTime() + 1e-9)
        Apply(script_[scriptNext_++]);
    // Swap with a kept buffer: both keep their storage, so a frame with input allocates nothing.
    applying_.swap(queued_);
    for (const TouchEvent& e : applying_) Apply(e);
    applying_.clear();
}

void Input::Apply(const TouchEvent& e) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
    switch (e.phase) {
        case TouchPhase::Began:
            if (it != touches_.end()) touches_.erase(it);
            touches_.push_back({e.id, TouchPhase::Began, e.position});
            break;
        case TouchPhase::Moved:
            if (it == touches_.end()) return;  // a move of a touch that is not down
            it->position = e.position;
            if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (it == touches_.end()) return;
            it->position = e.position;
            it->phase = e.phase;
            break;
        case TouchPhase::Stationary: return;
    }
    // Moves of one touch in a row are one move to where it ended (the GUI runs a pass per event;
    // a mouse reports many moves a frame).
    if (e.phase == TouchPhase::Moved && !frameEvents_.empty() && frameEvents_.back().phase == TouchPhase::Moved &&
        frameEvents_.back().id == e.id) {
        frameEvents_.back() = e;
        return;
    }
    frameEvents_.push_back(e);
}

bool Input::ReadScript(const std::string& path, std::vector<TouchEvent>* out, std::string* error) {
    std::string text;
    if (!data_file::ReadText(path, &text)) {
        *error = path + ": cannot read the input file";
        return false;
    }
    nlohmann::json doc;
    std::string syntax;
    if (!data_file::ParseJson(text, &doc, &syntax)) {
        *error = path + ": " + syntax;
        return false;
    }
    if (!doc.is_object() || !doc.contains("touches") || !doc["touches"].is_array()) {
        *error = path + ": /touches: expected an array of touch events";
        return false;
    }
    const auto& list = doc["touches"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        std::string where = path + ": /touches/" + std::to_string(i);
        if (!e.is_object()) {
            *error = where + ": expected an object";
            return false;
        }
        TouchEvent t;
        auto num = [&](const char* key, double* v, bool required) {
            if (!e.contains(key)) {
                if (required) *error = where + ": missing \"" + key + "\"";
                return !required;
            }
            if (!e[key].is_number()) {
                *error = where + "/" + key + ": expected a number";
                return false;
            }
            *v = e[key].get<double>();
            // Positions are floats: a larger number would become infinite.
            if (std::string_view(key) != "t" && !(std::fabs(*v) <= std::numeric_limits<float>::max())) {
                *error = where + "/" + key + ": number out of range";
                return false;
            }
            return true;
        };
        double x = 0, y = 0;
        if (!num("t", &t.time, true)) return false;
        // Touch ids are whole numbers that an int holds; a fraction or 1e10 is no touch.
        if (!e.contains("id")) {
            *error = where + ": missing \"id\"";
            return false;
        }
        const auto& id = e["id"];
        bool whole = id.is_number_unsigned() ? id.get<unsigned long long>() <= std::numeric_limits<int>::max()
                     : id.is_number_integer() ? id.get<long long>() >= std::numeric_limits<int>::min() &&
                                                    id.get<long long>() <= std::numeric_limits<int>::max()
                                              : false;
        if (!whole) {
            *error = where + "/id: expected a whole number from " + std::to_string(std::numeric_limits<int>::min()) +
                     " to " + std::to_string(std::numeric_limits<int>::max());
            return false;
        }
        t.id = id.get<int>();
        if (!num("x", &x, false) || !num("y", &y, false)) return false;
        t.position = {static_cast<float>(x), static_cast<float>(y)};
        std::string phase = e.contains("phase") && e["phase"].is_string() ? e["phase"].get<std::string>() : "";
        if (phase == "began") t.phase = TouchPhase::Began;
        else if (phase == "moved") t.phase = TouchPhase::Moved;
        else if (phase == "ended") t.phase = TouchPhase::Ended;
        else if (phase == "cancelled") t.phase = TouchPhase::Cancelled;
        else {
            *error = where + "/phase: expected \"began\", \"moved\", \"ended\" or \"cancelled\"";
            return false;
        }
        out->push_back(t);
    }
    return true;
}

}  // namespace bh
