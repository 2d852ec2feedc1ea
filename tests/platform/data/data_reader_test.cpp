/*
 * Feeds small JSON texts to the data readers and compares the whole message that a failed read
 * leaves in the DataError. A table pairs each text with a lambda that makes its read on the root
 * value, and one loop parses, reads and compares both the result and the message. Syntax errors,
 * which already stop at Parse, and the order in which the two reader types hand out keys have
 * tests of their own.
 */
#include "platform/data/data_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bh {
namespace {

struct ReadCase {
    const char* what;
    const char* text;
    std::function<bool(const DataValue&)> read;
    const char* error;  // the whole message, "" when the read succeeds
};

// Targets for the table's lambdas, which capture nothing. No test looks at their values, and they
// carry over from one case to the next.
int gInt = 0;
float gFloat = 0;
std::string gText;

// The numbers sit just past a limit: 1e39 exceeds the largest float, about 3.4e38, and 2147483648
// is one more than a 32-bit int holds. 18446744073709551615 is 2^64 - 1 and must be printed as
// such, not wrapped to -1. In a pointer "/" is written ~1 and "~" is written ~0.
const ReadCase kCases[] = {
    {"a text", R"({"a": 3})", [](const DataValue& v) { return v["a"].Read(&gText); },
     "f.json: /a: expected a text, found number"},
    {"a number", R"({"a": "x"})", [](const DataValue& v) { return v["a"].Read(&gFloat); },
     "f.json: /a: expected a number, found text"},
    {"past a float", R"({"a": 1e39})", [](const DataValue& v) { return v["a"].Read(&gFloat); },
     "f.json: /a: number out of range"},
    {"a whole number", R"({"a": 1.5})", [](const DataValue& v) { return v["a"].Read(&gInt); },
     "f.json: /a: expected a whole number, found number"},
    {"past an int", R"({"a": 2147483648})", [](const DataValue& v) { return v["a"].Read(&gInt); },
     "f.json: /a: whole number out of range"},
    {"in a range", R"({"a": 4})", [](const DataValue& v) { return v["a"].Read(&gInt, 0, 3); },
     "f.json: /a: expected a whole number from 0 to 3, found 4"},
    {"in a range, unsigned", R"({"a": 18446744073709551615})",
     [](const DataValue& v) { return v["a"].Read(&gInt, 0, 3); },
     "f.json: /a: expected a whole number from 0 to 3, found 18446744073709551615"},
    {"at least", R"({"a": -0.5})", [](const DataValue& v) { return v["a"].ReadAtLeast(&gFloat, 0); },
     "f.json: /a: expected a number of at least 0, found -0.5"},
    {"keys escaped in the pointer", R"({"a/b": {"c~d": [0, true]}})",
     [](const DataValue& v) { return v["a/b"]["c~d"][1].Read(&gFloat); },
     "f.json: /a~1b/c~0d/1: expected a number, found boolean"},
    {"unknown key", R"({"name": 1, "colour": 2, "comment": "free"})",
     [](const DataValue& v) { return v.ExpectObject({"name"}, "a thing"); },
     "f.json: /colour: unknown field \"colour\" of a thing"},
    {"a missing key", R"({})", [](const DataValue& v) { return v.Require("id", "a thing"); },
     "f.json: a thing needs \"id\""},
    {"an optional key", R"({})", [](const DataValue& v) { return v.Get("id", &gInt) && v.Get("x", &gInt, 0, 1); }, ""},
    {"an empty array", R"({"a": []})", [](const DataValue& v) { return v["a"].ExpectArray(1, "an array of keys"); },
     "f.json: /a: expected an array of keys, found an empty array"},
    {"an array of two", R"({"a": [1]})",
     [](const DataValue& v) {
         float f[2];
         return v["a"].ReadFloats(f, 2);
     },
     "f.json: /a: expected an array of 2 numbers, found array of 1 values"},
    {"the top", R"([1])", [](const DataValue& v) { return v.ExpectObject(); },
     "f.json: expected an object at the top, found array"},
    {"the first problem is kept", R"({"a": "x", "b": "y"})",
     [](const DataValue& v) {
         // This result is dropped on purpose: the second read fails too, yet the message must
         // still speak of /a.
         v["a"].Read(&gFloat);
         return v["b"].Read(&gFloat);
     },
     "f.json: /a: expected a number, found text"},
};

TEST(DataReaderTest, EveryProblemNamesFilePointerAndWhatWasFound) {
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh error for each case, so the message can only come from this case's read.
        DataError e;
        DataReader reader("f.json", &e);
        ASSERT_TRUE(reader.Parse(c.text));
        bool ok = c.read(reader.Root());
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(ok ? std::string() : e.Text(), c.error);
    }
}

TEST(DataReaderTest, SyntaxErrorsGiveLineAndColumn) {
    DataError e;
    DataReader reader("f.json", &e);
    EXPECT_FALSE(reader.Parse("{\n  \"a\": ]"));
    // Only the start of the message is compared, so the column number itself is left open.
    EXPECT_EQ(e.Text().rfind("f.json: bad JSON at line 2, column", 0), 0u) << e.Text();
    // The second reader shares the DataError, and its own problem must replace the one from
    // f.json.
    OrderedDataReader ordered("g.json", &e);
    EXPECT_FALSE(ordered.Parse("{"));
    EXPECT_EQ(e.Text().rfind("g.json: bad JSON at line 1", 0), 0u) << e.Text();
}

TEST(DataReaderTest, TheOrderedFormKeepsTheFilesOrderOfKeys) {
    const char* text = R"({"zulu": 1, "alpha": 2, "mike": 3})";
    // Generic, so that one lambda serves the roots of both reader types. Returning true lets the
    // walk go on to the next key.
    auto keys = [](const auto& root) {
        std::vector<std::string> out;
        root.EachMember([&](const std::string& k, const auto&) {
            out.push_back(k);
            return true;
        });
        return out;
    };
    DataError e;
    OrderedDataReader ordered("f.json", &e);
    ASSERT_TRUE(ordered.Parse(text));
    EXPECT_EQ(keys(ordered.Root()), (std::vector<std::string>{"zulu", "alpha", "mike"}));
    DataReader sorted("f.json", &e);
    ASSERT_TRUE(sorted.Parse(text));
    EXPECT_EQ(keys(sorted.Root()), (std::vector<std::string>{"alpha", "mike", "zulu"}));
}

}  // namespace
}  // namespace bh
