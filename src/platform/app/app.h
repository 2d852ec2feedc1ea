#pragma once
// The application: platform identity, opening a web address in the system browser, quitting.
// Quitting is a flag: the windowed main loop closes the window when it sees it, the headless
// runner ends its run after the frame in which it was set.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

class App {
public:
    // Starts a program with these arguments (argv[0] is the program, looked up on PATH), without a
    // shell and without waiting for it. False when it could not be started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // True only on an iPhone build. This build runs on desktop systems: false.
    static bool IsIPhone() { return false; }

    // Opens a plain http:// or https:// address (see IsPlainWebAddress) in the system browser
    // through `xdg-open ADDRESS`. Anything else is refused with an error line naming it; nothing is
    // started. The address is one argument of the program, never read by a shell. Until
    // UseSystemBrowser() is called (the windowed game calls it) addresses are only recorded, so
    // headless runs and tests never start a browser. False when refused or not started.
    static bool OpenURL(std::string_view address);
    // A plain web address: "http://" or "https://" (scheme in any case), a host of letters, digits,
    // dots and dashes with an optional ":port", then optionally a path, query and fragment of
    // letters, digits and - . _ ~ / ? # & + , = : % @ only (no spaces, quotes, backslashes,
    // brackets, $, ;, ! or control characters; write them as %XX), no user name part
    // ("user@host"), at most 2048 bytes.
    static bool IsPlainWebAddress(std::string_view address);
    // Makes OpenURL start the system browser (xdg-open).
    static void UseSystemBrowser();
    // Replaces the program starter (tests); an empty one goes back to recording only.
    static void SetLauncher(Launcher launcher);
    // Every address OpenURL accepted since the start or the last ClearOpened, in order.
    static std::vector<std::string> OpenedAddresses();
    static void ClearOpened();

    // Asks the application to end. Calling it again changes nothing.
    static void Quit();
    static bool QuitRequested();
    // Forgets a quit request (a fresh run in the same process; tests).
    static void ResetQuit();

    // Starts `argv` with posix_spawnp, no shell; the child is reaped in the background.
    static bool SpawnDetached(const std::vector<std::string>& argv);
};

}  // namespace bh
