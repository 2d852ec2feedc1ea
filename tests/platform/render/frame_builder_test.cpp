// The frame packet as the game side builds it, checked without a graphics context: batching,
// matrices, the view, the light and its shadow fit, quality settings and the GUI's elements.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "platform/app/standard_services.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/font.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/frame_builder.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

// The tests' own content directory, with the quality table and textures/checker.png.
const char* kContent = BH_TEST_DIR "/platform/render/gl/content";

// Compares element by element, so a failure names the index that differs.
void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// A panel with text under a half-clear GUI colour, a box with nothing to show, and a picture.
class PacketHud : public Component {
    BH_COMPONENT(PacketHud, Component)
public:
    GuiStyle panel{"panel"};
    GuiStyle empty{"empty"};
    // Switched off by the missing-texture test, so that a picture in the packet can come from
    // nothing but the panel's background.
    bool withPicture = true;
    void OnCreate() override {
        panel.normal.background = Color(0.1f, 0.2f, 0.4f, 1);
        panel.normal.textColor = Color(1, 1, 0, 1);
        panel.fontSize = 18;
        panel.alignment = TextAnchor::MiddleCenter;
    }
    // Issues three GUI commands with the picture and two without. The half-clear colour applies to
    // the panel's background and its text alike; white is set again afterwards so that the picture
    // is not tinted.
    void OnGui() override {
        GUI::SetColor({1, 1, 1, 0.5f});
        GUI::Box(Rect(10, 10, 180, 40), "Ab", panel);
        GUI::SetColor(Color::White());
        GUI::Box(Rect(0, 0, 5, 5), "", empty);
        if (withPicture) GUI::DrawTexture(Rect(280, 200, 32, 32), Assets::Get<Texture>("textures/checker.png"));
    }
};
BH_REGISTER(PacketHud)
void PacketHud::Reflect(TypeBuilder<PacketHud>&) {}

// Objects are created in the engine and Build() turns them into the packet. Changes to cameras,
// lights, materials and quality show at the next Build() without a step. The GUI is different: it
// needs AddStandardServices() and one engine.Step() to record its commands, which later builds
// then reuse.
class FrameBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        oldContent_ = ContentDir();
        // The content directory must be set before Quality::Load(), which reads the table from
        // there. The old directory is kept because the setting is shared by the whole process.
        SetContentDir(kContent);
        Quality::Load();
        engine.SetScreenSize(320, 240);
        // Messages from the builder land in `reports`, so tests can count them apart from the
        // game's log.
        builder.SetReporter([this](const std::string& m) { reports.push_back(m); });
    }
    // Undoes the process-wide changes: the directory goes back first, then the cached assets from
    // the fixture are dropped and the quality table is read again from the restored place.
    void TearDown() override {
        SetContentDir(oldContent_);
        Assets::Clear();
        Quality::Load();
    }

    static std::shared_ptr<Material> Solid(const char* name, Color c) {
        auto m = std::make_shared<Material>(name);
        m->SetColor(c);
        return m;
    }
    // Builds a renderer at a given place. A null material leaves the renderer without one, which
    // is how the plain white default is tested.
    MeshRenderer* Shape(PrimitiveMesh mesh, const std::shared_ptr<Material>& material, Vector3 at,
                        Vector3 scale = Vector3::One()) {
        GameObject* g = engine.CreateObject("Shape");
        g->transform()->SetPosition(at);
        g->transform()->SetLocalScale(scale);
        auto* r = g->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        if (material) r->SetSharedMaterial(AssetRef<Material>(material));
        return r;
    }
    Camera* AddCamera() {
        GameObject* g = engine.CreateObject("Camera");
        g->transform()->SetPosition({0, 1.5f, -6});
        g->transform()->SetRotation(Quaternion::Euler(8, 0, 0));
        return g->AddComponent<Camera>();
    }
    Light* AddLight() {
        GameObject* g = engine.CreateObject("Sun");
        g->transform()->SetRotation(Quaternion::Euler(45, 30, 0));
        return g->AddComponent<Light>();
    }
    // Refills the one shared packet. Pointers from BatchAt() lead into it, so they must be looked
    // up again after another Build().
    const FramePacket& Build() {
        builder.Build(engine, 320, 240, packet);
        return packet;
    }
    // The batch whose first instance sits at `at`.
    const DrawBatch* BatchAt(Vector3 at) const {
        // Compares the translation column of the first instance only, so an object that joined an
        // earlier batch is not found by its own position: here the box at x = 3 gives null.
        for (const DrawBatch& b : packet.batches) {
            const Matrix4& w = packet.instances[b.first].world;
            if (Distance({w.At(0, 3), w.At(1, 3), w.At(2, 3)}, at) < 1e-4f) return &b;
        }
        return nullptr;
    }

    std::string oldContent_;
    Engine engine;
    FrameBuilder builder;
    FramePacket packet;
    std::vector<std::string> reports;
};

