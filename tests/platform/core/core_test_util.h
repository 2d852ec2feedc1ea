#pragma once
// Helpers shared by the core engine tests: a trace that components and routines append to,
// and a fixture that starts each test with a quiet, empty log and an empty trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/support.h"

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

class CoreTest : public QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Trace().clear();
    }
    void TearDown() override { Trace().clear(); }
};

}  // namespace bh::test
