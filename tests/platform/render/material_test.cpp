#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace bh {
namespace {

class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Assets::Clear();  // shared assets are written to below: start each test from the files
    }
    void TearDown() override { Assets::Clear(); }
};

struct BrokenMaterial {
    const char* what;
    const char* text;
    const char* error;  // the whole message, or its start
};

const BrokenMaterial kBrokenMaterials[] = {
    {"bad JSON", "{ \"color\": [1, 1, 1], }", "materials/m.json: bad JSON at line 1, column "},
    {"not an object", "[1, 2]", "materials/m.json: expected an object at the top, found array"},
    {"colour of two", "{ \"color\": [1, 1] }",
     "materials/m.json: /color: expected a colour [r, g, b] or [r, g, b, a], found array of 2 values"},
    {"colour with a text", "{ \"color\": [1, 1, \"red\"] }",
     "materials/m.json: /color/2: expected a number, found text"},
    {"name not a text", "{ \"name\": 3 }", "materials/m.json: /name: expected a text, found number"},
    {"cutout not a bool", "{ \"cutout\": 1 }", "materials/m.json: /cutout: expected a boolean, found number"},
    {"float not a number", "{ \"floats\": { \"_Cutoff\": \"half\" } }",
     "materials/m.json: /floats/_Cutoff: expected a number, found text"},
    {"floats not an object", "{ \"floats\": [0.5] }", "materials/m.json: /floats: expected an object"},
    {"unknown field", "{ \"colour\": [1, 1, 1] }", "materials/m.json: /colour: unknown field \"colour\""},
    {"missing texture", "{ \"mainTexture\": \"textures/none.png\" }",
     "materials/m.json: /mainTexture: textures/none.png: cannot open file"},
    // A folder opens as a file on Linux and fails at its first read.
    {"texture is a folder", "{ \"mainTexture\": \"textures/sets/\" }",
     "materials/m.json: /mainTexture: textures/sets/: cannot open file"},
    {"texture outside content", "{ \"mainTexture\": \"../secret.png\" }",
     "materials/m.json: /mainTexture: paths may not leave the content folder"},
    {"texture not a path", "{ \"mainTexture\": 5 }", "materials/m.json: /mainTexture: expected null or the path"},
};

TEST_F(MaterialTest, BrokenFilesNameFilePointerAndProblem) {
    for (const BrokenMaterial& c : kBrokenMaterials) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(Material::FromJsonText(c.text, "materials/m.json", &error), nullptr);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST_F(MaterialTest, FileValuesAndDefaults) {
    std::string error;
    auto m = Material::FromJsonText("{ \"cutout\": true, \"color\": [0.5, 0.25, 1] }", "materials/bar.json", &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->Name(), "bar");  // the file stem without a "name"
    EXPECT_EQ(m->GetColor(), Color(0.5f, 0.25f, 1, 1));
    EXPECT_FALSE(m->MainTexture());
    // A cut-out material always has the value it compares with.
    EXPECT_TRUE(m->HasFloat("_Cutoff"));
    EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 0.5f);
    EXPECT_FALSE(m->HasFloat("_Glossiness"));
    EXPECT_EQ(m->GetFloat("_Glossiness"), 0);
}

TEST_F(MaterialTest, MissingFileThroughTheAssetCacheNamesTheFile) {
    std::string error;
    EXPECT_FALSE(Assets::Get<Material>("materials/none.json", &error));
    EXPECT_EQ(error, "materials/none.json: cannot open file");
}

TEST_F(MaterialTest, EveryContentMaterialLoads) {
    namespace fs = std::filesystem;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ContentDir()) / "materials")) {
        if (entry.path().extension() != ".json") continue;
        std::string path = "materials/" + entry.path().filename().string(), error;
        EXPECT_TRUE(Assets::Get<Material>(path, &error)) << error;
        ++count;
    }
    EXPECT_GT(count, 0);
}

