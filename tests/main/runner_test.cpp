/*
 * Runs the headless runner and the content lint in-process on small scene, template and controller
 * files that the tests write into a temporary folder. Runs are judged by exit status, by error
 * text and by the snapshot they write; lint tests compare the messages with the place in the JSON
 * file that caused them. The content folder and the scene registry belong to the whole process, so
 * tests that redirect them put the old folder back and load the registry again. Bad input gives
 * status 2, while a failed run or a lint problem gives 1.
 */
#include "main/runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/guard.h"
#include "platform/app/standard_services.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace {
namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

Result RunRunner(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = RunHeadless(args, out, err);
    return {status, out.str(), err.str()};
}

// The file is opened as binary so that comparisons are exact to the byte. A file that cannot be
// opened gives an empty text and no error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, which works because TearDown removes the folder after each of them.
        dir = fs::temp_directory_path() / ("bh-runner-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Lints the content folder `content` (by default this test's folder) and puts the
    // game's own content back afterwards.
    int LintIn(std::ostream& out, std::ostream& err, const fs::path& content = {}) {
        // The registry is loaded from the content folder, so each change of folder is followed by
        // a Load to keep the two in step. The status is held back until the old folder is in place
        // again.
        const std::string before = ContentDir();
        SetContentDir((content.empty() ? dir : content).string());
        SceneRegistry::Load();
        const int status = RunLint(out, err);
        SetContentDir(before);
        SceneRegistry::Load();
        return status;
    }
    fs::path dir;
};

TEST_F(Runner, SameArgumentsGiveTheSameSnapshotByteForByte) {
    auto a = (dir / "a.json").string(), b = (dir / "b.json").string();
    ASSERT_EQ(RunRunner({"sandbox", "--seconds", "3", "--seed", "7", "--quiet", "--snapshot", a}).status, 0);
    ASSERT_EQ(RunRunner({"sandbox", "--seconds", "3", "--seed", "7", "--quiet", "--snapshot", b}).status, 0);
    std::string first = ReadFile(a);
    // Two missing snapshots would both read as empty and compare equal, so the first must be shown
    // to have content.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, ReadFile(b));
    EXPECT_NE(first.find("\"scene\": \"Sandbox\""), std::string::npos);
    EXPECT_NE(first.find("Fountain spawned Crate #1"), std::string::npos);
    // Another seed scatters the crates elsewhere.
    ASSERT_EQ(RunRunner({"sandbox", "--seconds", "3", "--seed", "8", "--quiet", "--snapshot", b}).status, 0);
    // The third run has overwritten b, while first still holds the snapshot made with seed 7.
    EXPECT_NE(first, ReadFile(b));
}

TEST_F(Runner, TheAdServiceCanBeToldToFailAndEveryRequestIsInTheSnapshot) {
    auto snap = (dir / "ads.json").string();
    // The failure is asked for on the command line only; the run itself must still end with status
    // 0, because a missing ad is no error of the runner.
    ASSERT_EQ(
        RunRunner({"Proving Ground", "--seconds", "2", "--quiet", "--ads", "fail-load", "--snapshot", snap}).status, 0);
    std::string s = ReadFile(snap);
    EXPECT_NE(s.find("Error loading Ad Unit: Interstitial_Android - NoFill - "), std::string::npos);
    EXPECT_NE(s.find("\"kind\": \"load\""), std::string::npos);
    // The next run without the option has a service that works.
    ASSERT_EQ(RunRunner({"Proving Ground", "--seconds", "2", "--quiet", "--snapshot", snap}).status, 0);
    EXPECT_EQ(ReadFile(snap).find("Error loading Ad Unit"), std::string::npos);
    // An unknown failure mode is bad input, not a mode without effect.
    EXPECT_EQ(RunRunner({"Proving Ground", "--ads", "fail-everything"}).status, 2);
}

