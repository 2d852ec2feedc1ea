#pragma once
// Reading animation clips, on their own (".clip.json" files) or inside a controller file.
#include "platform/animation/animator_controller.h"
#include "platform/data/data_reader.h"

namespace bh {

// Reads a clip object (length, loop, events, tracks) into `out`; false with the problem
// recorded in the value's reader.
bool ReadAnimationClip(const DataValue& v, AnimationClip* out);

// Whether a clip name names a clip of a model file ("models/soldier.glb#Run").
bool IsClipSourceReference(std::string_view name);
// Finds the clip a "FILE#CLIP" text names; false with the problem recorded in the value's reader
// (no such file, a file that holds no clips, no clip of that name).
bool ResolveClipSourceReference(const DataValue& v, std::shared_ptr<const AnimationClip>* out);
// Reads a clip taken from a model file with events of its own: {"from": "FILE#CLIP", "loop",
// "events"}. The tracks and length are the model clip's; "loop" defaults to false.
bool ReadDerivedClip(const DataValue& v, AnimationClip* out);

}  // namespace bh