TEST_F(FrameBuilderTest, RenderersAreBatchedOpaqueFirstInCreationOrderWithTheirMatrices) {
    AddCamera();
    auto red = Solid("Red", {0.8f, 0.1f, 0.1f});
    auto cut = Solid("Cut", {1, 0, 1, 0.5f});
    cut->SetCutout(true);
    cut->SetFloat(Material::kCutoff, 0.4f);
    // Two texels, the left one clear and the right one opaque.
    cut->SetMainTexture(AssetRef<Texture>(Texture::Create("ramp", 2, 1, {255, 255, 255, 0, 255, 255, 255, 255})));
    Shape(PrimitiveMesh::Quad, cut, {0, 0, 0});                          // cut-out: drawn last
    Shape(PrimitiveMesh::Box, red, {1, 0, 0});                           // with the next box
    Shape(PrimitiveMesh::Sphere, red, {2, 0, 0});                        // another mesh
    Shape(PrimitiveMesh::Box, red, {3, 0, 0}, {2, 1, 1});                // joins the first box
    Shape(PrimitiveMesh::Box, red, {4, 0, 0}, {-1, 1, 1});               // mirrored: a batch of its own
    MeshRenderer* bare = Shape(PrimitiveMesh::Box, nullptr, {5, 0, 0});  // no material: plain white
    Shape(PrimitiveMesh::Box, red, {6, 0, 0})->SetEnabled(false);        // not drawn
    Build();

    // Seven shapes less the disabled one leave six instances. The boxes at x = 1 and x = 3 share a
    // batch; the sphere, the mirrored box, the bare box and the quad have one each, which makes
    // five.
    ASSERT_EQ(packet.instances.size(), 6u);
    ASSERT_EQ(packet.batches.size(), 5u);
    size_t next = 0;
    for (const DrawBatch& b : packet.batches) {
        // A batch must start where the previous one ended, with no gap or overlap, and the counts
        // must add up to the six instances.
        EXPECT_EQ(b.first, next) << "batches cover the instances in order";
        next += b.count;
    }
    EXPECT_EQ(next, packet.instances.size());
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list. The last batch
    // is left out, being the cut-out one checked below.
    for (size_t i = 0; i + 1 < packet.batches.size(); ++i) EXPECT_FALSE(packet.batches[i].cutout);

    const DrawBatch* boxes = BatchAt({1, 0, 0});
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->count, 2u);
    EXPECT_EQ(packet.instances[boxes->first + 1].world.At(0, 3), 3) << "creation order within a batch";
    EXPECT_EQ(boxes->color, (Color{0.8f, 0.1f, 0.1f}));
    EXPECT_FALSE(boxes->mirrored);
    ExpectMatrixNear(packet.instances[boxes->first + 1].world, Matrix4::TRS({3, 0, 0}, {}, {2, 1, 1}));

    const DrawBatch& last = packet.batches.back();
    EXPECT_TRUE(last.cutout);
    EXPECT_EQ(last.mesh, PrimitiveMesh::Quad);
    EXPECT_FLOAT_EQ(last.cutoff, 0.4f);
    // Compares addresses: the batch refers to the material's own texture object, not to a copy.
    EXPECT_EQ(last.texture.get(), cut->MainTexture().Get());

    const DrawBatch* mirrored = BatchAt({4, 0, 0});
    ASSERT_NE(mirrored, nullptr);
    EXPECT_TRUE(mirrored->mirrored);
    EXPECT_EQ(mirrored->count, 1u);
    // The box's +x face lies towards world -x once mirrored: its normal must point there.
    const float* n = packet.instances[mirrored->first].normal.m;
    EXPECT_LT(n[0], 0);
    // The normal matrix is 3x3, so index 4 is its middle element: y is not mirrored and stays
    // positive.
    EXPECT_GT(n[4], 0);

    const DrawBatch* plain = BatchAt({5, 0, 0});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->color, Color::White());
    EXPECT_EQ(plain->texture, nullptr);
    EXPECT_EQ(plain->cutoff, 0);

    // A material change shows in the next packet; building makes no material instances.
    red->SetColor({0, 1, 0});
    Build();
    // Looked up afresh, since the second Build() refilled the list that `boxes` pointed into.
    EXPECT_EQ(BatchAt({1, 0, 0})->color, (Color{0, 1, 0}));
    EXPECT_FALSE(bare->HasOwnMaterial());
}

