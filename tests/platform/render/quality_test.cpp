/*
 * Checks the quality table: what the content folder supplies, how a level is chosen, and what
 * happens when the table is missing or malformed. Quality, the content directory and the log are
 * state shared by the whole process, so the fixture loads a known table before each test and puts
 * the saved directory and its table back afterwards. The broken-table tests feed text directly to
 * LoadText or point the content directory somewhere else, and then look at both the error text and
 * the levels still in force.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/asset.h"
#include "platform/core/log.h"
#include "platform/render/quality.h"

namespace bh {
namespace {

class QualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        ASSERT_TRUE(Quality::Load());  // the content table
    }
    void TearDown() override {
        // The directory has to be restored before Load, which reads the table from the current
        // content directory.
        SetContentDir(saved_);
        Quality::Load();
    }
    // Initialised while the fixture is constructed, before SetUp and the test body, so it holds
    // the directory as it was before a test changes it.
    std::string saved_ = ContentDir();
};

TEST_F(QualityTest, ContentTableHasThreeLevelsHighestFirst) {
    ASSERT_GE(Quality::Count(), 3);
    EXPECT_EQ(Quality::Names()[0], "High");
    EXPECT_EQ(Quality::Level(), 0);
    EXPECT_GT(Quality::At(0).lodBias, Quality::At(2).lodBias);
}

TEST_F(QualityTest, OutOfRangeIndicesAreClampedWithAnErrorLine) {
    // The expected texts contain "0..2", so these rows hold only while the content table has
    // exactly three levels. An index past the end goes to the last level and a negative one to the
    // first: 99 gives 2 and -1 gives 0.
    const struct {
        int asked;
        int level;
        const char* line;  // "" for none
    } rows[] = {
        {1, 1, ""},
        {2, 2, ""},
        {3, 2, "quality level 3 does not exist (0..2); using 2"},
        {-1, 0, "quality level -1 does not exist (0..2); using 0"},
        {99, 2, "quality level 99 does not exist (0..2); using 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked);
        // Without this, the line logged for row 3 would still be there when later rows are
        // checked.
        Log::Clear();
        Quality::SetLevel(row.asked, true);
        EXPECT_EQ(Quality::Level(), row.level);
        if (*row.line) {
            EXPECT_TRUE(Log::Contains(row.line));
        } else {
            EXPECT_TRUE(Log::Lines().empty());
        }
    }
}

TEST_F(QualityTest, ExpensiveChangesWaitUntilApplied) {
    // Level and AppliedExpensiveLevel are tracked apart. With false, 0 to 2 changes the level at
    // once but leaves the expensive part at 0. Repeating the call changes neither, so the
    // generation stands still. With true the level is already 2, yet the expensive part moves from
    // 0 to 2, and that alone must raise the generation.
    uint64_t g = Quality::Generation();
    Quality::SetLevel(2, false);
    EXPECT_EQ(Quality::Level(), 2);
    EXPECT_EQ(Quality::Current().name, "Low");
    EXPECT_EQ(Quality::AppliedExpensiveLevel(), 0);
    EXPECT_GT(Quality::Generation(), g);
    g = Quality::Generation();
    Quality::SetLevel(2, false);
    EXPECT_EQ(Quality::Generation(), g);  // nothing changed
    Quality::SetLevel(2, true);
    EXPECT_EQ(Quality::AppliedExpensiveLevel(), 2);
    EXPECT_GT(Quality::Generation(), g);
}

TEST_F(QualityTest, BrokenTablesNameFileAndPlace) {
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } rows[] = {
        {"bad JSON", "{ \"levels\": [ }", "quality.json: bad JSON at line 1"},
        {"no levels", "{ }", "quality.json: /levels: expected an array of levels"},
        {"two levels", R"({ "levels": [ {"name": "A"}, {"name": "B"} ] })",
         "quality.json: /levels: needs at least 3 levels, has 2"},
        {"bias as text", R"({ "levels": [ {"name": "A"}, {"name": "B", "lodBias": "x"}, {"name": "C"} ] })",
         "quality.json: /levels/1/lodBias: expected a number, found text"},
        {"no name", R"({ "levels": [ {"name": "A"}, {"name": "B"}, {"lodBias": 1} ] })",
         "quality.json: /levels/2/name: every level needs a name"},
        {"odd anti-aliasing", R"({ "levels": [ {"name": "A", "antiAliasing": 3}, {"name": "B"}, {"name": "C"} ] })",
         "quality.json: /levels/0/antiAliasing: expected 0, 2, 4 or 8, found 3"},
        {"default out of range", R"({ "default": 3, "levels": [ {"name": "A"}, {"name": "B"}, {"name": "C"} ] })",
         "quality.json: /default: expected a whole number from 0 to 2, found 3"},
        {"unknown field", R"({ "levels": [ {"name": "A", "fog": 1}, {"name": "B"}, {"name": "C"} ] })",
         "quality.json: /levels/0/fog: unknown field \"fog\" of a quality level"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        EXPECT_FALSE(Quality::LoadText(row.text, "quality.json", &error));
        // rfind with start position 0 can match only at the beginning, so this is a "starts with"
        // test; the parser may add detail after the expected text.
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
        EXPECT_EQ(Quality::Names()[0], "High");  // the table stays as it was
    }
}

TEST_F(QualityTest, MissingOrBrokenTableFallsBackToTheBuiltInLevels) {
    SetContentDir("/nonexistent-content");
    EXPECT_FALSE(Quality::Load());
    EXPECT_TRUE(Log::Lines().empty());  // a content folder may do without a table
    EXPECT_EQ(Quality::Count(), 3);
    EXPECT_EQ(Quality::Names()[2], "Low");

    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("bh_quality_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "quality.json") << R"({ "levels": [ {"name": "Only"} ] })"; }
    // The unnamed stream above is destroyed at the end of its statement, so the file is flushed
    // and closed before Load opens it.
    SetContentDir(dir.string());
    // False means the table was not taken from the folder; the built-in levels are usable all the
    // same.
    EXPECT_FALSE(Quality::Load());
    EXPECT_TRUE(
        Log::Contains("quality.json: /levels: needs at least 3 levels, has 1 (using the built-in quality levels)"));
    EXPECT_EQ(Quality::Names()[0], "High");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bh
