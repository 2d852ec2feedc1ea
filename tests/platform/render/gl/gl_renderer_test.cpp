// The GL renderer drawn offscreen (EGL surfaceless, Mesa's software rasteriser): a small scene
// built here is compared with a checked-in picture, and the things that matter are also read
// pixel by pixel, so a failure says what went wrong. BH_UPDATE_GOLDEN=1 rewrites the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/app/standard_services.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/font.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/gl/png_writer.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/image_decoder.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
const char* kGolden = BH_TEST_DIR "/platform/render/gl/golden/scene.png";
constexpr int kTolerance = 8;  // per channel, 0..255

struct Rgb {
    int r, g, b;
};

// A box with text, a translucent box and a texture, from a test component.
class GlTestHud : public Component {
    BH_COMPONENT(GlTestHud, Component)
public:
    GuiStyle panel{"panel"};
    Color tint{1, 1, 1, 0.5f};
    bool withTexture = true;
    void OnCreate() override {
        panel.normal.background = Color(0.1f, 0.2f, 0.4f, 1);
        panel.normal.textColor = Color::White();
        panel.fontSize = 18;
        panel.alignment = TextAnchor::MiddleCenter;
    }
    void OnGui() override {
        GUI::Box(Rect(10, 10, 180, 40), "Bridgehead 42 \xE2\x88\x9E", panel);  // "∞"
        GUI::SetColor(tint);
        GUI::Box(Rect(220, 10, 90, 40), "", panel);
        GUI::SetColor(Color::White());
        if (withTexture) GUI::DrawTexture(Rect(280, 200, 32, 32), Assets::Get<Texture>("textures/checker.png"));
    }
};
BH_REGISTER(GlTestHud)
void GlTestHud::Reflect(TypeBuilder<GlTestHud>&) {}

// Big glyphs: `first` on screen, then (when `overflow`) enough distinct ones off screen to fill the
// font atlas, then `last` on screen.
class GlAtlasHud : public Component {
    BH_COMPONENT(GlAtlasHud, Component)
public:
    GuiStyle big{"big"};
    bool overflow = false;
    std::string first = "W", last = "M";
    void OnCreate() override {
        big.normal.textColor = Color::White();
        big.fontSize = 120;
    }
    void OnGui() override {
        GUI::Label(Rect(10, 10, 140, 140), first, big);
        if (overflow) {
            GuiStyle huge = big;
            huge.fontSize = 240;
            GUI::Label(Rect(-20000, 10, 19000, 300), "ABCDEFGHIJKLNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz0123456789",
                       huge);
        }
        GUI::Label(Rect(170, 10, 140, 140), last, big);
    }
};
BH_REGISTER(GlAtlasHud)
void GlAtlasHud::Reflect(TypeBuilder<GlAtlasHud>&) {}

class GlRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shooter_ = Screenshotter::Create(&error_, [](const std::string& m) { reports_.push_back(m); });
    }
    static void TearDownTestSuite() { shooter_.reset(); }

    void SetUp() override {
        if (!shooter_) GTEST_SKIP() << "EGL cannot be initialised on this machine: " << error_;
        Log::SetEcho(false);
        Log::Clear();
        reports_.clear();
        oldContent_ = ContentDir();
        // The fixture's own content: a quality table with 4x multisampling, the built-in skin.
        SetContentDir(BH_TEST_DIR "/platform/render/gl/content");
        Quality::Load();
        engine.SetScreenSize(kWidth, kHeight);
        AddStandardServices(engine);  // input and the GUI
    }
    void TearDown() override {
        if (!shooter_) return;
        SetContentDir(oldContent_);
        Quality::Load();
    }

    static std::shared_ptr<Material> Solid(const char* name, Color c) {
        auto m = std::make_shared<Material>(name);
        m->SetColor(c);
        return m;
    }
    GameObject* Shape(const char* name, PrimitiveMesh mesh, const std::shared_ptr<Material>& material, Vector3 at,
                      Vector3 scale = Vector3::One(), Quaternion rotation = {}) {
        GameObject* g = engine.CreateObject(name);
        g->transform()->SetPosition(at);
        g->transform()->SetRotation(rotation);
        g->transform()->SetLocalScale(scale);
        auto* r = g->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->SetSharedMaterial(AssetRef<Material>(material));
        return g;
    }
    Camera* AddCamera() {
        GameObject* cam = engine.CreateObject("Camera");
        cam->transform()->SetPosition({0, 1.5f, -6});
        cam->transform()->SetRotation(Quaternion::Euler(8, 0, 0));
        auto* c = cam->AddComponent<Camera>();
        c->fieldOfView = 50;
        return c;
    }
    void AddLight() {
        GameObject* sun = engine.CreateObject("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(45, 30, 0));
        sun->AddComponent<Light>();
    }

    // The test scene: a ground, three boxes of one material, a sphere, a cylinder, a mirrored box,
    // two cut-out quads sharing a left-to-right opacity ramp at cut-offs 0.3 and 0.7, and the HUD.
    void BuildScene() {
        camera = AddCamera();
        AddLight();
        Shape("Ground", PrimitiveMesh::Plane, Solid("Grass", {0.35f, 0.55f, 0.25f}), {0, 0, 4}, {3, 1, 3});
        auto red = Solid("Red", {0.8f, 0.15f, 0.1f});
        for (int i = 0; i < 3; ++i)
            Shape("Crate", PrimitiveMesh::Box, red, {-2.4f, 0.5f, 1.5f * static_cast<float>(i)});
        Shape("Ball", PrimitiveMesh::Sphere, Solid("Blue", {0.2f, 0.3f, 0.9f}), {0, 0.5f, 1});
        Shape("Drum", PrimitiveMesh::Cylinder, Solid("Yellow", {0.9f, 0.8f, 0.2f}), {2.2f, 0.5f, 2}, {1, 0.5f, 1});
        mirrored = Shape("Mirrored", PrimitiveMesh::Box, Solid("Orange", {1, 0.5f, 0}), {1.6f, 0.4f, -2},
                         {-0.8f, 0.8f, 0.8f}, Quaternion::Euler(0, 20, 0));
        std::vector<uint8_t> ramp;
        for (int i = 0; i < 8; ++i)
            ramp.insert(ramp.end(), {255, 255, 255, static_cast<uint8_t>((2 * i + 1) * 255 / 16)});
        auto rampTexture = Texture::Create("ramp", 8, 1, ramp);
        for (float cutoff : {0.3f, 0.7f}) {
            auto m = std::make_shared<Material>(cutoff < 0.5f ? "Low cut" : "High cut");
            m->SetColor({1, 0, 1});
            m->SetMainTexture(AssetRef<Texture>(rampTexture));
            m->SetCutout(true);
            m->SetFloat(Material::kCutoff, cutoff);
            quads.push_back(
                Shape("Bar", PrimitiveMesh::Quad, m, {cutoff < 0.5f ? -1.1f : 1.1f, 1.6f, -2}, {2, 0.5f, 1}));
        }
        engine.CreateObject("HUD")->AddComponent<GlTestHud>();
    }

    void Draw() {
        engine.Step(1.0 / 60);
        ASSERT_TRUE(shooter_->Draw(engine, &pixels, &width, &height));
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
    }
    // The pixel at x, y from the top-left.
    Rgb At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Where a world point lands in the picture (from the top-left).
    Rgb AtWorld(Vector3 p) const {
        Vector3 s = camera->WorldToScreenPoint(p);
        return At(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
    }
    static bool Magenta(Rgb c) { return c.r > 150 && c.b > 150 && c.g < 60; }

    static inline std::unique_ptr<Screenshotter> shooter_;
    static inline std::string error_;
    static inline std::vector<std::string> reports_;
    std::string oldContent_;
    Engine engine;
    Camera* camera = nullptr;
    GameObject* mirrored = nullptr;
    std::vector<GameObject*> quads;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(GlRendererTest, TheTestSceneMatchesItsPicture) {
    BuildScene();
    Draw();
    EXPECT_TRUE(reports_.empty()) << reports_.front();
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
    int worst = 0;
    size_t off = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        int d = std::abs(static_cast<int>(pixels[i]) - static_cast<int>(golden.rgba[i]));
        worst = std::max(worst, d);
        off += d > kTolerance ? 1 : 0;
    }
    if (off > 0) {
        fs::path actual = fs::temp_directory_path() / "bh_gl_scene_actual.png";
        WritePng(actual.string(), width, height, pixels, &error);
        ADD_FAILURE() << off << " channel values differ by more than " << kTolerance << " (worst " << worst
                      << "); this run's picture: " << actual.string();
    }
}

TEST_F(GlRendererTest, CutOutTexelsBelowTheCutoffAreNotDrawn) {
    BuildScene();
    Draw();
    // Along each bar the opacity runs from 1/32 on the left to 31/32 on the right.
    auto along = [&](int bar, float u) {
        return AtWorld(quads[bar]->transform()->Position() + Vector3{(u - 0.5f) * 2, 0, 0});
    };
    for (int bar = 0; bar < 2; ++bar) {
        EXPECT_FALSE(Magenta(along(bar, 0.05f))) << "bar " << bar << " is drawn where it is almost clear";
        EXPECT_TRUE(Magenta(along(bar, 0.95f))) << "bar " << bar << " is hidden where it is almost opaque";
    }
    // Opacity one half: shown at cut-off 0.3, hidden at 0.7.
    EXPECT_TRUE(Magenta(along(0, 0.5f)));
    EXPECT_FALSE(Magenta(along(1, 0.5f)));
    // The same material change is seen on the next frame: raising the first bar's cut-off hides it.
    static_cast<Renderer*>(quads[0]->GetComponent<MeshRenderer>())->SharedMaterial()->SetFloat(Material::kCutoff, 0.7f);
    Draw();
    EXPECT_FALSE(Magenta(along(0, 0.5f)));
}

TEST_F(GlRendererTest, RenderersAreDrawnInFewCallsAndMirroredOnesStillShow) {
    BuildScene();
    Draw();
    const DrawStats& s = shooter_->LastFrame();
    // Ground, three crates in one instanced call, ball, drum, mirrored box, two bars.
    EXPECT_EQ(s.renderers, 9);
    EXPECT_EQ(s.sceneDrawCalls, 7);
    EXPECT_EQ(s.instancedGroups, 1);
    // The HUD's boxes and text share the font atlas; the checker texture is a second run.
    EXPECT_EQ(s.guiDrawCalls, 2);
    EXPECT_EQ(s.shadowDrawCalls, s.sceneDrawCalls);  // the quality level casts shadows
    EXPECT_EQ(s.drawCalls, s.sceneDrawCalls + s.shadowDrawCalls + s.guiDrawCalls);
    // A box is symmetric: mirrored, it must look exactly as it does unmirrored (culling the
    // wrong faces would show its inside).
    std::vector<uint8_t> mirroredPicture = pixels;
    mirrored->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
    Draw();
    Vector3 centre = camera->WorldToScreenPoint(mirrored->transform()->Position());
    int cx = static_cast<int>(centre.x), cy = kHeight - 1 - static_cast<int>(centre.y), differing = 0;
    for (int y = cy - 12; y <= cy + 12; ++y)
        for (int x = cx - 12; x <= cx + 12; ++x)
            for (int c = 0; c < 3; ++c) {
                size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c);
                differing += std::abs(mirroredPicture[i] - pixels[i]) > kTolerance ? 1 : 0;
            }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(At(cx, cy).r, 150);
    // A renderer switched off is gone from the next frame.
    mirrored->GetComponent<MeshRenderer>()->SetEnabled(false);
    Draw();
    EXPECT_EQ(shooter_->LastFrame().renderers, 8);
    EXPECT_LT(AtWorld(mirrored->transform()->Position()).r, 150);
}