TEST_F(FrameBuilderTest, TheViewAndTheLightComeFromTheMainCameraAndLight) {
    Shape(PrimitiveMesh::Box, nullptr, {0, 0, 0});
    engine.CreateObject("HUD")->AddComponent<PacketHud>();
    AddStandardServices(engine);  // input and the GUI
    // Runs OnGui once; the builds below work from the commands recorded here.
    engine.Step(1.0 / 60);
    // No camera: black, no scene, the GUI all the same.
    Build();
    EXPECT_FALSE(packet.hasCamera);
    EXPECT_EQ(packet.clearColor, Color::Black());
    EXPECT_TRUE(packet.batches.empty());
    // Commands are counted before they become elements, so the box with nothing to show counts
    // too: two boxes and a picture.
    EXPECT_EQ(packet.guiCommands, 3u);

    Camera* camera = AddCamera();
    Build();
    EXPECT_TRUE(packet.hasCamera);
    EXPECT_EQ(packet.clearColor, kSkyColor);
    EXPECT_EQ(packet.batches.size(), 1u);
    ExpectMatrixNear(packet.view.view, camera->ViewMatrix());
    // The view matrix is applied first, then the projection; swapping the factors would give a
    // different matrix.
    ExpectMatrixNear(packet.view.viewProjection, camera->ProjectionMatrix() * camera->ViewMatrix());
    EXPECT_FLOAT_EQ(packet.view.aspect, 320.0f / 240.0f);
    // No light: plain colours, no shadows.
    EXPECT_EQ(packet.lighting.color, Vector3::Zero());
    // Full ambient with a black light leaves material colours unchanged, so a scene without a
    // light is not dark.
    EXPECT_EQ(packet.lighting.ambient, Vector3::One());
    EXPECT_FALSE(packet.lighting.shadows);

    Light* light = AddLight();
    light->color = {1, 0.5f, 0.25f};
    light->intensity = 2;
    Build();
    // Colour times intensity: (1, 0.5, 0.25) x 2 = (2, 1, 0.5), not clamped to 1.
    EXPECT_EQ(packet.lighting.color, (Vector3{2, 1, 0.5f}));
    EXPECT_EQ(packet.lighting.ambient, (Vector3{kAmbientLight, kAmbientLight, kAmbientLight}));
    Vector3 d = light->Direction();
    EXPECT_EQ(packet.lighting.direction, d);
    EXPECT_TRUE(packet.lighting.shadows);
    EXPECT_GT(packet.lighting.shadowTexelSize, 0);
    // A light switched off leaves the scene unlit again.
    light->SetEnabled(false);
    Build();
    EXPECT_EQ(packet.lighting.ambient, Vector3::One());
}

