/*
 * Reduces columns of frame times to three figures and formats them as one line. FrameTimeLog
 * passes its columns through Column, which calls SpreadOf.
 */
#include "main/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace bh {

Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    auto at = [&](double q) {
        // Ten values give index 5 for the median and 9 for p90; one value gives index 0 for both.
        return values[std::min(n - 1, static_cast<size_t>(std::floor(static_cast<double>(n) * q)))];
    };
    s.median = at(0.5);
    s.p90 = at(0.9);
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
    return s;
}

namespace {

std::string Column(const char* name, const std::vector<double>& seconds) {
    const Spread s = SpreadOf(seconds);
    char text[128];
    // Stored seconds become milliseconds, so 0.000052 prints as 0.0520.
    std::snprintf(text, sizeof text, ", %s median %.4f mean %.4f p90 %.4f ms", name, s.median * 1000, s.mean * 1000,
                  s.p90 * 1000);
    return text;
}

}  // namespace

std::string FrameTimeLog::Line(bool withDraw) const {
    std::string line = "frame times: " + std::to_string(Frames()) + " frames" + Column("logic", logic_);
    if (withDraw) line += Column("draw", draw_);
    return line;
}

}  // namespace bh
