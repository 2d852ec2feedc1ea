/*
 * Keeps the list of touches that are down and brings it up to date once per frame. BeginFrame, run
 * by the engine's input phase, first ages the touches of the last frame, then feeds Apply the
 * script events that are due and after them the queued ones. Apply changes the touch list and
 * records the frame's events, or, while a component holds the capture, only sets the events aside
 * for it. The key points and the key stick are plain settings that callers store and look up here.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"

namespace bh {

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new phase has no name.
    return "?";
}

Input::Input(Engine& engine) : engine_(engine) {
    // The handler holds this, so the object must stay alive and at the same address for as long as
    // the engine may run the phase.
    engine_.AddPhaseHandler(FramePhase::Input, 0, [this] { BeginFrame(); });
}

// The primary touch is the one that has been in the list longest, as new touches go to the back.
// When it leaves, the next one takes its place.
bool Input::PrimaryWentDown() const { return !touches_.empty() && touches_.front().phase == TouchPhase::Began; }
Vector2 Input::PrimaryPosition() const { return touches_.empty() ? Vector2{} : touches_.front().position; }

void Input::SetScript(std::vector<TouchEvent> events) {
    // The sort has to be stable: a touch that begins and ends at the same time must keep its
    // events in the order given.
    std::stable_sort(events.begin(), events.end(),
                     [](const TouchEvent& a, const TouchEvent& b) { return a.time < b.time; });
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
    // *position is left untouched when the key has no point.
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

// The cancels are queued, not applied, so the touches change only at the next BeginFrame. Touches
// already ended are skipped, as that call removes them anyway. The time of 0 is not looked at for
// queued events.
void Input::CancelAll() {
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled)
            queued_.push_back({0, t.id, TouchPhase::Cancelled, t.position});
}

// The capture works at once for events still to be applied, but touches already down are cancelled
// at the next BeginFrame, which captureStarting_ asks for. Passing null ends the capture.
void Input::Capture(Component* owner) {
    captureOwner_ = owner;
    captureStarting_ = owner != nullptr;
}

void Input::Release(Component* owner) {
    // Only the current owner can let go, so a late release by an earlier owner does not end the
    // capture of the one that followed.
    if (owner && captureOwner_.Get() == owner) captureOwner_.Reset();
}

void Input::BeginFrame() {
    // Ended and cancelled touches stay in the list for the frame in which they ended, so that
    // readers see that phase once. They must go before the next line makes the rest stationary, or
    // they would count as down again.
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(),
                       [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; }),
        touches_.end());
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;
    frameEvents_.clear();
    capturedEvents_.clear();
    if (captureStarting_) {
        captureStarting_ = false;
        // From now on the events of these touches go to the owner and their end would never reach
        // the list, so they are cancelled here. Nothing is done if the owner has gone in the
        // meantime.
        if (CaptureOwner())
            for (Touch& t : touches_) {
                t.phase = TouchPhase::Cancelled;
                frameEvents_.push_back({0, t.id, TouchPhase::Cancelled, t.position});
            }
    }
    // The small margin lets an event through when rounding leaves the clock just short of its
    // time.
    while (scriptNext_ < script_.size() && script_[scriptNext_].time <= engine_.RealTime() + 1e-9)
        Apply(script_[scriptNext_++]);
    // Swap with a kept buffer: both keep their storage, so a frame with input allocates nothing.
    applying_.swap(queued_);
    for (const TouchEvent& e : applying_) Apply(e);
    applying_.clear();
}

void Input::Apply(const TouchEvent& e) {
    if (CaptureOwner()) {
        capturedEvents_.push_back(e);
        return;
    }
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
    switch (e.phase) {
        case TouchPhase::Began:
            // A second begin with the same id replaces the old touch without an end event, and the
            // touch moves to the back of the list.
            if (it != touches_.end()) touches_.erase(it);
            touches_.push_back({e.id, TouchPhase::Began, e.position});
            break;
        case TouchPhase::Moved:
            if (it == touches_.end()) return;  // a move of a touch that is not down
            it->position = e.position;
            // A touch that begins and moves in one frame still counts as begun, or PrimaryWentDown
            // would miss the press.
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
        // Only the latest event is merged, which keeps the order between touches: moves of touch
        // 1, 1, 2, 1 leave three events.
        frameEvents_.back() = e;
        return;
    }
    frameEvents_.push_back(e);
}

// Events are appended to *out in file order; SetScript sorts them by time. When reading fails,
// *error says why and *out may already hold the events read before the bad one.
bool Input::ReadScript(const std::string& path, std::vector<TouchEvent>* out, std::string* error) {
    std::string text;
    if (!data_file::ReadText(path, &text)) {
        *error = path + ": cannot read the input file";
        return false;
    }
    DataError e;
    DataReader reader(path, &e);
    auto read = [&] {
        if (!reader.Parse(text)) return false;
        DataValue root = reader.Root();
        if (!root.ExpectObject({"touches"}, "an input script")) return false;
        DataValue list = root["touches"];
        if (!list.ExpectArray(0, "an array of touch events")) return false;
        return list.EachElement([&](size_t, const DataValue& ev) {
            TouchEvent t;
            std::string phase;
            if (!ev.ExpectObject({"t", "id", "phase", "x", "y"}, "a touch event") ||
                !ev.Require("t", "a touch event") || !ev["t"].Read(&t.time) || !ev.Require("id", "a touch event") ||
                !ev["id"].Read(&t.id, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ||
                !ev.Get("x", &t.position.x) || !ev.Get("y", &t.position.y) || !ev.Get("phase", &phase))
                return false;
            if (phase == "began") t.phase = TouchPhase::Began;
            else if (phase == "moved") t.phase = TouchPhase::Moved;
            else if (phase == "ended") t.phase = TouchPhase::Ended;
            else if (phase == "cancelled") t.phase = TouchPhase::Cancelled;
            else return ev["phase"].Fail("expected \"began\", \"moved\", \"ended\" or \"cancelled\"");
            out->push_back(t);
            return true;
        });
    };
    if (!read()) {
        *error = e.Text();
        return false;
    }
    return true;
}

}  // namespace bh
