#pragma once
// The windowed game's real clock: seconds that stand still while the window is minimised or
// hidden, so nothing simulates unseen and the first frame back is an ordinary frame, not a jump
// over the time spent away. Fed raw monotonic seconds; no SDL, so it is tested on its own.
namespace bh {

class WindowClock {
public:
    // Records whether the window is hidden at raw time `now` (seconds). Calling it again with
    // the same state changes nothing.
    void SetHidden(bool hidden, double now) {
        if (hidden == hidden_) return;
        if (hidden) hiddenSince_ = now;
        else away_ += now - hiddenSince_;
        hidden_ = hidden;
    }
    bool Hidden() const { return hidden_; }
    // Raw time less every stretch spent hidden (frozen at the moment of hiding while hidden).
    double Seconds(double now) const { return (hidden_ ? hiddenSince_ : now) - away_; }

private:
    bool hidden_ = false;
    double hiddenSince_ = 0;
    double away_ = 0;
};

}  // namespace bh
