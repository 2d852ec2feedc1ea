#pragma once
// The bridgehead command line: one table for every command (run, play, prefs, lint), so the
// commands share their options' names, bounds and help, and `--help` of each is generated.
//
// Exit statuses of the executable:
//   0  success (also --help and --version)
//   1  a failed run: no window or GL context, a screenshot or snapshot not written, a lint
//      problem, a preference key that is absent or of another kind, a store that cannot be used
//   2  usage and bad input: an unknown option or command, a number out of its bounds, an
//      unknown scene, an unreadable scene or input file
// Every error is one line on standard error.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bh {

// The bounds every command agrees on.
inline constexpr long long kMaxFrames = 100000000;
inline constexpr double kMaxSeconds = 1000000;  // about 11.6 days
inline constexpr long long kMaxScreenSide = 16384;

// Options run and play share, with the same bounds.
struct SessionOptions {
    std::optional<std::string> scene;
    std::optional<long long> width, height;
    std::optional<long long> seed;
    std::optional<double> seconds;
    std::optional<std::string> prefs;
    std::optional<std::string> ads;  // the local advertising service's faults ("fail-load,...")
};

struct RunOptions : SessionOptions {
    std::optional<long long> frames;
    std::optional<double> dt;
    std::optional<std::string> input, snapshot, screenshot;
    std::optional<double> screenshotAt;
    bool quiet = false;
    bool frameTimes = false;  // a line with the median, mean and 90th percentile of the steps' times
};

struct PlayOptions : SessionOptions {
    bool fullscreen = false;
    std::optional<std::string> input;  // an input script played over the real touches
    std::optional<double> dt;          // a fixed step per frame instead of the real time between frames
    std::optional<long long> frames;   // ends after this many stepped frames
    bool frameTimes = false;           // at the end, the frames' logic and drawing times in one line
};

struct PrefsOptions {
    std::optional<std::string> prefs;
    bool list = false, get = false, set = false, remove = false, clear = false;
    std::optional<std::string> key;
    bool getBools = false;                // get --bools
    std::optional<long long> setInt;      // set --int
    std::optional<double> setFloat;       // set --float
    std::optional<std::string> setText;   // set --text
    std::optional<std::string> setBools;  // set --bools 1,0,1
};

struct CommandChoice {
    bool run = false, play = false, prefs = false, lint = false;
    RunOptions runOptions;
    PlayOptions playOptions;
    PrefsOptions prefsOptions;
};

// The version of the game (the build's project version).
const char* Version();

// Parses the words after the program's name. Returns the exit status when nothing is left to do
// (help or the version printed to `out`, or one line of refusal on `err`), else nullopt with
// `choice` filled.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandChoice* choice, std::ostream& out,
                                    std::ostream& err);

// The whole executable: parses and runs the chosen command. No command plays the first scene in a
// window where there is a display, else runs it headless for 5 seconds.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bh
