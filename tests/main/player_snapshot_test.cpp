// The HUD as the headless runner's snapshot records it: the rectangles of runs at 1920 x 1080 and
// 1280 x 720 match the HUD's formulas to the pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../support/support.h"
#include "main/runner.h"
#include "platform/core/log.h"

namespace bh {
namespace {

using Rects = std::map<std::string, std::vector<float>>;

// The screen size is kept as text because it goes straight into the argument list. Each wanted
// rectangle is x, y, width, height, keyed by the style it is drawn with.
struct SnapshotCase {
    const char* width;
    const char* height;
    Rects want;
};

class PlayerSnapshot : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(PlayerSnapshot, HudRectanglesInTheDrawListFollowTheScreen) {
    Log::SetEcho(false);
    test::TempDir dir;
    // The snapshot goes into a temporary folder that lives until the end of the test, so it can be
    // read back after the run.
    const std::string snapshot = (dir.path() / "pg.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless({"Proving Ground", "--frames", "3", "--width", GetParam().width, "--height",
                           GetParam().height, "--quiet", "--snapshot", snapshot},
                          out, err),
              0)
        << err.str();
    std::ifstream in(snapshot);
    nlohmann::json doc = nlohmann::json::parse(in);
    std::map<std::string, std::vector<float>> rects;
    std::string ammo;
    for (const auto& c : doc["gui"]["drawList"]) {
        // Commands sharing a style overwrite each other, so the map keeps the last rectangle drawn
        // with each one.
        rects[c["style"].get<std::string>()] = c["rect"].get<std::vector<float>>();
        // The ammunition label is recognised by its text, the separator between the two counts,
        // and not by its style.
        if (c["text"].get<std::string>().find(" / ") != std::string::npos) ammo = c["text"].get<std::string>();
    }
    for (const auto& [style, rect] : GetParam().want) {
        // This must stop the test when a style is missing: operator[] below would otherwise insert
        // an empty list and read past its end.
        ASSERT_TRUE(rects.count(style)) << style;
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rects[style][i], rect[i]) << style << " " << i;
    }
    EXPECT_EQ(ammo, "8 / 80");
}

// The second screen is two thirds of the first in both directions, and the rectangles shrink with
// it: Aim's x goes from 1704 to 1136 and its side from 192 to 128. The one departure is the height
// of Drop Down, where 43 * 2 / 3 is 28.67 but a whole 28 is wanted. The Crosshair stays centred:
// 933 + 27 = 960 and 622 + 18 = 640.
INSTANTIATE_TEST_SUITE_P(Screens, PlayerSnapshot,
                         ::testing::Values(SnapshotCase{"1920",
                                                        "1080",
                                                        {{"Aim", {1704, 864, 192, 192}},
                                                         {"Stand", {1473.6f, 864, 192, 192}},
                                                         {"Fire", {1704, 633.6f, 192, 192}},
                                                         {"Crosshair", {933, 513, 54, 54}},
                                                         {"M1 Garand", {1536, 120, 384, 108}},
                                                         {"Drop Down", {1701, 240, 54, 43}}}},
                                           SnapshotCase{"1280",
                                                        "720",
                                                        {{"Aim", {1136, 576, 128, 128}},
                                                         {"Stand", {982.4f, 576, 128, 128}},
                                                         {"Fire", {1136, 422.4f, 128, 128}},
                                                         {"Crosshair", {622, 342, 36, 36}},
                                                         {"M1 Garand", {1024, 80, 256, 72}},
                                                         {"Drop Down", {1134, 160, 36, 28}}}}));

}  // namespace
}  // namespace bh