TEST_F(FrameBuilderTest, QualitySettingsAreTheLevelsInForce) {
    AddCamera();
    // Without a light the packet has no shadows at any level, and the rows expecting them would
    // fail.
    AddLight();
    Shape(PrimitiveMesh::Box, nullptr, {0, 0, 0});
    // The fixture's table: High 4x multisampling with shadows; Medium none; Low no shadows and
    // half-size textures.
    const struct {
        int level;
        bool applyExpensive;
        int antiAliasing;
        // The first mip level to use: 1 skips the full-size image and starts at half size.
        int minLod;
        bool shadows;
    } rows[] = {
        {0, true, 4, 0, true},
        {2, false, 4, 1, false},  // multisampling waits for the expensive changes
        {2, true, 0, 1, false},
        {1, true, 0, 0, true},
    };
    // The order of the rows matters. The second row keeps the 4x multisampling applied by the
    // first, and the third sets the same level again, which must still apply the pending change
    // and bring it to 0.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << row.level << (row.applyExpensive ? " applied" : " pending"));
        Quality::SetLevel(row.level, row.applyExpensive);
        Build();
        EXPECT_EQ(packet.quality.antiAliasing, row.antiAliasing);
        EXPECT_EQ(packet.quality.textureMinLod, row.minLod);
        EXPECT_EQ(packet.lighting.shadows, row.shadows);
    }
}

TEST_F(FrameBuilderTest, ShadowTexelsStayPutAsTheCameraMovesAndTurns) {
    // FitShadow() needs just a view and the light's rotation, so this test fills in the views by
    // hand and creates no objects.
    FrameView a;
    a.position = {0, 1.5f, -6};
    a.rotation = Quaternion::Euler(8, 0, 0);
    a.fieldOfView = 50;
    a.aspect = 16.0f / 9.0f;
    FrameView b = a;
    b.position += Vector3{0.013f, 0.002f, 0.021f};
    b.rotation = Quaternion::Euler(8, 35, 0);
    Quaternion sun = Quaternion::Euler(45, 30, 0);
    ShadowFit fa = FitShadow(a, sun), fb = FitShadow(b, sun);
    // Exact equality is meant: both views have the same field of view and aspect, and position or
    // rotation must not enter into the size.
    EXPECT_EQ(fa.texelSize, fb.texelSize) << "turning must not resize the depth picture";
    for (Vector3 p : {Vector3{3, 0, 7}, Vector3{-10, 2, 25}}) {
        Vector3 ta = fa.toTexture.MultiplyPoint(p) * static_cast<float>(kShadowMapSize);
        Vector3 tb = fb.toTexture.MultiplyPoint(p) * static_cast<float>(kShadowMapSize);
        // Between the two fits a fixed world point may move by whole texels but not by a fraction:
        // a shift of 3.01 passes, 3.4 is 0.4 off and fails.
        for (float shift : {ta.x - tb.x, ta.y - tb.y}) EXPECT_NEAR(shift, std::round(shift), 0.02f) << "texels crawl";
    }
    // What the camera sees out to the shadow distance lies inside the depth picture.
    for (float dist : {a.nearClip, 30.0f, kShadowDistance - 1}) {
        // Samples points straight ahead of the camera, at the near plane, at 30 and just short of
        // the shadow distance. x, y and depth must each lie strictly between 0 and 1.
        Vector3 t = fa.toTexture.MultiplyPoint(a.position + a.rotation * Vector3{0, 0, dist});
        for (float c : {t.x, t.y, t.z}) {
            EXPECT_GT(c, 0) << "at " << dist;
            EXPECT_LT(c, 1) << "at " << dist;
        }
    }
}