TEST_F(GlRendererTest, TheLightCastsShadowsWhereTheQualityLevelHasThem) {
    camera = AddCamera();
    GameObject* sun = engine.CreateObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(50, 90, 0));  // from the left, downwards
    sun->AddComponent<Light>();
    Shape("Ground", PrimitiveMesh::Plane, Solid("Grass", {0.5f, 0.5f, 0.5f}), {0, 0, 4}, {3, 1, 3});
    Shape("Post", PrimitiveMesh::Box, Solid("Red", {0.8f, 0.15f, 0.1f}), {0, 1.5f, 0}, {0.5f, 3, 0.5f});
    // On the ground right of the post its shadow falls; left of it the ground is lit.
    Vector3 shaded{1.2f, 0, 0}, open{-1.2f, 0, 0};
    Draw();
    Rgb inShadow = AtWorld(shaded), lit = AtWorld(open);
    EXPECT_GT(shooter_->LastFrame().shadowDrawCalls, 0);
    EXPECT_LT(inShadow.r + 40, lit.r) << "no shadow behind the post";
    Quality::SetLevel(2, true);  // "Low": no shadows
    Draw();
    EXPECT_EQ(shooter_->LastFrame().shadowDrawCalls, 0);
    EXPECT_NEAR(AtWorld(shaded).r, AtWorld(open).r, 3);
    EXPECT_NEAR(AtWorld(open).r, lit.r, 3);
}

