/*
 * Checks the text that TextFormat makes of numbers, comparing it exactly. Single numbers come from
 * a table that pairs a value and a format with the expected text, and one loop sends each row
 * through Number. Templates with numbered placeholders go through Format, both in the form that
 * returns a string and in the form that fills a string given by the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/gui/text_format.h"

namespace bh {
namespace {

struct NumberCase {
    // The literal's type matters here: 0.25f goes in as a float and 0.35 as a double, and the two
    // are cut to different digit counts before rounding.
    FormatArg value;
    const char* format;
    const char* expected;
};

// Rounding is half away from zero on the value cut to its type's significant digits (7 for
// float, 15 for double), so 0.25f and 0.15f both round up and negative halves round down.
const NumberCase kNumbers[] = {
    {2.5f, "0.", "3"},
    {3.5f, "0.", "4"},
    {-2.5f, "0.", "-3"},
    {0.5f, "0.", "1"},
    {0.49f, "0.", "0"},
    {0.25f, "F1", "0.3"},
    {0.15f, "F1", "0.2"},
    {-0.25f, "F1", "-0.3"},
    {0.35, "F1", "0.4"},
    {2.675, "F2", "2.68"},
    {-0.04f, "F1", "0.0"},
    {-0.05f, "F1", "-0.1"},
    {29.95f, "F1", "30.0"},
    {9.96f, "F1", "10.0"},
    {0.0f, "F1", "0.0"},
    {30.0f, "F1", "30.0"},
    {16.666666f, "0.0", "16.7"},
    {60.00002f, "0.", "60"},
    {1234567.0f, "0.", "1234567"},
    {1e30f, "0.", "1000000000000000000000000000000"},
    {0.0001f, "0.0", "0.0"},
    {7, "D", "7"},
    {-12, "D", "-12"},
    {5, "0.0", "5.0"},
    {3.14159f, "F", "3.14"},
    {2.5f, "F0", "3"},
    {1.5f, "#.##", "1.5"},
    {0.5f, "#.##", ".5"},
    {1.005, "0.00", "1.01"},
    {16.666666f, "", "16.66667"},
    {1e7f, "", "1E+07"},
    {0.001, "G", "0.001"},
};

TEST(TextFormatTest, NumbersRoundHalfAwayFromZero) {
    for (const NumberCase& c : kNumbers)
        EXPECT_EQ(TextFormat::Number(c.value, c.format), c.expected)
            << "value " << c.value.value << " format \"" << c.format << "\"";
}

// Infinity is the sign U+221E, the UTF-8 bytes E2 88 9E, whatever the format asks for, and a minus
// goes in front of it.
TEST(TextFormatTest, InfinityAndNaN) {
    float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(TextFormat::Number(inf, "0."), "\xE2\x88\x9E");
    EXPECT_EQ(TextFormat::Number(-inf, "F1"), "-\xE2\x88\x9E");
    EXPECT_EQ(TextFormat::Number(std::nanf(""), "0.0"), "NaN");
    EXPECT_EQ(TextFormat::Format("{0:0.0} ms ({1:0.} fps)", {0.0f, inf}), "0.0 ms (\xE2\x88\x9E fps)");
}

TEST(TextFormatTest, CompositeFormat) {
    EXPECT_EQ(TextFormat::Format("{0:0.0} ms ({1:0.} fps)", {16.6666f, 60.0002f}), "16.7 ms (60 fps)");
    // The index picks the argument, not the order in the text: {1} gives 40 and {0} gives 3.
    EXPECT_EQ(TextFormat::Format("{1}/{0}", {3, 40}), "40/3");
    EXPECT_EQ(TextFormat::Format("{{literal}} {0:F1}", {2.25f}), "{literal} 2.3");
    // An index past the last argument, or a brace that is not closed, leaves the text standing as
    // written.
    EXPECT_EQ(TextFormat::Format("{2} stays", {1}), "{2} stays");
    EXPECT_EQ(TextFormat::Format("open {0", {1}), "open {0");
    // The output string is reused: a second format overwrites the first.
    std::string out = "old text that is longer";
    TextFormat::Format(out, "{0:F1}", {1.0f});
    EXPECT_EQ(out, "1.0");
}

}  // namespace
}  // namespace bh