TEST_F(Runner, BadInputExitsWithStatusTwoAndOneLine) {
    // --frames and --seconds both set the length of the run, so giving the two together is refused
    // although each works alone. A --dt of 0 is refused too, since time would never advance.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-scene"},
        {"sandbox", "--frames", "-1"},
        {"sandbox", "--frames", "10", "--seconds", "1"},
        {"sandbox", "--dt", "0"},
        {"sandbox", "--width"},
        {"sandbox", "--bogus"},
        {"sandbox", "--input", "/nonexistent/taps.json"},
        {"../../etc/passwd"},
    };
    for (const auto& args : cases) {
        Result r = RunRunner(args);
        std::string shown;
        for (auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        // The scene and the options differ from row to row, but each must give exactly one line,
        // never a usage text of several.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    }
}

TEST_F(Runner, BrokenSceneFileIsReportedWithItsPlace) {
    fs::path scene = dir / "broken.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the runner opens it. The other tests write their files in the same way.
    std::ofstream(scene)
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "Spinner", "degreesPerSecond": "fast" } ] } ] })";
    // One line naming the place, with or without --quiet.
    for (bool quiet : {false, true}) {
        std::vector<std::string> args{scene.string(), "--frames", "1"};
        if (quiet) args.push_back("--quiet");
        Result r = RunRunner(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The place is a path through the JSON with indexes from 0: first object, first component,
        // then the field at fault.
        EXPECT_NE(r.err.find("/objects/0/components/0/degreesPerSecond: expected a number"), std::string::npos)
            << r.err;
    }
}

TEST_F(Runner, InputScriptErrorsNameThePlace) {
    fs::path taps = dir / "taps.json";
    std::ofstream(taps)
        << R"({ "touches": [ { "t": 0, "id": 1, "phase": "began", "x": 1, "y": 2 }, { "t": 1, "id": 1, "phase": "lifted" } ] })";
    Result r = RunRunner({"sandbox", "--frames", "1", "--input", taps.string()});
    EXPECT_EQ(r.status, 2);
    // The index is 1 because the first touch is valid. The second also lacks x and y, but the
    // place wanted here is its unknown phase.
    EXPECT_NE(r.err.find("/touches/1/phase"), std::string::npos) << r.err;
}

