// In a browser there are no programs to start: the system browser's opener (xdg-open ADDRESS,
// what OpenURL asks for) becomes a new tab with the address, which OpenURL has already checked
// to be a plain http(s) one. The tab gets no handle on the game's page. Anything else is refused.
#include <emscripten/emscripten.h>

#include "platform/app/app.h"

namespace bh {

bool App::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.size() != 2 || argv[0] != "xdg-open" || !IsPlainWebAddress(argv[1])) return false;
    // With "noopener" the browser hands back no window, so there is nothing to check.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, argv[1].c_str());
    return true;
}

}  // namespace bh
