// The bridgehead executable: play, run (headless), lint, prefs. The command line is one table
// (main/options.cpp); `bridgehead --help` shows it.
#include <iostream>
#include <string>
#include <vector>

#include "main/guard.h"
#include "main/options.h"

int main(int argc, char** argv) {
    return bh::RunGuarded(
        [&] {
            std::vector<std::string> args(argv + 1, argv + argc);
            return bh::RunCommandLine(args, std::cout, std::cerr);
        },
        std::cerr);
}