TEST_F(Runner, QuietRunsStillSayWhyTheyFailed) {
    fs::path scene = dir / "broken.json";
    std::ofstream(scene)
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "Spinner", "degreesPerSecond": "fast" } ] } ] })";
    Result r = RunRunner({scene.string(), "--frames", "1", "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("/objects/0/components/0/degreesPerSecond: expected a number"), std::string::npos) << r.err;

    // The arguments are well formed, and only writing into a missing folder fails, so this counts
    // as a failed run and not as bad input.
    r = RunRunner({"sandbox", "--frames", "1", "--quiet", "--snapshot", (dir / "no-such-folder" / "s.json").string()});
    EXPECT_EQ(r.status, 1);  // a failed run
    EXPECT_NE(r.err.find("cannot write the snapshot"), std::string::npos) << r.err;
}

TEST_F(Runner, ControlCharactersOfADataFileAreEscapedInErrorLines) {
    fs::path scene = dir / "evil.json";
    // The key holds ESC, BEL and the C1 control CSI once the JSON escapes are read.
    std::ofstream(scene) << R"({ "objects": [ { "id": 1, "\u001b[2J\u0007\u009bx": 2 } ] })";
    Result r = RunRunner({scene.string(), "--frames", "1", "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    // The C1 control U+009B is the two bytes C2 9B in UTF-8, so a filter that looks only at bytes
    // below 0x20 would let it through to the terminal.
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
    // The raw string holds real backslashes: each control byte must appear as \x and two digits,
    // with the printable characters around it unchanged.
    EXPECT_NE(r.err.find(R"(\x1b[2J\x07\xc2\x9bx)"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Names with a part longer than the file system allows (255 bytes) are missing files, wherever
// they come from: the command line, the content folder, the registry, a skin.
TEST_F(Runner, NamesLongerThanTheFileSystemAllowsAreMissingFiles) {
    // At 256 characters this is one over the limit. The file system then answers with an error
    // other than "not found", for which std::filesystem::exists throws unless it is given an error
    // code.
    const std::string longName(256, 'a');
    Result r = RunRunner({longName, "--frames", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown scene"), std::string::npos) << r.err;
    r = RunRunner({longName + ".json", "--frames", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown scene"), std::string::npos) << r.err;

    const std::string oldContent = ContentDir();
    // The destructor also runs when an ASSERT leaves the test early, so later tests do not inherit
    // the redirected content folder. It restores the folder before loading the registry, which is
    // read from there.
    struct Restore {
        std::string dir;
        ~Restore() {
            SetContentDir(dir);
            SceneRegistry::Load();
        }
    } restore{oldContent};

    // A content folder whose name is too long: lint says so; the GUI falls back to its own skin.
    SetContentDir((dir / longName).string());
    std::ostringstream out, err;
    EXPECT_EQ(RunLint(out, err), 2);
    EXPECT_NE(err.str().find("no content folder"), std::string::npos) << err.str();
    {
        // The block destroys the engine before the content folder changes again. Getting as far as
        // the check already shows that adding the services did not throw over the long folder
        // name.
        Engine engine;
        AddStandardServices(engine);
        GuiSystem* gui = engine.Find<GuiSystem>();
        ASSERT_NE(gui, nullptr);
    }

    // A registered scene file whose name is too long.
    fs::create_directories(dir / "content" / "scenes");
    // The raw string is closed and opened again around longName; with its extension the file name
    // comes to 261 bytes.
    std::ofstream(dir / "content" / "scenes" / "registry.json")
        << R"({ "first": "Long", "scenes": { "Long": "scenes/)" << longName << R"(.json" } })";
    SetContentDir((dir / "content").string());
    SceneRegistry::Load();
    std::ostringstream out2, err2;
    // The folder exists this time and only an entry in it is wrong, so the status is 1, where the
    // missing folder gave 2.
    EXPECT_EQ(RunLint(out2, err2), 1);
    EXPECT_NE(err2.str().find("/scenes/Long: no such scene file"), std::string::npos) << err2.str();
    r = RunRunner({"Long", "--frames", "1", "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Guard, AnExceptionThatEscapesIsOneLineAndStatusOne) {
    std::ostringstream errStream;
    // The message carries an escape character to show that exception texts are cleaned like other
    // error lines.
    EXPECT_EQ(RunGuarded([]() -> int { throw fs::filesystem_error("File name too long\x1b[31m", std::error_code()); },
                         errStream),
              1);
    const std::string err = errStream.str();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("bridgehead: internal error: "), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    std::ostringstream quiet;
    // Without an exception the function's own status passes through unchanged, and nothing is
    // printed.
    EXPECT_EQ(RunGuarded([] { return 3; }, quiet), 3);
    EXPECT_EQ(quiet.str(), "");
}

// Lint warns (without failing) where a repeating spawner's template can spawn its own file: a
// scene naming itself, two templates naming each other through a spawner's list, a repeater
// copying its own object. A repeater spawning a plain template is fine.
TEST_F(Runner, LintWarnsOfTemplatesThatSpawnThemselves) {
    fs::path content = dir / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "templates");
    // The registry lists no scene, so the warnings can only come from files that the lint finds in
    // the folders by itself.
    std::ofstream(content / "scenes" / "registry.json") << R"({ "scenes": {} })";
    std::ofstream(content / "scenes" / "echo.json")
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "Repeater", "templ": "scenes/echo.json" } ] } ] })";
    std::ofstream(content / "templates" / "a.json")
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "Spawner", "troopsToSpawn": ["templates/leaf.json", "templates/b.json"] } ] } ] })";
    std::ofstream(content / "templates" / "b.json")
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "RandomSpawner", "enemies": ["templates/a.json"] } ] } ] })";
    // Object 2, which holds the repeater, is a child of object 1. Copying object 1 therefore
    // copies the repeater too, and each copy would go on copying.
    std::ofstream(content / "templates" / "clone.json")
        << R"({ "objects": [ { "id": 1 }, { "id": 2, "parent": 1, "components": [ { "type": "Repeater", "templ": {"ref": 1} } ] } ] })";
    std::ofstream(content / "templates" / "once.json")
        << R"({ "objects": [ { "id": 1, "components": [ { "type": "Repeater", "templ": "templates/leaf.json" } ] } ] })";
    std::ofstream(content / "templates" / "leaf.json") << R"({ "objects": [ { "id": 1 } ] })";

    std::ostringstream out, err;
    const int status = LintIn(out, err, content);

    EXPECT_EQ(status, 0) << err.str();
    // The loop between a.json and b.json counts twice, once at each spawner; echo.json and
    // clone.json add one each, which makes 4. once.json spawns only the plain leaf and adds none.
    EXPECT_NE(out.str().find("0 problems, 4 warnings"), std::string::npos) << out.str();
    // The place in a.json ends in /1 because the harmless leaf comes first in the list, at index
    // 0.
    for (const char* where :
         {"scenes/echo.json: /objects/0/components/0/templ: warning: Repeater spawns scenes/echo.json",
          "templates/a.json: /objects/0/components/0/troopsToSpawn/1: warning: Spawner spawns templates/b.json",
          "templates/b.json: /objects/0/components/0/enemies/0: warning: RandomSpawner spawns templates/a.json",
          "templates/clone.json: /objects/1/components/0/templ: warning: Repeater spawns a copy of object 1"})
        EXPECT_NE(err.str().find(where), std::string::npos) << where << "\n" << err.str();
}

