#pragma once
// The preferences tests' fixture: a quiet log and no store left over from another test.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "support/support.h"

namespace bh::test {

// Quiet log and no store left over from another test, before and after each test.
class PrefsTest : public QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Prefs::Close();
    }
    void TearDown() override {
        Prefs::Close();
        Log::Clear();
        Log::SetEcho(true);
    }
};

}  // namespace bh::test
