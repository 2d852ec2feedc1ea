/*
 * Checks how a model file becomes nodes, meshes, materials and clips, how those are built into a
 * scene and animated, and which errors come back when a file or a controller is wrong. Each test
 * starts from one small glTF text and its binary buffer, written into a temporary content folder
 * that stands in for the real one while the test runs. Some tests load the file directly; others
 * go through the asset cache, which has to be cleared when a file changes under the same path. The
 * error tests edit one piece of the good text at a time, so each failure has a single cause.
 */
#include "platform/render/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

// Records the animation events that reach it.
class ModelClipProbe : public Component {
    BH_COMPONENT(ModelClipProbe, Component)
public:
    // One entry for each call, repeats included, so a test can check how often an event fired as
    // well as which.
    std::vector<std::string> calls;
    void Waved() { calls.push_back("Waved"); }
};
// An animation event holds its method only as text. Registering the type and listing the method
// under the name "Waved" lets that text reach it.
BH_REGISTER(ModelClipProbe)
void ModelClipProbe::Reflect(TypeBuilder<ModelClipProbe>& t) { t.Method("Waved", &ModelClipProbe::Waved); }

// A small model: "Body" (moved, turned a quarter right-handed about y) holding "Arm" (scaled 2),
// whose mesh "Plate" is one quad in two parts (a khaki material; a cut-out one with a picture),
// and an animation "Wave" sliding the arm and turning the body. Buffers in fixture.bin.
const char* kFixture = R"({
  "asset": { "version": "2.0" },
  "scene": 0,
  "scenes": [ { "nodes": [0] } ],
  "nodes": [
    { "name": "Body", "translation": [1, 2, 3], "rotation": [0, 0.70710678, 0, 0.70710678], "children": [1] },
    { "name": "Arm", "mesh": 0, "scale": [2, 2, 2] }
  ],
  "meshes": [ { "name": "Plate", "primitives": [
    { "attributes": { "POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2 }, "indices": 3, "material": 0 },
    { "attributes": { "POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2 }, "indices": 3, "material": 1 } ] } ],
  "materials": [
    { "name": "Khaki", "pbrMetallicRoughness": { "baseColorFactor": [0.5, 0.4, 0.2, 1] } },
    { "name": "Leaves", "pbrMetallicRoughness": { "baseColorTexture": { "index": 0 } }, "alphaMode": "MASK", "alphaCutoff": 0.3 } ],
  "textures": [ { "source": 0 } ],
  "images": [ { "uri": "white.png" } ],
  "buffers": [ { "uri": "fixture.bin", "byteLength": 204 } ],
  "bufferViews": [
    { "buffer": 0, "byteOffset": 0, "byteLength": 48 },
    { "buffer": 0, "byteOffset": 48, "byteLength": 48 },
    { "buffer": 0, "byteOffset": 96, "byteLength": 32 },
    { "buffer": 0, "byteOffset": 128, "byteLength": 12 },
    { "buffer": 0, "byteOffset": 140, "byteLength": 8 },
    { "buffer": 0, "byteOffset": 148, "byteLength": 24 },
    { "buffer": 0, "byteOffset": 172, "byteLength": 32 } ],
  "accessors": [
    { "bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3" },
    { "bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3" },
    { "bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC2" },
    { "bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR" },
    { "bufferView": 4, "componentType": 5126, "count": 2, "type": "SCALAR" },
    { "bufferView": 5, "componentType": 5126, "count": 2, "type": "VEC3" },
    { "bufferView": 6, "componentType": 5126, "count": 2, "type": "VEC4" } ],
  "animations": [ { "name": "Wave",
    "channels": [ { "sampler": 0, "target": { "node": 1, "path": "translation" } },
                  { "sampler": 1, "target": { "node": 0, "path": "rotation" } } ],
    "samplers": [ { "input": 4, "output": 5 }, { "input": 4, "output": 6 } ] } ]
})";

// Builds the 204 bytes that the fixture's buffer views cut up. The offsets here and the byteOffset
// values in the JSON must change together: 32 floats fill bytes 0 to 127, six 16-bit indices 128
// to 139, and 16 animation floats 140 to 203.
std::vector<unsigned char> FixtureBin() {
    std::vector<float> f = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,  // positions
                            0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1,  // normals
                            0, 0, 1, 0, 1, 1, 0, 1};             // texture coordinates
    std::vector<unsigned char> bin(204, 0);
    std::memcpy(bin.data(), f.data(), f.size() * 4);
    // Two triangles over the four corners, sharing the diagonal from corner 0 to corner 2.
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(bin.data() + 128, idx, sizeof idx);
    // Two key times (0 and 0.5 s), then two positions for the arm (x from 0 to 1), then two
    // rotations for the body as x, y, z, w: no turn, and a quarter turn about y.
    const float anim[2 + 6 + 8] = {0, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0.70710678f, 0, 0.70710678f};
    std::memcpy(bin.data() + 140, anim, sizeof anim);
    return bin;
}

// Changes the first match only, so a pattern that occurs several times in the fixture edits its
// earliest place. The assertion catches a pattern that no longer fits the fixture, but it leaves
// just this function: the calling test goes on with the text unchanged.
void Replace(std::string& s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

// Gives each test a content folder of its own and puts the former one back afterwards. Files are
// written with plain streams, and the temporary stream closes at the end of its statement, so the
// bytes are on disk before anything loads them.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        // Has to be read before SetContentDir below, or TearDown would restore the temporary
        // folder.
        old_ = ContentDir();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("bh_model_test_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "content" / "models");
        // The fixture names its picture relative to itself, so the picture must lie beside it in
        // models/. Overwriting lets the setup pass when a folder of the same name was left behind.
        fs::copy_file(fs::path(BH_CONTENT_DIR) / "textures" / "white.png", dir_ / "content" / "models" / "white.png",
                      fs::copy_options::overwrite_existing);
        std::vector<unsigned char> bin = FixtureBin();
        std::ofstream(dir_ / "content" / "models" / "fixture.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
        // Lies just above content/, where "../../secret.png" leads from models/. As the file does
        // exist, the tests that name it fail because the path leaves the folder and not because
        // nothing is there.
        std::ofstream(dir_ / "secret.png") << "not for models";
        SetContentDir((dir_ / "content").string());
        // Assets are cached by path, so one loaded from another content folder must not answer for
        // the same path here.
        Assets::Clear();
    }
    void TearDown() override {
        SetContentDir(old_);
        Assets::Clear();
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes models/NAME and loads it.
    std::shared_ptr<Model> Load(const std::string& text, std::string* error, const std::string& name = "fixture.gltf") {
        // Binary mode keeps the bytes as given, which the .glb text needs since it holds raw
        // buffer data.
        std::ofstream(dir_ / "content" / "models" / name, std::ios::binary) << text;
        // Reads the file anew on each call, past the asset cache. The first path is where the file
        // lies on disk; the second is the content path that error messages begin with.
        return LoadModelFile((dir_ / "content" / "models" / name).string(), "models/" + name, error);
    }

    std::string old_;
    fs::path dir_;
    Engine engine_;
};

// Compares the loaded model with the fixture value by value, then loads the same content packed as
// a .glb. Most of the expected numbers differ from the JSON because the loader changes the
// handedness and the direction of the texture rows.
TEST_F(ModelTest, NodesMeshesMaterialsAndTracksLoadAsTheFileSays) {
    std::string error;
    std::shared_ptr<Model> m = Load(kFixture, &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->Name(), "fixture");
    ASSERT_EQ(m->Nodes().size(), 2u);
    const Model::Node& body = m->Nodes()[0];
    const Model::Node& arm = m->Nodes()[1];
    EXPECT_EQ(body.name, "Body");
    EXPECT_EQ(body.parent, -1);
    EXPECT_EQ(arm.parent, 0);
    EXPECT_EQ(arm.path, "Body/Arm");
    // Mirrored into our left-handed frame: x flips, and a right-handed quarter turn about y
    // is a quarter turn the other way here.
    EXPECT_EQ(body.position, (Vector3{-1, 2, 3}));
    // The turn is -90 degrees in this frame, and EulerAngles gives it as 270.
    EXPECT_NEAR(body.rotation.EulerAngles().y, 270, 1e-3f);
    EXPECT_EQ(arm.scale, (Vector3{2, 2, 2}));
    ASSERT_EQ(m->Meshes().size(), 1u);
    const Model::MeshGroup& plate = m->Meshes()[0];
    EXPECT_EQ(plate.name, "Plate");
    ASSERT_EQ(plate.parts.size(), 2u);
    const Mesh& mesh = *plate.parts[0].mesh;
    ASSERT_EQ(mesh.Vertices().size(), 4u);
    EXPECT_EQ(mesh.TriangleCount(), 2u);
    // Corner 1 is (1, 0, 0) in the buffer; only x changes sign.
    EXPECT_EQ(mesh.Vertices()[1].position, (Vector3{-1, 0, 0}));
    EXPECT_EQ(mesh.Vertices()[1].uv, (Vector2{1, 1})) << "glTF's rows run down; ours up";
    EXPECT_EQ(plate.parts[0].material->Name(), "Khaki");
    EXPECT_EQ(plate.parts[0].material->GetColor(), (Color{0.5f, 0.4f, 0.2f, 1}));
    const Material& leaves = *plate.parts[1].material.Get();
    EXPECT_TRUE(leaves.Cutout());
    EXPECT_FLOAT_EQ(leaves.GetFloat(Material::kCutoff), 0.3f);
    ASSERT_TRUE(leaves.MainTexture());
    EXPECT_EQ(leaves.MainTexture()->Width(), 4);
    ASSERT_EQ(m->Clips().size(), 1u);
    std::shared_ptr<const AnimationClip> wave = m->FindClip("Wave");
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->length, 0.5f);
    ASSERT_EQ(wave->tracks.size(), 2u);
    // The file's first channel moves the arm and its second turns the body, yet the body's track
    // comes first here: tracks do not follow the order of the channels.
    EXPECT_EQ(wave->tracks[0].path, "Body");
    EXPECT_EQ(wave->tracks[1].path, "Body/Arm");
    ASSERT_EQ(wave->tracks[1].position.size(), 2u);
    EXPECT_EQ(wave->tracks[1].position[1].value, (Vector3{-1, 0, 0}));
    // The first key is 0 degrees, so the second is kept as -90 and not as 270. Blending between
    // them then turns a quarter and not three quarters the other way.
    EXPECT_NEAR(wave->tracks[0].rotation[1].value.y, -90, 1e-3f) << "keys unwrapped towards the one before";

    // The same model as a .glb: its buffer in the file's binary chunk.
    std::string json = kFixture;
    // A buffer without a uri is the one carried in the .glb itself. The picture keeps its uri, so
    // this file too must be written to models/.
    Replace(json, R"({ "uri": "fixture.bin", "byteLength": 204 })", R"({ "byteLength": 204 })");
    while (json.size() % 4) json += ' ';
    std::vector<unsigned char> bin = FixtureBin();
    std::string glb = "glTF";
    auto u32 = [&](uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    // The whole length: a 12-byte header, then two chunks, each with 8 bytes of length and type
    // before its data. The JSON was padded with spaces to a multiple of four, as the format asks;
    // the 204 buffer bytes already are one.
    u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(static_cast<uint32_t>(json.size()));
    u32(0x4E4F534A);
    glb += json;
    u32(static_cast<uint32_t>(bin.size()));
    u32(0x004E4942);
    glb.append(reinterpret_cast<const char*>(bin.data()), bin.size());
    std::shared_ptr<Model> binary = Load(glb, &error, "fixture.glb");
    ASSERT_TRUE(binary) << error;
    EXPECT_EQ(binary->Meshes()[0].parts[0].mesh->Vertices()[2].position, (Vector3{-1, 1, 0}));
    // Neither load may log anything.
    EXPECT_TRUE(Log::Lines().empty());
}

// Follows a model from the cache into a scene: its nodes become child objects, its clip drives
// them through an animator, and a spawned copy must not build them a second time.
TEST_F(ModelTest, PlacedInASceneItBuildsItsNodesAndItsClipMovesThem) {
    ASSERT_TRUE(Assets::Get<Model>("models/fixture.gltf").Get() == nullptr);  // not written yet
    std::string error;
    ASSERT_TRUE(Load(kFixture, &error)) << error;
    // The Get at the top asked for this path before the file existed. Clearing the cache makes the
    // next Get start from the file now on disk.
    Assets::Clear();
    GameObject* holder = engine_.CreateObject("Soldier");
    // Kept inactive until the model and the controller are both assigned, so the components become
    // active with their data in place. The children are expected straight after SetActive(true),
    // before any step.
    holder->SetActive(false);
    auto* instance = holder->AddComponent<ModelInstance>();
    instance->model = Assets::Get<Model>("models/fixture.gltf", &error);
    ASSERT_TRUE(instance->model) << error;
    auto controller = std::make_shared<AnimatorController>();
    AnimatorState state;
    state.name = "Wave";
    state.clip = instance->model->FindClip("Wave");
    controller->states.push_back(state);
    // The states are filled in by hand here, so Index() is called once the list is complete.
    controller->Index();
    holder->AddComponent<Animator>()->controller = AssetRef<AnimatorController>(controller);
    holder->SetActive(true);

    ASSERT_EQ(holder->transform()->Children().size(), 1u);
    Transform* body = holder->transform()->Children()[0];
    EXPECT_EQ(body->gameObject()->Name(), "Body");
    EXPECT_EQ(body->LocalPosition(), (Vector3{-1, 2, 3}));
    ASSERT_EQ(body->Children().size(), 1u);
    GameObject* arm = body->Children()[0]->gameObject();
    auto* r = arm->GetComponent<MeshRenderer>();
    ASSERT_TRUE(r);
    // The first part of a mesh is drawn by the node's own object; each further part needs an
    // object of its own, here the child "Arm part 2".
    EXPECT_EQ(r->CustomMesh(), instance->model->Meshes()[0].parts[0].mesh.get());
    EXPECT_EQ(r->SharedMaterial()->Name(), "Khaki");
    ASSERT_EQ(arm->transform()->Children().size(), 1u);
    GameObject* second = arm->transform()->Children()[0]->gameObject();
    EXPECT_EQ(second->Name(), "Arm part 2");
    EXPECT_EQ(second->GetComponent<MeshRenderer>()->SharedMaterial()->Name(), "Leaves");
    // The renderer's box is the quad's, scaled by the arm.
    EXPECT_NEAR(r->WorldBounds().size.y, 2, 1e-4f);

    // 30 steps of 1/60 s end on the clip's last keys, at 0.5 s: the arm at x = -1 and the body at
    // -90 degrees, read back as 270.
    for (int i = 0; i < 30; ++i) engine_.Step(1.0 / 60);  // half a second: the clip's end
    EXPECT_NEAR(arm->transform()->LocalPosition().x, -1, 1e-3f);
    EXPECT_NEAR(body->LocalEulerAngles().y, 270, 0.5f);

    // A copy of the placed model gets its meshes back rather than a second set of nodes.
    GameObject* copy = engine_.Spawn(TemplateRef{nullptr, holder}, {5, 0, 0}, Quaternion::Identity());
    ASSERT_TRUE(copy);
    // A second set of nodes would show up here as a second child, and below as a second "Arm part
    // 2" under the arm.
    ASSERT_EQ(copy->transform()->Children().size(), 1u);
    GameObject* copiedArm = copy->transform()->Children()[0]->Children()[0]->gameObject();
    EXPECT_EQ(copiedArm->GetComponent<MeshRenderer>()->CustomMesh(), r->CustomMesh());
    EXPECT_EQ(copiedArm->transform()->Children().size(), 1u);
}

// A controller names the model's clip as a state's clip, and takes it with events of its own;
// an animator on the placed model plays both.
TEST_F(ModelTest, AControllerNamesTheModelsClipsAndAddsEventsToThem) {
    std::string error;
    ASSERT_TRUE(Load(kFixture, &error)) << error;
    fs::create_directories(dir_ / "content" / "controllers");
    std::ofstream(dir_ / "content" / "controllers" / "wave.json") << R"({
      "parameters": [ { "name": "Go", "kind": "trigger" } ],
      "clips": { "wave": { "from": "models/fixture.gltf#Wave", "loop": true,
                           "events": [ { "time": 0.25, "call": "Waved" } ] } },
      "states": [ { "name": "Still", "id": 0, "clip": "models/fixture.gltf#Wave" },
                  { "name": "Waving", "id": 1, "clip": "wave" } ],
      "entry": "Still",
      "transitions": [ { "from": "Still", "to": "Waving", "conditions": [ { "parameter": "Go" } ] } ] })";
    AssetRef<AnimatorController> controller = Assets::Get<AnimatorController>("controllers/wave.json", &error);
    ASSERT_TRUE(controller) << error;
    AssetRef<Model> model = Assets::Get<Model>("models/fixture.gltf");
    ASSERT_TRUE(model);
    // Compares pointers: a bare "file#clip" reference shares the clip, while "from" yields a
    // separate one that can loop and hold events.
    EXPECT_EQ(controller->states[0].clip, model->FindClip("Wave"));  // the model's own clip
    EXPECT_FALSE(controller->states[0].Loops());
    const AnimationClip& wave = *controller->states[1].clip;
    EXPECT_TRUE(wave.loop);
    EXPECT_FLOAT_EQ(wave.length, 0.5f);
    EXPECT_EQ(wave.tracks.size(), 2u);
    ASSERT_EQ(wave.events.size(), 1u);
    EXPECT_TRUE(model->FindClip("Wave")->events.empty()) << "the model's clip is left as it was";

    GameObject* holder = engine_.CreateObject("Waver");
    holder->SetActive(false);
    holder->AddComponent<ModelInstance>()->model = model;
    auto* probe = holder->AddComponent<ModelClipProbe>();
    auto* animator = holder->AddComponent<Animator>();
    animator->controller = controller;
    holder->SetActive(true);
    GameObject* arm = holder->transform()->Children()[0]->Children()[0]->gameObject();
    // Still is the entry state and plays the model's clip, which has no events, so calls are
    // recorded only once the trigger has led to Waving.
    animator->SetTrigger("Go");
    // The event lies at 0.25 s of a 0.5 s clip, so it fires about 0.25 and 0.75 s in and would
    // next fire at 1.25 s. Stopping at 1.1 s also leaves the arm part of the way through its
    // slide, strictly between 0 and -1, as the checks below need.
    for (int i = 0; i < 66; ++i) engine_.Step(1.0 / 60);  // 1.1 s: round the looping clip twice
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Waved", "Waved"}));
    EXPECT_LT(arm->transform()->LocalPosition().x, 0);  // the model's track moves the arm
    EXPECT_GT(arm->transform()->LocalPosition().x, -1);
}

TEST_F(ModelTest, AMissingModelOrClipInAControllerIsAnErrorNamingTheControllerAndThePlace) {
    std::string error;
    ASSERT_TRUE(Load(kFixture, &error)) << error;
    // A file that exists but is no model, so its row tests the kind of file and not a failed open.
    std::ofstream(dir_ / "content" / "models" / "notes.txt") << "no clips here";
    struct Row {
        const char* what;
        // Raw JSON pasted into the controller text: either a quoted string with its own quotes, or
        // an object with "from".
        const char* clip;  // a state's clip
        const char* pointer;
        const char* says;
    } rows[] = {
        {"no such model", R"("models/none.glb#Wave")", "/states/0/clip", "cannot load the model: models/none.glb"},
        {"no such clip", R"("models/fixture.gltf#Run")", "/states/0/clip",
         "models/fixture.gltf has no animation named \"Run\""},
        {"no clip named", R"("models/fixture.gltf#")", "/states/0/clip", "needs a file and a clip"},
        {"a file that holds no clips", R"("models/notes.txt#Wave")", "/states/0/clip", "holds clips"},
        {"a taken clip from a missing model", R"({ "from": "models/gone.gltf#Wave" })", "/states/0/clip/from",
         "cannot load the model"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string text = std::string(R"({ "states": [ { "name": "S", "id": 0, "clip": )") + r.clip + " } ] }";
        // An object is a taken clip, which belongs under "clips"; the state then names it as "c".
        // The error is therefore expected at /clips/c/from, where the model is named, and not at
        // the state.
        bool taken = r.clip[0] == '{';
        if (taken) text = std::string(R"({ "clips": { "c": )") + r.clip + R"( }, "states": [ { "name": "S", "id": 0, "clip": "c" } ] })";
        AnimatorController controller;
        DataError e;
        // The text is parsed directly and no such controller file is written; the name only has to
        // come back in the error.
        EXPECT_FALSE(ParseAnimatorController(text, "controllers/troop.json", &controller, &e));
        EXPECT_EQ(e.file, "controllers/troop.json");
        EXPECT_EQ(e.pointer, taken ? std::string("/clips/c/from") : std::string(r.pointer));
        EXPECT_NE(e.message.find(r.says), std::string::npos) << e.message;
    }
    // An event past the model clip's end is the controller's error too.
    AnimatorController controller;
    // The clip is 0.5 s long and the event stands at 0.75 s. The limit comes from the model's
    // clip, but the pointer leads to the event's time in the controller.
    DataError e;
    EXPECT_FALSE(ParseAnimatorController(
        R"({ "clips": { "c": { "from": "models/fixture.gltf#Wave", "events": [ { "time": 0.75, "call": "Waved" } ] } },
             "states": [ { "name": "S", "id": 0, "clip": "c" } ] })",
        "controllers/troop.json", &controller, &e));
    EXPECT_EQ(e.pointer, "/clips/c/events/0/time");
}

TEST_F(ModelTest, ABrokenOrHostileFileGivesOneErrorNamingItAndNoModel) {
    struct Row {
        const char* what;
        const char* from;
        const char* to;
        const char* says;
    } rows[] = {
        {"bad JSON", R"("asset")", R"("asset)", "models/fixture.gltf: "},
        {"a buffer index out of range", R"({ "buffer": 0, "byteOffset": 0, "byteLength": 48 })",
         R"({ "buffer": 9, "byteOffset": 0, "byteLength": 48 })", "buffer 9 does not exist"},
        {"a buffer outside content/", R"("uri": "fixture.bin")", R"("uri": "../../secret.png")",
         "outside the content folder"},
        {"an absolute buffer path", R"("uri": "fixture.bin")", R"("uri": "/etc/hostname")",
         "outside the content folder"},
        {"a picture outside content/", R"("uri": "white.png")", R"("uri": "../../secret.png")",
         "outside the content folder"},
        {"a huge count", R"("componentType": 5126, "count": 4, "type": "VEC3" },)",
         R"("componentType": 5126, "count": 4000000000, "type": "VEC3" },)", "more than"},
        {"elements past their view", R"("componentType": 5126, "count": 4, "type": "VEC3" },)",
         R"("componentType": 5126, "count": 5, "type": "VEC3" },)", "run past the end"},
        {"a view past its buffer", R"("byteOffset": 172, "byteLength": 32)", R"("byteOffset": 172, "byteLength": 3200)",
         "past the end of buffer 0"},
        {"a node that is its own ancestor", R"({ "name": "Arm", "mesh": 0,)",
         R"({ "name": "Arm", "mesh": 0, "children": [0],)", "its own ancestor"},
        {"a node with two parents", R"("children": [1] },)",
         R"("children": [1] }, { "name": "Other", "children": [1] },)", "more than one parent"},
        {"a mesh index out of range", R"("mesh": 0,)", R"("mesh": 5,)", "names mesh 5"},
        {"an index past the vertices", R"("bufferView": 3, "componentType": 5123, "count": 6)",
         R"("bufferView": 2, "componentType": 5123, "count": 6)", "an index names vertex"},
        {"an animation of a missing node", R"("target": { "node": 1,)", R"("target": { "node": 40,)", "names node 40"},
    };
    for (const Row& row : rows) {
        Log::Clear();
        std::string text = kFixture;
        // The first match counts: the "VEC3" rows, for instance, change the accessor of the
        // positions and leave the normals alone.
        Replace(text, row.from, row.to);
        std::string error;
        std::shared_ptr<Model> m = Load(text, &error);
        EXPECT_FALSE(m) << row.what;
        EXPECT_EQ(error.rfind("models/fixture.gltf: ", 0), 0u) << row.what << ": " << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << row.what << ": one line";
        // The error travels in the string alone; a log line as well would report the same problem
        // twice.
        EXPECT_TRUE(Log::Lines().empty()) << row.what;
    }
    // Through the asset cache, as scene data and lint load it: the same one error.
    std::string text = kFixture;
    Replace(text, R"("uri": "fixture.bin")", R"("uri": "../../secret.png")");
    std::string error;
    // Called for the file it writes; the result was checked in the rows above. The cache is then
    // cleared so that Get has to load this text itself.
    Load(text, &error);
    Assets::Clear();
    EXPECT_FALSE(Assets::Get<Model>("models/fixture.gltf", &error));
    EXPECT_NE(error.find("outside the content folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace bh
