#pragma once
// Reading animation clips, on their own (".clip.json" files) or inside a controller file.
#include "platform/animation/animator_controller.h"
#include "platform/data/data_reader.h"

namespace bh {

// Reads a clip object (length, loop, events, tracks) into `out`; false with the problem
// recorded in the value's reader.
bool ReadAnimationClip(const DataValue& v, AnimationClip* out);

}  // namespace bh
