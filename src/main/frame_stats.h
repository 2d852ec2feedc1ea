#pragma once
// Per-frame times summed up in one line, so the headless runner, the windowed game and the
// browser's page (bhStats() in scripts/web/pre.js, which picks its figures the same way) can be
// compared figure for figure.
#include <string>
#include <vector>

namespace bh {

// A column's median, mean and 90th percentile. The median and the percentile are values of the
// column: the sorted column's entry at floor(n * q), the last one at most (none: all 0).
struct Spread {
    double median = 0, mean = 0, p90 = 0;
};
Spread SpreadOf(std::vector<double> values);

// Collects the frames' logic (the engine's step) and drawing times, in seconds.
class FrameTimeLog {
public:
    void Add(double logic, double draw) {
        logic_.push_back(logic);
        draw_.push_back(draw);
    }
    size_t Frames() const { return logic_.size(); }
    // "frame times: 248 frames, logic median 0.052 mean 0.061 p90 0.081 ms[, draw ...]": in
    // milliseconds, the drawing's only when `withDraw`.
    std::string Line(bool withDraw) const;

private:
    std::vector<double> logic_, draw_;
};

}  // namespace bh
