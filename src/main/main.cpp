// The bridgehead executable: play, run (headless), lint, prefs.
#include <iostream>
#include <string>
#include <vector>

#include "main/guard.h"
#include "main/play.h"
#include "main/prefs_cli.h"
#include "main/runner.h"
#include "platform/core/log.h"

namespace {
const char* kUsage =
    "usage:\n"
    "  bridgehead                         (plays in a window where there is a display)\n"
    "  bridgehead play [SCENE] [--fullscreen] [--width W --height H] [--prefs FILE] [--seed K] [--seconds S]\n"
    "  bridgehead run SCENE [--frames N | --seconds S] [--dt SECONDS] [--seed K] [--width W --height H]\n"
    "                 [--input FILE] [--snapshot OUT.json] [--screenshot OUT.png [--screenshot-at S]]\n"
    "                 [--prefs FILE] [--quiet]\n"
    "  bridgehead prefs [--prefs FILE] list | get KEY [--bools] | set KEY (--int N | --float X | --text S | --bools 1,0,1)\n"
    "                 | delete KEY | clear\n"
    "  bridgehead lint\n";

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        if (bh::CanOpenWindow()) return bh::RunPlay({}, std::cout, std::cerr);
        // No display: play the sample scene headless.
        return bh::RunHeadless({"sandbox", "--seconds", "5"}, std::cout, std::cerr);
    }
    std::string command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "run") return bh::RunHeadless(rest, std::cout, std::cerr);
    if (command == "play") return bh::RunPlay(rest, std::cout, std::cerr);
    if (command == "prefs") return bh::RunPrefsCommand(rest);
    if (command == "lint") return bh::RunLint(rest, std::cout, std::cerr);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    std::cerr << "bridgehead: unknown command " << bh::EscapeControls(command) << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return bh::RunGuarded([&] { return Main(argc, argv); }, std::cerr);
}
