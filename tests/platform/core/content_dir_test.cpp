// The executable finds its content beside itself: in a build tree or an installed prefix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/asset.h"

namespace bh {
namespace {
namespace fs = std::filesystem;

TEST(ContentDir, FoundBesideTheExecutableInABuildTreeOrAnInstalledPrefix) {
    const fs::path root = fs::temp_directory_path() / ("bh-content-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    EXPECT_EQ(FindContentDir((root / "bin").string()), "content");  // nothing there: the working folder's
    fs::create_directories(root / "share" / "bridgehead" / "content");
    EXPECT_EQ(FindContentDir((root / "bin").string()), (root / "share" / "bridgehead" / "content").string());
    fs::create_directories(root / "bin" / "content");
    EXPECT_EQ(FindContentDir((root / "bin").string()), (root / "bin" / "content").string());
    fs::remove_all(root);

    // This test program lives in the build tree, whose content link leads to the real content.
    const std::string here = FindContentDir(ExecutableDir());
    EXPECT_TRUE(fs::is_regular_file(fs::path(here) / "scenes" / "registry.json")) << here;
    EXPECT_TRUE(fs::is_regular_file(fs::path(here) / "fonts" / "DejaVuSans.ttf")) << here;
}

}  // namespace
}  // namespace bh
