#pragma once
// Finds templates that can spawn themselves through a repeating spawner: each copy would spawn
// more copies without end. Used by lint; the engine stops such a runaway at run time as well.
#include <string>
#include <vector>

#include "platform/scene/scene_file.h"

namespace bh {

// Warnings for a parsed scene or template file `desc` (its content-relative path in
// desc.file): one for each field of a repeating spawner whose template can come back to this
// file, at the field's pointer. Templates the file names are loaded through the asset cache.
std::vector<DataError> FindSelfSpawns(const SceneDesc& desc);

}  // namespace bh
