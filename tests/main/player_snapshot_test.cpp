// The HUD as the headless runner's snapshot records it: the rectangles of a 1280 x 720 run match
// the HUD's formulas to the pixel (the in-process tests cover 1920 x 1080 and the rest).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "main/runner.h"
#include "platform/core/log.h"
#include "../support/support.h"

namespace bh {
namespace {

TEST(PlayerSnapshot, HudRectanglesInTheDrawListFollowTheScreen) {
    Log::SetEcho(false);
    test::TempDir dir;
    const std::string snapshot = (dir.path() / "pg.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless({"Proving Ground", "--frames", "3", "--width", "1280", "--height", "720", "--quiet",
                           "--snapshot", snapshot},
                          out, err),
              0)
        << err.str();
    std::ifstream in(snapshot);
    nlohmann::json doc = nlohmann::json::parse(in);
    std::map<std::string, std::vector<float>> rects;
    std::string ammo;
    for (const auto& c : doc["gui"]["drawList"]) {
        rects[c["style"].get<std::string>()] = c["rect"].get<std::vector<float>>();
        if (c["text"].get<std::string>().find(" / ") != std::string::npos) ammo = c["text"].get<std::string>();
    }
    const std::map<std::string, std::vector<float>> want = {
        {"Aim", {1136, 576, 128, 128}},       {"Stand", {982.4f, 576, 128, 128}},
        {"Fire", {1136, 422.4f, 128, 128}},   {"Crosshair", {622, 342, 36, 36}},
        {"M1 Garand", {1024, 80, 256, 72}},   {"Drop Down", {1134, 160, 36, 28}},
    };
    for (const auto& [style, rect] : want) {
        ASSERT_TRUE(rects.count(style)) << style;
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rects[style][i], rect[i]) << style << " " << i;
    }
    EXPECT_EQ(ammo, "8 / 80");
}

}  // namespace
}  // namespace bh
