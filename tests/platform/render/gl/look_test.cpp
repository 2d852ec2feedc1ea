// The look drawn offscreen: a scene with a Sky (dome, fog, tone curve), terrain with blended
// texture layers and a soldier model from its glTF file, compared with a checked-in picture and
// read pixel by pixel. BH_UPDATE_GOLDEN=1 rewrites the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/gl_scene_pass.h"
#include "platform/render/gl/png_writer.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/image_decoder.h"
#include "platform/render/light.h"
#include "platform/render/model.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"
#include "platform/terrain/terrain.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
const char* kGolden = BH_TEST_DIR "/platform/render/gl/golden/look.png";
constexpr int kTolerance = 8;

struct Rgb {
    int r, g, b;
};

std::shared_ptr<Texture> Plain(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, 255});
    return Texture::Create(name, 4, 4, px);
}

class LookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shooter_ = Screenshotter::Create(&error_, [](const std::string&) {});
    }
    static void TearDownTestSuite() { shooter_.reset(); }

    void SetUp() override {
        if (!shooter_) GTEST_SKIP() << "EGL cannot be initialised on this machine: " << error_;
        Log::SetEcho(false);
        Log::Clear();
        oldContent_ = ContentDir();
        SetContentDir(BH_TEST_DIR "/platform/render/gl/content");
        Quality::Load();
        engine.SetScreenSize(kWidth, kHeight);
        engine.Get<Input>();
    }
    void TearDown() override {
        if (!shooter_) return;
        SetContentDir(oldContent_);
        Quality::Load();
    }

    // A 40 x 60 m field with a crater ahead, a soldier on it, a dark post near and one far.
    void BuildScene(bool withSky = true) {
        GameObject* cam = engine.CreateObject("Camera");
        cam->transform()->SetPosition({0, 6, -9});
        cam->transform()->SetRotation(Quaternion::Euler(22, 0, 0));
        camera = cam->AddComponent<Camera>();
        camera->fieldOfView = 60;
        GameObject* sun = engine.CreateObject("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(40, -30, 0));
        sun->AddComponent<Light>();
        if (withSky) engine.CreateObject("Sky")->AddComponent<Sky>();

        GameObject* ground = engine.CreateObject("Ground");
        ground->SetActive(false);
        terrain = ground->AddComponent<Terrain>();
        terrain->layers = {
            AssetRef<Texture>(Plain("grass", 70, 130, 40)), AssetRef<Texture>(Plain("sand", 200, 180, 120)),
            AssetRef<Texture>(Plain("mud", 110, 70, 40)), AssetRef<Texture>(Plain("stone", 128, 128, 128))};
        auto field = std::make_shared<HeightField>(41, 61, 40, 60);
        field->AddCrater(-3, 4, 3.5f, 0.8f);
        terrain->SetHeights(field);
        ground->SetActive(true);

        std::string error;
        auto model =
            LoadModelFile(std::string(BH_CONTENT_DIR) + "/models/soldier_ally.glb", "models/soldier_ally.glb", &error);
        ASSERT_TRUE(model) << error;
        soldier = engine.CreateObject("Soldier");
        soldier->transform()->SetPosition({1.5f, 0, 0});
        soldier->transform()->SetRotation(Quaternion::Euler(0, 200, 0));
        auto* instance = soldier->AddComponent<ModelInstance>();
        instance->model = AssetRef<Model>(model);
        model->Build(engine, soldier->transform());

        auto white = std::make_shared<Material>("Dark");
        white->SetColor({0.08f, 0.08f, 0.08f});
        for (float z : {2.0f, 260.0f}) {
            GameObject* post = engine.CreateObject(z < 10 ? "Near Post" : "Far Post");
            post->transform()->SetPosition({z < 10 ? -1.2f : -60.0f, z < 10 ? 1.5f : 30.0f, z});
            post->transform()->SetLocalScale(z < 10 ? Vector3{0.3f, 3, 0.3f} : Vector3{14, 60, 14});
            auto* r = post->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(AssetRef<Material>(white));
            posts.push_back(post);
        }
    }
    void Draw() {
        engine.Step(1.0 / 60);
        ASSERT_TRUE(shooter_->Draw(engine, &pixels, &width, &height));
    }
    Rgb At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Rgb AtWorld(Vector3 p) const {
        Vector3 s = camera->WorldToScreenPoint(p);
        return At(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
    }

    static inline std::unique_ptr<Screenshotter> shooter_;
    static inline std::string error_;
    std::string oldContent_;
    Engine engine;
    Camera* camera = nullptr;
    Terrain* terrain = nullptr;
    GameObject* soldier = nullptr;
    std::vector<GameObject*> posts;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(LookTest, TheLookSceneMatchesItsPicture) {
    BuildScene();
    Draw();
    if (const char* update = std::getenv("BH_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::string error;
        ASSERT_TRUE(WritePng(kGolden, width, height, pixels, &error)) << error;
    }
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << kGolden << " is missing (make it with BH_UPDATE_GOLDEN=1)";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedImage golden;
    std::string error;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &golden, &error)) << error;
    ASSERT_EQ(golden.width, width);
    ASSERT_EQ(golden.height, height);
    size_t off = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        off += std::abs(static_cast<int>(pixels[i]) - static_cast<int>(golden.rgba[i])) > kTolerance ? 1 : 0;
    if (off > 0) {
        fs::path actual = fs::temp_directory_path() / "bh_gl_look_actual.png";
        WritePng(actual.string(), width, height, pixels, &error);
        ADD_FAILURE() << off << " channel values differ by more than " << kTolerance
                      << "; this run's picture: " << actual.string();
    }
}

TEST_F(LookTest, SkyFogLayersAndModelColoursShow) {
    BuildScene();
    Draw();
    // The dome: deeper blue up high than at the horizon.
    Rgb top = At(kWidth / 2, 2), low = AtWorld({0, 2, 400});
    EXPECT_GT(top.b - top.r, low.b - low.r + 10);
    EXPECT_GT(top.b, top.r);
    // Fog: the far dark post takes on the sky's pale colour; the near one stays dark.
    Rgb nearPost = AtWorld(posts[0]->transform()->Position());
    Rgb farPost = AtWorld(posts[1]->transform()->Position());
    EXPECT_LT(nearPost.r, 60);
    EXPECT_GT(farPost.r, nearPost.r + 40) << "fogged";
    EXPECT_GT(farPost.b, farPost.r) << "into the sky's blue";
    // The tone curve rolls the bright sky off below white.
    EXPECT_LT(std::max({top.r, top.g, top.b, low.r, low.g, low.b}), 255);
    // Layers: the crater's floor is mud (brown), the flat is grass (green).
    Rgb crater = AtWorld({-3, terrain->GroundHeight({-3, 0, 4}), 4});
    Rgb flat = AtWorld({-9, 0, 8});
    EXPECT_GT(crater.r, crater.g) << "mud";
    EXPECT_GT(flat.g, flat.r) << "grass";
    // The soldier's olive torso, from its vertex colours.
    Rgb torso = AtWorld(soldier->transform()->Position() + Vector3{0, 1.2f, 0});
    EXPECT_GT(torso.g, torso.b + 10);
    EXPECT_LT(torso.r, 170);
    // Each of the soldier's meshes is one batch, the near post one more (the far one shares
    // it); the terrain a few runs of its patches (by the shadows each receives).
    const DrawStats& stats = shooter_->LastFrame();
    EXPECT_GE(stats.sceneDrawCalls, 3 + 1 + 1);
    EXPECT_LE(stats.sceneDrawCalls, 3 + 1 + 8);
}

TEST_F(LookTest, WithoutASkyTheSceneHasItsPlainBackgroundAndNoFog) {
    BuildScene(false);
    Draw();
    Rgb top = At(kWidth / 2, 2);
    EXPECT_EQ(top.r, static_cast<int>(std::lround(0.47f * 255)));
    Rgb farPost = AtWorld(posts[1]->transform()->Position());
    EXPECT_LT(farPost.r, 60) << "unfogged: as dark as it is";
}

// With multisampling the sky is put under the resolved scene by its coverage: it must look as
// it does drawn behind the depth test without multisampling, and the scene's anti-aliased
// edges must fall between the scene's colour and the sky's (no dark or bright fringe).
TEST_F(LookTest, TheSkyUnderAMultisampledSceneMatchesTheSkyBehindAPlainOne) {
    BuildScene();
    // A grey slab tilted across the strip of sky above the horizon, so its edges cut pixels.
    GameObject* slab = engine.CreateObject("Slab");
    slab->transform()->SetPosition({4, 8.8f, 31});
    slab->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
    slab->transform()->SetLocalScale({7, 1.5f, 0.3f});
    auto grey = std::make_shared<Material>("Slab");
    grey->SetColor({0.3f, 0.3f, 0.3f});
    slab->AddComponent<MeshRenderer>()->SetSharedMaterial(AssetRef<Material>(grey));
    Draw();  // "High": four samples
    std::vector<uint8_t> multisampled = pixels;
    Quality::SetLevel(1, true);  // "Medium": none
    Draw();
    std::vector<uint8_t> plain = pixels;
    Quality::SetLevel(0, true);

    auto rgb = [](const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    // The open sky from the top towards the horizon, on both sides of the frame.
    for (int y = 0; y < 30; y += 3)
        for (int x : {5, kWidth - 5}) {
            Rgb a = rgb(multisampled, x, y), b = rgb(plain, x, y);
            EXPECT_NEAR(a.r, b.r, 3) << x << "," << y;
            EXPECT_NEAR(a.g, b.g, 3) << x << "," << y;
            EXPECT_NEAR(a.b, b.b, 3) << x << "," << y;
        }
    // Around the slab: every pixel between the darkest and the brightest of the plain picture
    // there (a dark fringe or a bright halo would leave that range), and some in between the
    // slab's colour and the sky's (anti-aliased).
    Vector3 centre = camera->WorldToScreenPoint(slab->transform()->Position());
    int cx = static_cast<int>(centre.x), cy = kHeight - 1 - static_cast<int>(centre.y);
    ASSERT_GT(cy, 5);
    ASSERT_LT(cy, 32);
    int darkest = 255, brightest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x) {
            darkest = std::min(darkest, rgb(plain, x, y).b);
            brightest = std::max(brightest, rgb(plain, x, y).b);
        }
    ASSERT_GT(brightest, darkest + 60) << "the slab stands out against the sky";
    int partial = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x) {
            int b = rgb(multisampled, x, y).b;
            EXPECT_GE(b + 4, darkest) << x << "," << y;
            EXPECT_LE(b, brightest + 4) << x << "," << y;
            if (b > darkest + 20 && b + 20 < rgb(plain, 5, y).b) ++partial;
        }
    EXPECT_GT(partial, 10) << "anti-aliased edges";
}

