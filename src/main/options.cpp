/*
 * Declares the command table, parses the words against it and dispatches to the chosen command.
 * BuildTable ties each option to a field of a CommandChoice, Parse fills those fields, and
 * RunCommandLine then looks at the command flags to pick the function to call. ParseCommandLine is
 * also the entry for RunPlay and RunPrefsCommand when they are given words, so those go through
 * the same checks.
 */
#include "main/options.h"

#include <cfloat>
#include <cstdint>

#include "main/play.h"
#include "main/prefs_cli.h"
#include "main/runner.h"
#include "platform/ads/advertising.h"
#include "platform/cli/command_line.h"
#include "platform/core/log.h"

#ifndef BH_VERSION
// Used when the build passes no version of its own.
#define BH_VERSION "0.0.0"
#endif

namespace bh {

const char* Version() { return BH_VERSION; }

namespace {

// The table holds the addresses of o's fields and writes to them during Parse, so o must outlive
// the table. Fields of options the user leaves out stay nullopt, which lets the commands tell "not
// given" from a given 0.
void AddSessionOptions(CommandLine::Command& c, SessionOptions* o, bool sceneRequired) {
    c.Positional("SCENE", &o->scene, "A registered scene name, a scene file, or the stem of a file in content/scenes/",
                 sceneRequired)
        .Whole("--width", &o->width, 1, kMaxScreenSide, "Screen width in pixels")
        .Whole("--height", &o->height, 1, kMaxScreenSide, "Screen height in pixels")
        .Whole("--seed", &o->seed, 0, INT64_MAX, "Seed of the game's random draws")
        .Number("--seconds", &o->seconds, {0, kMaxSeconds}, "Seconds to run (real time)")
        .Text("--prefs", &o->prefs, "FILE", "Preferences store to use")
        .Text("--ads", &o->ads, "FAULTS",
              "Makes the local ad service fail: unsupported, fail-init, fail-load, fail-show",
              [](const std::string& text) {
                  // A checker returns an empty string to accept the text and the reason to refuse
                  // it. The parsed faults are dropped here; the option keeps the text, and RunPlay
                  // parses it again.
                  AdsFaults f;
                  std::string error;
                  return AdsFaults::Parse(text, &f, &error) ? std::string() : error;
              });
}

void BuildTable(CommandLine& table, CommandChoice* c) {
    CommandLine::Command root = table.Root();

    CommandLine::Command run = root.Sub("run", "Runs a scene headless, frame by frame", &c->run);
    RunOptions& r = c->runOptions;
    AddSessionOptions(run, &r, true);
    // Zero frames is a valid run here, while play asks for at least 1. Both --frames and --seconds
    // set the length of a run, so giving the two together is refused.
    run.Whole("--frames", &r.frames, 0, kMaxFrames, "Frames to run, default 600")
        .Number("--dt", &r.dt, {0, 10, false, true}, "Real length of a frame in seconds, default 1/60")
        .Text("--input", &r.input, "FILE", "Touches over time to feed the scene")
        .Text("--snapshot", &r.snapshot, "OUT.json", "Writes every object, component and log line at the end")
        .Text("--screenshot", &r.screenshot, "OUT.png", "Draws a frame offscreen and writes it as a PNG")
        .Number("--screenshot-at", &r.screenshotAt, {0, kMaxSeconds},
                "When to draw it, in seconds; default: after the last frame")
        .Flag("--quiet", &r.quiet, "Does not echo the log")
        .Flag("--frame-times", &r.frameTimes, "Times every frame's step: median, mean and 90th percentile")
        .Excludes("--frames", "--seconds")
        .Needs("--screenshot-at", "--screenshot");

    CommandLine::Command play = root.Sub("play", "Plays a scene in a window (default: the first scene)", &c->play);
    AddSessionOptions(play, &c->playOptions, false);
    // Unlike run, play accepts --frames together with --seconds, and its loop ends at whichever
    // limit is reached first.
    play.Flag("--fullscreen", &c->playOptions.fullscreen, "Full screen (F11 or Alt+Enter switches)")
        .Text("--input", &c->playOptions.input, "FILE", "Touches over time to play, beside the real ones")
        .Number("--dt", &c->playOptions.dt, {0, 10, false, true},
                "Steps the game by this many seconds each frame, whatever the real time between frames")
        .Whole("--frames", &c->playOptions.frames, 1, kMaxFrames, "Ends after this many frames of the game")
        .Flag("--frame-times", &c->playOptions.frameTimes,
              "At the end, the frames' logic and drawing times: median, mean and 90th percentile");

    PrefsOptions& p = c->prefsOptions;
    CommandLine::Command prefs = root.Sub("prefs", "Reads and writes the preferences store", &c->prefs);
    // --prefs belongs to the parent command, so one declaration serves list, get, set, delete and
    // clear. A bare "prefs" is refused because it needs one of them.
    prefs.Text("--prefs", &p.prefs, "FILE", "Preferences store (default: the user's)").RequireSub();
    prefs.Sub("list", "Every key: KEY<TAB>int|float|text<TAB>VALUE", &p.list);
    // get, set and delete share the key field.
    prefs.Sub("get", "Prints a key's stored value", &p.get)
        .Positional("KEY", &p.key, "The key", true)
        .Flag("--bools", &p.getBools, "Decodes a flag list and prints it as 1,0,1");
    prefs.Sub("set", "Stores a value", &p.set)
        .Positional("KEY", &p.key, "The key", true)
        .Whole("--int", &p.setInt, INT32_MIN, INT32_MAX, "A whole number")
        .Number("--float", &p.setFloat, {-FLT_MAX, FLT_MAX}, "A fractional number")
        .Text("--text", &p.setText, "TEXT", "A text")
        .Text("--bools", &p.setBools, "1,0,1", "A flag list",
              [](const std::string& text) {
                  // "1,0,1" gives an empty string and is accepted; "1,2" gives the reason text.
                  return ValidFlagList(text) ? std::string() : "needs 1s and 0s separated by commas, not " + text;
              })
        .OneOf({"--int", "--float", "--text", "--bools"});
    prefs.Sub("delete", "Deletes a key (an absent key is no error)", &p.remove)
        .Positional("KEY", &p.key, "The key", true);
    prefs.Sub("clear", "Deletes every key", &p.clear);

    root.Sub("lint", "Checks every scene, template and asset file of the content folder", &c->lint);
}

}  // namespace

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandChoice* choice, std::ostream& out,
                                    std::ostream& err) {
    CommandLine table("bridgehead", "A first-person Second World War action game, and the engine it runs on.",
                      Version());
    // The table now points into choice, which therefore has to stay in place until Parse returns.
    BuildTable(table, choice);
    CommandLine::Outcome o = table.Parse(args);
    switch (o.kind) {
        case CommandLine::Outcome::Kind::Go: return std::nullopt;
        case CommandLine::Outcome::Kind::Printed: out << o.text; return 0;
        case CommandLine::Outcome::Kind::Refused:
            // The refusal can quote the user's own words, so control characters are escaped to
            // keep the error on one line.
            err << o.command << ": " << EscapeControls(o.text) << " (see " << o.command << " --help)\n";
            return 2;
    }
    // Reached only if kind holds none of the listed values; it counts as a refusal.
    return 2;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandChoice c;
    // This tests whether a status is present, not its value: after --help the status is 0 and the
    // program still ends here.
    if (std::optional<int> status = ParseCommandLine(args, &c, out, err)) return *status;
    if (c.run) return RunHeadless(c.runOptions, out, err);
    if (c.play) return RunPlay(c.playOptions, out, err);
    if (c.prefs) return RunPrefsCommand(c.prefsOptions, out, err);
    if (c.lint) return RunLint(out, err);
    // No command: the first scene, in a window where there is a display.
    if (CanOpenWindow()) return RunPlay(PlayOptions{}, out, err);
    // The table requires a SCENE for run, but this path bypasses the table, so it sets an empty
    // name itself.
    RunOptions headless;
    headless.scene = "";
    headless.seconds = 5;
    return RunHeadless(headless, out, err);
}

}  // namespace bh