// The health bar writes "_Cutoff" on the shared asset; the page pictures go on a renderer's
// own instance.
TEST_F(MaterialTest, SharedWritesReachEveryRendererInstanceWritesOnlyOne) {
    Log::SetEcho(false);
    Engine engine;
    auto* a = engine.CreateObject("A")->AddComponent<MeshRenderer>();
    auto* b = engine.CreateObject("B")->AddComponent<MeshRenderer>();
    AssetRef<Material> bar = Assets::Get<Material>("materials/health_bar.json");
    ASSERT_TRUE(bar);
    a->SetSharedMaterial(bar);
    b->SetSharedMaterial(bar);

    bar->SetFloat("_Cutoff", 0.7f);
    EXPECT_FLOAT_EQ(a->DrawMaterial()->GetFloat("_Cutoff"), 0.7f);
    EXPECT_FLOAT_EQ(b->DrawMaterial()->GetFloat("_Cutoff"), 0.7f);
    // The same path names the same asset: a later reader sees the write too.
    EXPECT_FLOAT_EQ(Assets::Get<Material>("materials/health_bar.json")->GetFloat("_Cutoff"), 0.7f);

    AssetRef<Texture> page2 = Assets::Get<Texture>("textures/page_2.png");
    ASSERT_TRUE(page2);
    Material* own = a->GetMaterial();
    EXPECT_EQ(a->GetMaterial(), own);  // made once
    EXPECT_TRUE(own->IsInstance());
    EXPECT_EQ(own->Name(), "HealthBar");
    own->SetMainTexture(page2);
    EXPECT_EQ(a->DrawMaterial()->MainTexture().Get(), page2.Get());
    EXPECT_EQ(b->DrawMaterial()->MainTexture()->Name(), "health_ramp");
    EXPECT_EQ(bar->MainTexture()->Name(), "health_ramp");
    // The instance has its own floats from now on.
    bar->SetFloat("_Cutoff", 0.2f);
    EXPECT_FLOAT_EQ(a->DrawMaterial()->GetFloat("_Cutoff"), 0.7f);
    EXPECT_FLOAT_EQ(b->DrawMaterial()->GetFloat("_Cutoff"), 0.2f);

    // Assigning a shared material drops the instance.
    a->SetSharedMaterial(Assets::Get<Material>("materials/cover_gold.json"));
    EXPECT_FALSE(a->HasOwnMaterial());
    EXPECT_EQ(a->DrawMaterial()->Name(), "Cover Gold");
    // Without any material the instance is plain white.
    auto* c = engine.CreateObject("C")->AddComponent<MeshRenderer>();
    EXPECT_EQ(c->DrawMaterial(), nullptr);
    EXPECT_EQ(c->GetMaterial()->GetColor(), Color::White());
}

// The bar's texture fades out along its length, so the cut-off sets how much of it shows.
TEST_F(MaterialTest, CutoutHidesTexelsBelowTheCutoff) {
    AssetRef<Material> bar = Assets::Get<Material>("materials/health_bar.json");
    ASSERT_TRUE(bar);
    auto visibleColumns = [&] {
        int n = 0;
        for (int x = 0; x < 64; ++x) n += bar->ShowsTexel({(static_cast<float>(x) + 0.5f) / 64.0f, 0.5f}) ? 1 : 0;
        return n;
    };
    const struct {
        float cutoff;
        int columns;
    } rows[] = {{0.001f, 64}, {0.25f, 48}, {0.5f, 32}, {0.75f, 16}, {1.0f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cutoff);
        bar->SetFloat("_Cutoff", r.cutoff);
        EXPECT_NEAR(visibleColumns(), r.columns, 1);
    }
    // The left end stays while the right end goes.
    bar->SetFloat("_Cutoff", 0.5f);
    EXPECT_TRUE(bar->ShowsTexel({0.05f, 0.5f}));
    EXPECT_FALSE(bar->ShowsTexel({0.95f, 0.5f}));
    // Without cut-out every texel draws.
    bar->SetCutout(false);
    EXPECT_TRUE(bar->ShowsTexel({0.95f, 0.5f}));
}

TEST_F(MaterialTest, VersionMovesOnlyOnChanges) {
    Material m("M");
    uint64_t v = m.Version();
    m.SetFloat("_Cutoff", 0.5f);
    EXPECT_GT(m.Version(), v);
    v = m.Version();
    m.SetFloat("_Cutoff", 0.5f);  // the health bar writes every pass: same value, no change
    EXPECT_EQ(m.Version(), v);
}

TEST_F(MaterialTest, TexturePixelsAndErrors) {
    std::string error;
    AssetRef<Texture> ramp = Assets::Get<Texture>("textures/health_ramp.png", &error);
    ASSERT_TRUE(ramp) << error;
    EXPECT_EQ(ramp->Width(), 64);
    EXPECT_EQ(ramp->Height(), 8);
    EXPECT_EQ(ramp->Pixels().size(), 64u * 8u * 4u);
    EXPECT_GT(ramp->Texel(0, 0).a, 0.98f);
    EXPECT_LT(ramp->Texel(63, 0).a, 0.02f);

    // (0, 0) is the bottom-left corner of the picture.
    auto sky = Assets::Get<Texture>("textures/sky_day.png");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->Sample({0.5f, 0.99f}), sky->Texel(0, 0));
    EXPECT_EQ(sky->Sample({0.5f, 0.01f}), sky->Texel(0, sky->Height() - 1));

    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_FALSE(Texture::FromFileBytes("textures/bad.png", junk, &error));
    EXPECT_EQ(error.rfind("textures/bad.png: not a PNG or JPEG picture", 0), 0u) << error;
    EXPECT_FALSE(Texture::FromFileBytes("textures/empty.png", {}, &error));
    EXPECT_EQ(error, "textures/empty.png: empty file");
    // A PNG whose data ends early.
    std::string full;
    ASSERT_TRUE(ResolveContentPath("textures/page_1.png", &full, &error));
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(full.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
        std::fclose(f);
    }
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(Texture::FromFileBytes("textures/cut.png", bytes, &error));
    EXPECT_EQ(error.rfind("textures/cut.png: ", 0), 0u) << error;
    EXPECT_FALSE(Assets::Get<Texture>("textures/none.png", &error));
    EXPECT_EQ(error, "textures/none.png: cannot open file");
}

}  // namespace
}  // namespace bh
