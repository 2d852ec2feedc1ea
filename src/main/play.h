#pragma once
// `bridgehead play [SCENE] …`: the game in a window, with the mouse as the first touch, real
// multi-touch where the device has it, sound on the system's device and the user's preferences.
//
//   bridgehead play [SCENE] [--fullscreen] [--width W --height H] [--prefs FILE] [--seed K]
//                   [--seconds S]        (options: main/options.cpp; `bridgehead play --help`)
//
// SCENE is a registered scene name or a scene file (default: the registry's first scene).
// --seconds ends the session after S seconds of real time (for a quick look, or a check under a
// virtual display), --frames after N stepped frames; --frame-times then prints one line of the
// frames' logic and drawing times (as `run --frame-times` does for its steps, and the page's
// bhStats() in a browser). F11 or Alt+Enter switches full screen; closing the window quits.
#include <ostream>
#include <string>
#include <vector>

namespace bh {

// True when a window can be tried ($DISPLAY or $WAYLAND_DISPLAY set).
bool CanOpenWindow();
struct PlayOptions;

// Runs the windowed game. Exit status 0 when closed or quit, 1 when no window or GL context
// could be made, 2 for bad arguments or an unknown scene (checked before a window opens).
int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);
// The same from the words after "play", parsed by the command-line table.
int RunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A real frame time as the simulation gets it: negative and NaN steps count as 0, and a stall
// (a dragged window, a breakpoint) gives at most `maxStep` seconds, so it never jumps by seconds.
double ClampFrameTime(double seconds, double maxStep = 0.1);

}  // namespace bh
