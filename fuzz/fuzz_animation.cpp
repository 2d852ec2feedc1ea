// Animator controllers and clips. The first byte chooses a controller (even) or a clip (odd).
#include "platform/animation/animator_controller.h"
#include "platform/core/log.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::fuzz::Init();
    if (size < 1) return 0;
    const std::string text = bh::fuzz::Text(data + 1, size - 1);
    bh::DataError error;
    if (data[0] & 1) {
        bh::AnimationClip clip;
        bh::ParseAnimationClip(text, "controllers/fuzz.clip.json", &clip, &error);
    } else {
        bh::AnimatorController controller;
        bh::ParseAnimatorController(text, "controllers/fuzz.json", &controller, &error);
    }
    bh::Log::Clear();
    return 0;
}