// The sky's cells the ground certainly covers are left out: below the horizon over a wide
// ground, none above it, none past the ground's near edge or the far clip, none without ground.
TEST(SkyGridTest, CellsTheGroundCertainlyCoversAreLeftOut) {
    FrameView view;
    view.fieldOfView = 60;
    view.aspect = 16.0f / 9.0f;
    view.position = {0, 2, 0};
    view.rotation = Quaternion::Euler(10, 0, 0);  // a little down
    FrameGround wide{true, -500, 500, -500, 500, 0};
    gl::SkyGrid grid{16, 18};
    gl::SkyHidden h = gl::HiddenSkyCells(view, wide, grid);
    EXPECT_EQ(h.range[0][0], 0);
    EXPECT_EQ(h.range[0][1], 16) << "the bottom row is all ground";
    EXPECT_EQ(h.range[17][1], 0) << "the top row is sky";
    int hiddenRows = 0;
    for (int r = 0; r < grid.rows; ++r) hiddenRows += h.range[r][1] > h.range[r][0];
    EXPECT_GT(hiddenRows, 3);
    EXPECT_LT(hiddenRows, 12) << "up to near the horizon, not past it";
    // A ground that ends 20 m ahead hides fewer rows; one that starts ahead of the eye or lies
    // above it hides none; nor does a far clip nearer than the ground.
    FrameGround near{true, -500, 500, -500, 20, 0};
    gl::SkyHidden n = gl::HiddenSkyCells(view, near, grid);
    int nearRows = 0;
    for (int r = 0; r < grid.rows; ++r) nearRows += n.range[r][1] > n.range[r][0];
    EXPECT_LT(nearRows, hiddenRows);
    for (FrameGround none :
         {FrameGround{}, FrameGround{true, -500, 500, 5, 500, 0}, FrameGround{true, -500, 500, -500, 500, 3}}) {
        gl::SkyHidden z = gl::HiddenSkyCells(view, none, grid);
        for (int r = 0; r < grid.rows; ++r) EXPECT_LE(z.range[r][1], z.range[r][0]) << r;
    }
    view.farClip = 2;
    gl::SkyHidden clipped = gl::HiddenSkyCells(view, wide, grid);
    for (int r = 0; r < grid.rows; ++r) EXPECT_LE(clipped.range[r][1], clipped.range[r][0]) << r;
}

TEST(SkyGridTest, FineWhileTheSunsGlowMayBeInSightCoarseOtherwise) {
    FrameView view;
    view.fieldOfView = 60;
    view.aspect = 16.0f / 9.0f;
    view.rotation = Quaternion{};  // looking along +z
    struct Case {
        Vector3 toSun;
        bool fine;
    } cases[] = {
        {{0, 0, 1}, true},          // ahead
        {{0.9f, 0.1f, 1}, true},    // near the frame's side
        {{0.866f, 0, 0.5f}, true},  // 15 degrees past the side: the glow reaches in
        {{0, 1, 0}, false},         // overhead, well above the frame
        {{0, 0.3f, -1}, false},     // behind
    };
    for (const Case& c : cases) {
        gl::SkyGrid g = gl::ChooseSkyGrid(view, c.toSun);
        EXPECT_EQ(g.columns == 64, c.fine) << c.toSun.x << "," << c.toSun.y << "," << c.toSun.z;
        EXPECT_GT(g.columns * g.rows, 0);
    }
}

}  // namespace
}  // namespace bh