// This runs on the content folder the process currently has, so it depends on the other tests
// having put the game's own back.
TEST(Lint, SampleContentIsSound) {
    std::ostringstream out, err;
    EXPECT_EQ(RunLint(out, err), 0) << err.str();
}

TEST_F(Runner, LintReportsARegisteredSceneWithNoCamera) {
    fs::create_directories(dir / "scenes");
    // Lit has a camera and Dark has none. Comparing the whole error text below shows that Dark is
    // reported and Lit is not.
    std::ofstream(dir / "scenes/registry.json")
        << R"({"first": "Lit", "scenes": {"Lit": "scenes/lit.json", "Dark": "scenes/dark.json"}})";
    std::ofstream(dir / "scenes/lit.json")
        << R"({"name": "Lit", "objects": [{"id": 1, "components": [{"type": "Camera"}]}]})";
    std::ofstream(dir / "scenes/dark.json") << R"({"name": "Dark", "objects": [{"id": 1, "name": "Ground"}]})";
    std::ostringstream out, err;
    const int status = LintIn(out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "scenes/registry.json: /scenes/Dark: scenes/dark.json has no Camera, so it shows nothing\n");
}

TEST_F(Runner, LintReportsAGunWithoutFirePoints) {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "scenes/registry.json") << R"({"first": "Lit", "scenes": {"Lit": "scenes/lit.json"}})";
    // The gun in this scene has a fire point, object 3, and must stay out of the report.
    std::ofstream(dir / "scenes/lit.json") << R"({"name": "Lit", "objects": [
        {"id": 1, "components": [{"type": "Camera"}]},
        {"id": 2, "name": "Armed", "components": [{"type": "Gun", "firePoints": [{"ref": 3}]}]},
        {"id": 3, "name": "Muzzle", "parent": 2}]})";
    // The two guns cover both ways to have no fire point: the field left out, and an empty list.
    // The first is reported at components/1 because a Rigidbody stands before it. The template has
    // no Camera and draws no complaint about it, as it is not a registered scene.
    std::ofstream(dir / "templates/bare.json")
        << R"({"objects": [{"id": 1, "name": "Bare", "components": [{"type": "Rigidbody"}, {"type": "Gun"}]},
                           {"id": 2, "name": "Empty", "parent": 1, "components": [{"type": "Gun", "firePoints": []}]}]})";
    std::ostringstream out, err;
    const int status = LintIn(out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(),
              "templates/bare.json: /objects/0/components/1: a Gun needs at least one fire point in \"firePoints\", or "
              "it never fires\n"
              "templates/bare.json: /objects/1/components/0: a Gun needs at least one fire point in \"firePoints\", or "
              "it never fires\n");
}

TEST_F(Runner, LintReportsAControllerNamingAModelsMissingClip) {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "controllers");
    fs::create_directories(dir / "models");
    std::ofstream(dir / "scenes/registry.json") << R"({"first": "Lit", "scenes": {"Lit": "scenes/lit.json"}})";
    std::ofstream(dir / "scenes/lit.json")
        << R"({"name": "Lit", "objects": [{"id": 1, "components": [{"type": "Camera"}]}]})";
    // The controller names the model relative to the content folder, so a real model is copied in.
    // It has to load properly for the missing clip to be the only fault.
    fs::copy_file(fs::path(BH_CONTENT_DIR) / "models/crate.glb", dir / "models/crate.glb");
    // A clip is written as the model file, a # and the name of an animation inside it.
    std::ofstream(dir / "controllers/crate.json")
        << R"({"states": [{"name": "Open", "id": 0, "clip": "models/crate.glb#Open"}]})";
    std::ostringstream out, err;
    const int status = LintIn(out, err);
    // Drops the model loaded from the temporary folder, so that later tests do not meet an asset
    // whose file is gone.
    Assets::Clear();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "controllers/crate.json: /states/0/clip: models/crate.glb has no animation named \"Open\"\n");
}

}  // namespace
}  // namespace bh
