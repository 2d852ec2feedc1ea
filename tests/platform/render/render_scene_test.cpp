// Render and audio components as scene data gives them.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/lod_group.h"
#include "platform/render/quality.h"
#include "platform/render/render_world.h"
#include "platform/scene/scene_file.h"

namespace bh {
namespace {

// Ids run from 1 to 7 in file order and the test indexes the created objects in that order, so
// objects[i] is the object with id i + 1. Inserting an object in the middle shifts the indices
// used below.
const char* kScene = R"({ "objects": [
  { "id": 1, "name": "Camera", "components": [ { "type": "Camera", "fieldOfView": 60 } ] },
  { "id": 2, "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light", "intensity": 0.8 } ] },
  { "id": 3, "name": "Tree", "position": [0, 0, 2],
    "components": [ { "type": "LODGroup", "transitionHeights": [0.6, 0.3, 0.1],
                      "levelRenderers": [[{"ref": 4}], [{"ref": 5}], [{"ref": 6}]] } ] },
  { "id": 4, "name": "Tree0", "parent": 3, "components": [ { "type": "MeshRenderer", "mesh": "Sphere", "material": "materials/ground.json" } ] },
  { "id": 5, "name": "Tree1", "parent": 3, "components": [ { "type": "MeshRenderer", "material": "materials/ground.json" } ] },
  { "id": 6, "name": "Tree2", "parent": 3, "components": [ { "type": "SkinnedMeshRenderer", "mesh": "Quad" } ] },
  { "id": 7, "name": "Music", "components": [ { "type": "AudioSource", "clip": "sounds/music_loop.wav", "loop": true, "playOnAwake": true } ] }
] })";

TEST(RenderSceneTest, SceneDataFillsRenderAndAudioComponents) {
    Log::SetEcho(false);
    Log::Clear();
    std::string error;
    // These levels set nothing but a name, so the lodBias values of the content table have no part
    // in the detail level expected below.
    ASSERT_TRUE(
        Quality::LoadText(R"({ "levels": [ {"name": "A"}, {"name": "B"}, {"name": "C"} ] })", "quality.json", &error));
    SceneDesc desc;
    DataError e;
    ASSERT_TRUE(ParseSceneText(kScene, "scenes/r.json", false, &desc, &e)) << e.Text();
    Engine engine;
    engine.SetScreenSize(800, 600);
    std::vector<GameObject*> objects = Instantiate(engine, desc);
    engine.Step(1.0 / 60);

    // A unit sphere two units away fills 0.866/2 of the screen height: level 1.
    auto* group = objects[2]->GetComponent<LODGroup>();
    // At distance 2 a 60 degree view is 2 * 2 * tan(30°) = 2.309 high, and the sphere's diameter
    // of 1 fills 1 / 2.309 = 0.433 of it. That is below 0.6 but not below 0.3, hence level 1.
    // Changing the camera's field of view or the tree's position changes this result.
    EXPECT_EQ(group->CurrentLevel(), 1);
    // The reference to id 6 is resolved through the base type Renderer, so a SkinnedMeshRenderer
    // fits in a level as well as a MeshRenderer.
    EXPECT_EQ(group->GetLevels()[2].renderers[0].Get(), objects[5]->GetComponent<Renderer>());
    EXPECT_EQ(objects[3]->GetComponent<MeshRenderer>()->mesh, PrimitiveMesh::Sphere);
    EXPECT_EQ(objects[3]->GetComponent<MeshRenderer>()->SharedMaterial()->Name(), "Ground");
    // Three renderers exist, but only the one of the current detail level counts as visible.
    EXPECT_EQ(engine.Get<RenderWorld>().VisibleCount(), 1u);
    EXPECT_EQ(engine.Get<RenderWorld>().MainLight(), objects[1]->GetComponent<Light>());
    EXPECT_EQ(Camera::Main(), objects[0]->GetComponent<Camera>());

    auto* music = objects[6]->GetComponent<AudioSource>();
    EXPECT_TRUE(music->IsPlaying());
    // Must stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(engine.Get<Audio>().Recorder()->Plays().size(), 1u);
    EXPECT_EQ(engine.Get<Audio>().Recorder()->Plays()[0].clip, "music_loop");
    // This test has no fixture to undo the three bare levels, and Quality is shared by the
    // process, so the content table is loaded again for the tests that follow.
    Quality::Load();
}

TEST(RenderSceneTest, BrokenReferencesAreSceneErrors) {
    // Each row is well-formed JSON that fails for what it refers to. The parser therefore has to
    // look beyond the text: at the components of another object, at the material file, at the
    // names of the enum and at the bytes of the clip. The pointers count from zero, so
    // levelRenderers/0/0 is the first renderer of the first level.
    const struct {
        const char* what;
        const char* text;
        const char* pointer;
        const char* message;
    } rows[] = {
        {"level renderer without a renderer",
         R"({ "objects": [ { "id": 1, "components": [ { "type": "LODGroup", "levelRenderers": [[{"ref": 2}]] } ] }, { "id": 2 } ] })",
         "/objects/0/components/0/levelRenderers/0/0", "object 2 has no Renderer"},
        {"missing material",
         R"({ "objects": [ { "id": 1, "components": [ { "type": "MeshRenderer", "material": "materials/none.json" } ] } ] })",
         "/objects/0/components/0/material", "materials/none.json: cannot open file"},
        {"unknown mesh",
         R"({ "objects": [ { "id": 1, "components": [ { "type": "MeshRenderer", "mesh": "Teapot" } ] } ] })",
         "/objects/0/components/0/mesh", "\"Teapot\" is not a value of PrimitiveMesh"},
        {"broken clip",
         R"({ "objects": [ { "id": 1, "components": [ { "type": "AudioSource", "clip": "textures/white.png" } ] } ] })",
         "/objects/0/components/0/clip", "textures/white.png: not a RIFF WAVE file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SceneDesc desc;
        DataError e;
        // No Engine is created here: the references are refused while parsing, before any object
        // could be built.
        ASSERT_FALSE(ParseSceneText(row.text, "scenes/r.json", false, &desc, &e));
        EXPECT_EQ(e.pointer, row.pointer);
        EXPECT_NE(e.message.find(row.message), std::string::npos) << e.message;
    }
}

}  // namespace
}  // namespace bh
