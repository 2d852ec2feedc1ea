// The one command-line table: bounds named in one-line refusals, the statuses of the exit table,
// help and version, and run and play agreeing on their shared options.
#include "main/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/log.h"

namespace bh {
namespace {
namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

// Runs the command inside the test process, so the environment, current folder and log echo set by
// a test apply to it. args leaves out the program name.
Result Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

// nan compares false with both bounds, so a check that only asks whether a number is too low or
// too high would let it pass; its row guards against that.
TEST(CommandLine, RefusalsAreOneLineWithStatusTwoAndNameTheBounds) {
    struct Row {
        std::vector<std::string> args;
        std::string error;  // the whole line
    };
    // --dt excludes 0 but allows 10, and --frames starts at 0 for run but at 1 for play. 1000 s at
    // a step of 0.000001 would be 1000000000 frames, ten times the limit, though each option is in
    // range by itself. That message prints the parsed number, hence 1e-06, where a bounds message
    // repeats the argument as typed. 2147483648 is one above the largest 32-bit int.
    const Row rows[] = {
        {{"run", "range", "--dt", "11"},
         "bridgehead run: --dt needs a number above 0 and at most 10, not 11 (see bridgehead run --help)"},
        {{"run", "range", "--frames", "999999999999"},
         "bridgehead run: --frames needs a whole number from 0 to 100000000, not 999999999999 (see bridgehead run "
         "--help)"},
        // Neither "0 frames and success" nor a run that never ends.
        {{"run", "range", "--seconds", "1e300"},
         "bridgehead run: --seconds needs a number from 0 to 1000000, not 1e300 (see bridgehead run --help)"},
        {{"run", "range", "--seconds", "1e17"},
         "bridgehead run: --seconds needs a number from 0 to 1000000, not 1e17 (see bridgehead run --help)"},
        {{"run", "range", "--seconds", "1000", "--dt", "0.000001"},
         "bridgehead run: --seconds 1000 at --dt 1e-06 is more than 100000000 frames"},
        {{"run", "range", "--seconds", "nan"},
         "bridgehead run: --seconds needs a number from 0 to 1000000, not nan (see bridgehead run --help)"},
        {{"run", "range", "--frames", "3", "--seconds", "1"},
         "bridgehead run: give --frames or --seconds, not both (see bridgehead run --help)"},
        {{"run", "range", "--screenshot-at", "1"},
         "bridgehead run: --screenshot-at needs --screenshot (see bridgehead run --help)"},
        {{"run"}, "bridgehead run: SCENE is required (see bridgehead run --help)"},
        {{"run", "range", "--bogus"}, "bridgehead run: unexpected argument --bogus (see bridgehead run --help)"},
        {{"run", "no-such-scene"}, "bridgehead run: unknown scene \"no-such-scene\""},
        {{"frobnicate"}, "bridgehead: unknown command frobnicate (see bridgehead --help)"},
        {{"play", "--width", "65536"},
         "bridgehead play: --width needs a whole number from 1 to 16384, not 65536 (see bridgehead play --help)"},
        {{"run", "range", "--width", "65536"},
         "bridgehead run: --width needs a whole number from 1 to 16384, not 65536 (see bridgehead run --help)"},
        {{"play", "--seconds", "-1"},
         "bridgehead play: --seconds needs a number from 0 to 1000000, not -1 (see bridgehead play --help)"},
        {{"play", "--dt", "0"},
         "bridgehead play: --dt needs a number above 0 and at most 10, not 0 (see bridgehead play --help)"},
        {{"play", "--frames", "0"},
         "bridgehead play: --frames needs a whole number from 1 to 100000000, not 0 (see bridgehead play --help)"},
        {{"prefs", "set", "K", "--int", "1", "--text", "a"},
         "bridgehead prefs set: give one of --int, --float, --text or --bools (see bridgehead prefs set --help)"},
        {{"prefs", "set", "K", "--int", "2147483648"},
         "bridgehead prefs set: --int needs a whole number from -2147483648 to 2147483647, not 2147483648 (see "
         "bridgehead "
         "prefs set --help)"},
        {{"lint", "extra"}, "bridgehead lint: unexpected argument extra (see bridgehead lint --help)"},
    };
    for (const Row& row : rows) {
        const Result r = Cli(row.args);
        EXPECT_EQ(r.status, 2) << row.error;
        // Compares the whole stream, so a second line or a stray log message would fail the row.
        EXPECT_EQ(r.err, row.error + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLine, EveryCommandHasHelpAndTheProgramItsVersion) {
    for (const char* command : {"run", "play", "prefs", "lint"}) {
        // Help that was asked for is a success and goes to the normal output, unlike the refusals
        // above.
        const Result r = Cli({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find(std::string("Usage: bridgehead ") + command), std::string::npos) << r.out;
    }
    EXPECT_NE(Cli({"play", "--help"}).out.find("--fullscreen"), std::string::npos);
    const Result version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("bridgehead ") + Version() + "\n");
}

// These arguments are valid, so the failure comes from the work itself and gives 1, not the 2 of a
// refused command line. The folder must not exist.
TEST(CommandLine, FailedRunsExitOne) {
    Log::SetEcho(false);
    const Result r = Cli({"run", "range", "--frames", "1", "--quiet", "--snapshot", "/nonexistent/folder/out.json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "bridgehead run: cannot write the snapshot /nonexistent/folder/out.json\n");
    // Echo is shared by the whole process, so it is switched back on for the tests that follow.
    Log::SetEcho(true);
}

TEST(CommandLine, SceneAndScriptChecksComeBeforeAnyWindow) {
    // With a display that cannot answer, an unknown scene or an unreadable input script is still
    // the error (status 2), not the missing window (status 1).
    const char* before = std::getenv("DISPLAY");
    // Copied at once, because setenv may overwrite the text getenv points to. From here on, before
    // only tells whether the variable was set.
    const std::string saved = before ? before : "";
    setenv("DISPLAY", ":97", 1);
    const Result scene = Cli({"play", "nosuch"});
    const Result script = Cli({"play", "range", "--input", "/nonexistent/touches.json"});
    // A variable that was not set is removed again rather than left as an empty string, which
    // programs can tell apart.
    if (before) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    EXPECT_EQ(scene.status, 2);
    EXPECT_EQ(scene.err, "bridgehead play: unknown scene \"nosuch\"\n");
    EXPECT_EQ(script.status, 2);
    EXPECT_EQ(script.err, "bridgehead play: /nonexistent/touches.json: cannot read the input file\n");
}

TEST(CommandLine, ARelativeScenePathIsAlsoLookedUpInTheContentFolder) {
    const fs::path here = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path elsewhere = fs::temp_directory_path() / ("bh-cli-" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    // The new folder is empty, so scenes/range.json cannot be found relative to it and has to come
    // from the content folder.
    fs::current_path(elsewhere);
    const Result found = Cli({"run", "scenes/range.json", "--frames", "1", "--quiet"});
    const Result outside = Cli({"run", "../scenes/range.json", "--frames", "1", "--quiet"});
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is deleted; otherwise later relative paths would have nothing to resolve against.
    fs::current_path(here);
    fs::remove_all(elsewhere);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("ran \"Range\""), std::string::npos) << found.out;
    EXPECT_EQ(outside.status, 2);  // never outside the content folder
}

}  // namespace
}  // namespace bh