TEST_F(GlRendererTest, TheGuiDrawsOverTheSceneWithItsColoursAndTint) {
    BuildScene();
    Draw();
    // The panel's own colour, away from its text.
    Rgb panel = At(14, 14);
    EXPECT_NEAR(panel.r, 26, 2);
    EXPECT_NEAR(panel.g, 51, 2);
    EXPECT_NEAR(panel.b, 102, 2);
    // Text: white glyphs inside the panel.
    int bright = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 190; ++x) bright += At(x, y).r > 200 ? 1 : 0;
    EXPECT_GT(bright, 100);
    // The half-transparent panel lies half over the sky.
    GlTestHud* hud = engine.FindFirst<GlTestHud>();
    hud->tint = {1, 1, 1, 0};
    Draw();
    Rgb sky = At(260, 30);
    hud->tint = {1, 1, 1, 0.5f};
    Draw();
    Rgb half = At(260, 30);
    EXPECT_NEAR(half.r, (sky.r + 26) / 2, 2);
    EXPECT_NEAR(half.b, (sky.b + 102) / 2, 2);
    // The checker texture, stretched: yellow top-left texel, clear next to it.
    Rgb texel = At(283, 203);
    EXPECT_GT(texel.r, 200);
    EXPECT_GT(texel.g, 180);
    EXPECT_LT(texel.b, 60);
}

TEST_F(GlRendererTest, AFullGlyphAtlasIsDrawnFromAndStartedAfresh) {
    if (!Font::Available()) GTEST_SKIP() << "no font";
    GlAtlasHud* hud = engine.CreateObject("HUD")->AddComponent<GlAtlasHud>();
    Draw();
    std::vector<uint8_t> alone = pixels;
    EXPECT_EQ(shooter_->LastFrame().guiDrawCalls, 1);
    // The glyphs drawn before the atlas filled up and the ones after it started afresh both
    // look as they do without the overflow.
    hud->overflow = true;
    Draw();
    EXPECT_GT(shooter_->LastFrame().guiDrawCalls, 1) << "the atlas never filled up";
    EXPECT_EQ(pixels, alone);
    // Glyphs asked for again after the reset are placed anew.
    hud->overflow = false;
    hud->first = "M";
    hud->last = "W";
    Draw();
    std::vector<uint8_t> swapped = pixels;
    EXPECT_NE(swapped, alone);
    hud->overflow = true;
    Draw();
    EXPECT_EQ(pixels, swapped);
}

TEST_F(GlRendererTest, WithoutACameraOnlyTheGuiIsDrawn) {
    engine.CreateObject("HUD")->AddComponent<GlTestHud>()->withTexture = false;
    GameObject* crate = engine.CreateObject("Crate");
    crate->AddComponent<MeshRenderer>();
    Draw();
    EXPECT_EQ(shooter_->LastFrame().sceneDrawCalls, 0);
    Rgb corner = At(kWidth - 1, kHeight - 1);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    EXPECT_NEAR(At(14, 14).b, 102, 2);
}

TEST_F(GlRendererTest, AMissingGuiTextureIsReportedOnceAndTheRestIsDrawn) {
    GlTestHud* hud = engine.CreateObject("HUD")->AddComponent<GlTestHud>();
    hud->withTexture = false;
    hud->panel.normal.backgroundTexture = "textures/none.png";
    Draw();
    Draw();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("textures/none.png"), std::string::npos) << reports_[0];
    EXPECT_TRUE(Log::Lines().empty());  // the screenshot reporter, not the game's log
    EXPECT_NEAR(At(14, 14).b, 102, 2);
}

TEST_F(GlRendererTest, AFrameLargerThanTheDriverHoldsIsRefusedNamingItsLimit) {
    std::string error;
    EXPECT_TRUE(shooter_->CanDraw(kWidth, kHeight, &error)) << error;
    EXPECT_FALSE(shooter_->CanDraw(1 << 20, 16, &error));
    EXPECT_NE(error.find("a 1048576x16 screenshot is larger than the driver's "), std::string::npos) << error;
}

}  // namespace
}  // namespace bh
