#pragma once
// Helpers shared by the core engine tests: a trace that components and routines append to,
// a fixture that starts each test with a quiet, empty log, and frame stepping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh::test {

// What happened, in order: "label:event" lines written by the test components.
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
inline void Record(const std::string& line) { Trace().push_back(line); }
// Takes the trace written so far, leaving it empty.
inline std::vector<std::string> TakeTrace() {
    std::vector<std::string> t;
    t.swap(Trace());
    return t;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Trace().clear();
    }
    void TearDown() override { Trace().clear(); }
};

inline constexpr double kFrame = 1.0 / 60;

inline void StepFrames(Engine& engine, int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
}

inline bool HasErrorContaining(std::string_view text) {
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace bh::test
