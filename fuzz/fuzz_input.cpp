// Input scripts (the runner's --input file).
#include <vector>

#include "platform/input/input.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::fuzz::Init();
    std::vector<bh::TouchEvent> touches;
    std::string error;
    // ReadScript takes a path, so the bytes go through the scratch file; its result is ignored, as
    // refusing input is fine.
    bh::Input::ReadScript(bh::fuzz::ScratchFile(data, size, ".json"), &touches, &error);
    return 0;
}
