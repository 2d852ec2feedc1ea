// `bridgehead run … --screenshot`: a picture of a headless run that leaves the run as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "main/runner.h"
#include "platform/core/log.h"
#include "platform/render/gl/offscreen_context.h"
#include "platform/render/image_decoder.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

const char* kScene = BH_TEST_DIR "/platform/render/gl/content/scenes/turntable.json";

// A file that cannot be opened gives an empty vector, not an error. The stream is read as raw
// characters, so PNG bytes that look like whitespace or line ends are kept.
std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        std::string error;
        // The context is made only to find out whether offscreen drawing works here. The result is
        // not kept. A skip returns at once, so no directory is made and dir stays empty.
        if (!OffscreenContext::Create(&error)) GTEST_SKIP() << "EGL cannot be initialised on this machine: " << error;
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("bh_shot_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Both streams are emptied first, so a check on out or err sees the latest run alone. The
    // arguments are taken by value because the scene path is put in front and --quiet at the end.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), kScene);
        args.push_back("--quiet");
        return RunHeadless(args, out, err);
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(ScreenshotTest, AScreenshotLeavesTheSnapshotByteForByteTheSame) {
    ASSERT_EQ(Run({"--seconds", "1", "--width", "320", "--height", "180", "--snapshot", (dir / "plain.json").string()}),
              0)
        << err.str();
    // The same run again, now with a picture. It is drawn at half of the one-second run, so the
    // simulation still has steps to take after the drawing, and a change made by drawing could
    // reach them.
    ASSERT_EQ(Run({"--seconds", "1", "--width", "320", "--height", "180", "--snapshot", (dir / "shot.json").string(),
                   "--screenshot", (dir / "shot.png").string(), "--screenshot-at", "0.5"}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("screenshot: " + (dir / "shot.png").string()), std::string::npos) << out.str();
    EXPECT_EQ(Bytes(dir / "plain.json"), Bytes(dir / "shot.json"));

    std::vector<uint8_t> png = Bytes(dir / "shot.png");
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 180);
}

TEST_F(ScreenshotTest, TheChosenFrameIsTheOneDrawn) {
    // The turntable turns 90 degrees a second: half a second and a second show different pictures,
    // and the default (the last frame) is the one-second picture.
    auto shoot = [&](const char* name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--seconds", "1",  "--width",      "160",
                                         "--height",  "90", "--screenshot", (dir / name).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns bytes does not allow.
        EXPECT_EQ(Run(args), 0) << err.str();
        return Bytes(dir / name);
    };
    auto half = shoot("half.png", {"--screenshot-at", "0.5"});
    auto last = shoot("last.png", {});
    auto one = shoot("one.png", {"--screenshot-at", "1"});
    auto late = shoot("late.png", {"--screenshot-at", "30"});  // after the run: its last frame
    // The pictures are 45 degrees of turning apart. Comparing files byte for byte also relies on
    // equal frames being drawn and encoded the same way in each run.
    EXPECT_NE(half, last);
    EXPECT_EQ(one, last);
    EXPECT_EQ(late, last);
}

TEST_F(ScreenshotTest, BadScreenshotRequestsAreReported) {
    EXPECT_EQ(Run({"--screenshot-at", "1"}), 2);
    EXPECT_NE(err.str().find("--screenshot-at needs --screenshot"), std::string::npos) << err.str();
    // The time has to be a number. Like the option without its partner above, this is a bad
    // request and exits with 2, while a failed write below exits with 1.
    EXPECT_EQ(Run({"--screenshot", (dir / "x.png").string(), "--screenshot-at", "soon"}), 2);
    // A picture that cannot be written fails the run, but the snapshot is still written.
    EXPECT_EQ(Run({"--frames", "2", "--width", "160", "--height", "90", "--screenshot",
                   (dir / "no" / "such" / "x.png").string(), "--snapshot", (dir / "s.json").string()}),
              1);
    EXPECT_NE(err.str().find("no screenshot"), std::string::npos) << err.str();
    EXPECT_TRUE(fs::exists(dir / "s.json"));
}

}  // namespace
}  // namespace bh