TEST_F(FrameBuilderTest, TheGuiBecomesColouredRectanglesPicturesAndGlyphs) {
    engine.CreateObject("HUD")->AddComponent<PacketHud>();
    AddStandardServices(engine);
    engine.Step(1.0 / 60);
    Build();
    EXPECT_EQ(packet.guiCommands, 3u);
    // The panel and the picture are there even without a font; glyphs come between them when there
    // is one.
    ASSERT_GE(packet.gui.size(), 2u);
    const GuiElement& panel = packet.gui.front();
    EXPECT_EQ(panel.kind, GuiElement::Kind::Solid);
    EXPECT_EQ(panel.rect, Rect(10, 10, 180, 40));
    // Channels are scaled to 0..255 and rounded: 0.1 gives 25.5 and so 26, 0.2 gives 51, 0.4 gives
    // 102, and the alpha 1 x 0.5 gives 127.5 and so 128.
    const uint8_t tinted[4] = {26, 51, 102, 128};  // the background under the half-clear GUI colour
    for (int c = 0; c < 4; ++c) EXPECT_EQ(panel.color[c], tinted[c]) << "channel " << c;

    size_t glyphs = 0;
    // Walks what lies between the first element, the panel, and the last, the picture.
    for (size_t i = 1; i + 1 < packet.gui.size(); ++i) {
        const GuiElement& g = packet.gui[i];
        ASSERT_EQ(g.kind, GuiElement::Kind::Glyph);
        EXPECT_EQ(g.codepoint, glyphs == 0 ? 'A' : 'b');
        EXPECT_EQ(g.pixelSize, 18);
        EXPECT_EQ(g.rect.x, std::round(g.rect.x)) << "glyphs sit on whole pixels";
        // Yellow text under the half-clear colour: green stays full, blue stays 0, and the alpha
        // is halved to 128.
        EXPECT_EQ(g.color[1], 255);
        EXPECT_EQ(g.color[2], 0);
        EXPECT_EQ(g.color[3], 128);
        ++glyphs;
    }
    EXPECT_EQ(glyphs, Font::Available() ? 2u : 0u);

    // The empty box adds nothing; the picture is the loaded texture itself.
    const GuiElement& picture = packet.gui.back();
    EXPECT_EQ(picture.kind, GuiElement::Kind::Picture);
    EXPECT_EQ(picture.rect, Rect(280, 200, 32, 32));
    // Asking for the same path again gives the cached texture, so the addresses can be compared.
    EXPECT_EQ(picture.texture.get(), Assets::Get<Texture>("textures/checker.png").Get());
    EXPECT_TRUE(reports.empty());
}

TEST_F(FrameBuilderTest, AMissingGuiTextureIsReportedOnceAndLookedForAgainNowAndThen) {
    // The process id in the name keeps test processes running side by side out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("bh_packet_" + std::to_string(::getpid()));
    fs::create_directories(dir / "textures");
    SetContentDir(dir.string());
    PacketHud* hud = engine.CreateObject("HUD")->AddComponent<PacketHud>();
    hud->withPicture = false;
    // This file does not exist yet in the new content directory.
    hud->panel.normal.backgroundTexture = "textures/late.png";
    AddStandardServices(engine);
    engine.Step(1.0 / 60);
    auto pictures = [&] {
        size_t n = 0;
        for (const GuiElement& e : packet.gui) n += e.kind == GuiElement::Kind::Picture ? 1 : 0;
        return n;
    };
    // The first try, from which the 300 frames are counted.
    Build();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("textures/late.png"), std::string::npos) << reports[0];
    EXPECT_EQ(pictures(), 0u);
    // The file arrives; it is looked for again 300 frames after the last try, not every frame.
    fs::copy_file(fs::path(kContent) / "textures/checker.png", dir / "textures/late.png");
    // Builds count as frames here, with no engine step between them. These 299 must not find the
    // file although it is now there; the next one, the 300th after the first try, does.
    for (int i = 0; i < 299; ++i) Build();
    EXPECT_EQ(pictures(), 0u);
    Build();
    EXPECT_EQ(pictures(), 1u);
    // Neither the wait nor the late success adds a second message.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Log::Lines().empty());  // the reporter, not the game's log
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bh
