// Scene and template files: the reader and its checks, then building what passed and one frame.
// The first byte chooses a scene (even) or a template (odd); the rest is the file.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::fuzz::Init();
    if (size < 1) return 0;
    const bool isTemplate = data[0] & 1;
    bh::SceneDesc desc;
    bh::DataError error;
    if (!bh::ParseSceneText(bh::fuzz::Text(data + 1, size - 1), isTemplate ? "templates/fuzz.json" : "scenes/fuzz.json",
                            isTemplate, &desc, &error))
        return 0;
    {
        bh::Engine engine(1);
        bh::Instantiate(engine, desc);
        engine.Step(1.0 / 60);
    }
    bh::Log::Clear();
    return 0;
}
