#include "platform/terrain/terrain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/frame_packet.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

// 40 x 30 m, one sample every metre: a 3 m hill, a crater and a trench.
std::shared_ptr<HeightField> Shaped() {
    auto f = std::make_shared<HeightField>(41, 31, 40, 30);
    f->AddHill(-8, 4, 7, 3);
    f->AddCrater(9, -5, 4, 1.5f);
    f->AddTrench(-15, -10, 15, -10, 2, 1.2f);
    f->AddNoise(7, 0.2f, 5);
    return f;
}

// The plain reference: every triangle of the field, nearest hit from above.
bool BruteRay(const HeightField& f, Vector3 o, Vector3 d, float maxT, float* t) {
    float best = std::numeric_limits<float>::infinity();
    for (int r = 0; r + 1 < f.Rows(); ++r)
        for (int c = 0; c + 1 < f.Columns(); ++c) {
            Vector3 p00 = f.SamplePosition(c, r), p10 = f.SamplePosition(c + 1, r), p01 = f.SamplePosition(c, r + 1),
                    p11 = f.SamplePosition(c + 1, r + 1);
            const Vector3 tris[2][3] = {{p00, p01, p10}, {p10, p01, p11}};
            for (const auto& tri : tris) {
                Vector3 n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
                float denom = Dot(n, d);
                if (denom >= 0) continue;
                float hit = Dot(n, tri[0] - o) / denom;
                if (hit < 0 || hit > maxT || hit >= best) continue;
                Vector3 p = o + d * hit;
                // Inside when on the inner side of all three edges (seen from above).
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    Vector3 e = tri[(k + 1) % 3] - tri[k];
                    if (Dot(Cross(e, p - tri[k]), n) < -1e-4f * n.Magnitude()) inside = false;
                }
                if (inside) best = hit;
            }
        }
    if (!(best <= maxT)) return false;
    *t = best;
    return true;
}

TEST(HeightFieldTest, RaysMeetTheSameTrianglesAsThePlainSearch) {
    std::shared_ptr<HeightField> f = Shaped();
    Random random(5);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        Vector3 o{random.Range(-25.0f, 25.0f), random.Range(-2.0f, 8.0f), random.Range(-20.0f, 20.0f)};
        Vector3 d =
            Vector3{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 0.3f), random.Range(-1.0f, 1.0f)}.Normalized();
        if (i % 10 == 0) d = Vector3::Down();  // straight down: one cell only
        float fast = 0, plain = 0;
        Vector3 n;
        bool a = f->Raycast(o, d, 60, &fast, &n);
        bool b = BruteRay(*f, o, d, 60, &plain);
        ASSERT_EQ(a, b) << "ray " << i;
        if (!a) continue;
        ++hits;
        EXPECT_NEAR(fast, plain, 1e-3f) << "ray " << i;
        EXPECT_GT(n.y, 0);
    }
    EXPECT_GT(hits, 100);
}

TEST(HeightFieldTest, HeightsFollowTheTrianglesAndShapes) {
    std::shared_ptr<HeightField> f = Shaped();
    // A ray straight down lands at HeightAt, between samples too.
    for (Vector3 p : {Vector3{-8, 0, 4}, Vector3{-7.3f, 0, 4.6f}, Vector3{9.5f, 0, -5.2f}, Vector3{0.25f, 0, -10}}) {
        float t;
        Vector3 n;
        ASSERT_TRUE(f->Raycast({p.x, 20, p.z}, Vector3::Down(), 40, &t, &n));
        EXPECT_NEAR(20 - t, f->HeightAt(p.x, p.z), 1e-4f);
        EXPECT_NEAR(Dot(n, f->NormalAt(p.x, p.z)), 1, 1e-4f);
    }
    EXPECT_NEAR(f->HeightAt(-8, 4), 3, 0.25f);                  // the hilltop
    EXPECT_LT(f->HeightAt(9, -5), -1.0f);                       // the crater's floor
    EXPECT_GT(f->HeightAt(9 + 4, -5), f->HeightAt(9 + 6, -5));  // its rim stands up
    EXPECT_LT(f->HeightAt(0, -10), -1.0f);                      // the trench
    EXPECT_NEAR(f->HeightAt(-100, 100), f->At(0, f->Rows() - 1), 1e-6f) << "outside: the nearest edge";
    // From underground a ray passes up through the surface.
    float t;
    Vector3 n;
    EXPECT_FALSE(f->Raycast({-8, -5, 4}, Vector3::Up(), 40, &t, &n));
}

TEST(HeightFieldTest, AGreyPictureGivesHeightsWithItsTopRowFar) {
    // 2 x 2 texels: top row black, bottom row white.
    const uint8_t rgba[16] = {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    HeightField f(3, 3, 10, 10);
    f.SetFromGrey(rgba, 2, 2, 4);
    EXPECT_FLOAT_EQ(f.HeightAt(0, -5), 4);  // near edge (-z): the picture's bottom row
    EXPECT_FLOAT_EQ(f.HeightAt(0, 5), 0);
    EXPECT_FLOAT_EQ(f.HeightAt(0, 0), 2);
}

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    // Terrain at `position`, turned and scaled, shaped by Shaped().
    Terrain* Ground(Vector3 position = {}, Quaternion rotation = {}, Vector3 scale = Vector3::One()) {
        GameObject* g = engine_.CreateObject("Ground");
        g->transform()->SetPosition(position);
        g->transform()->SetRotation(rotation);
        g->transform()->SetLocalScale(scale);
        auto* terrain = g->AddComponent<Terrain>();
        terrain->SetHeights(Shaped());
        return terrain;
    }
    Engine engine_;
};

TEST_F(TerrainTest, RayCastsHitTheGroundWhereverTheObjectIsPlaced) {
    struct Row {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    } rows[] = {
        {{0, 0, 0}, Quaternion::Identity(), {1, 1, 1}},
        {{100, -3, 50}, Quaternion::Euler(0, 30, 0), {1, 1, 1}},
        {{-20, 2, 0}, Quaternion::Euler(0, -90, 0), {2, 0.5f, 1.5f}},
    };
    for (const Row& row : rows) {
        engine_.DestroySceneObjects();
        Terrain* terrain = Ground(row.position, row.rotation, row.scale);
        const HeightField& f = *terrain->Heights();
        for (Vector3 local : {Vector3{-8, 0, 4}, Vector3{9, 0, -5}, Vector3{3.3f, 0, -10}, Vector3{12.5f, 0, 7.7f}}) {
            Vector3 s = row.scale;
            Vector3 expected =
                row.position + row.rotation * Vector3{local.x * s.x, f.HeightAt(local.x, local.z) * s.y, local.z * s.z};
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(expected + Vector3{0, 30, 0}, Vector3::Down(), &hit, 60));
            EXPECT_NEAR(hit.point.y, expected.y, 1e-3f);
            EXPECT_NEAR(terrain->GroundHeight(expected), expected.y, 1e-3f);
            EXPECT_EQ(hit.collider, terrain->gameObject()->GetComponent<TerrainCollider>());
            EXPECT_GT(hit.normal.y, 0.3f);
        }
        // Slanting down from far away along the ground, a ray meets the hill's side.
        Vector3 hilltop = row.position + row.rotation * Vector3{-8 * row.scale.x, 3 * row.scale.y, 4 * row.scale.z};
        Vector3 from = hilltop + row.rotation * Vector3{0, 10, -40};
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(from, (hilltop - from).Normalized(), &hit, 80));
        EXPECT_LT(hit.distance, Distance(from, hilltop) + 2);
        EXPECT_NEAR(hit.point.y, terrain->GroundHeight(hit.point), 1e-3f);
    }
}

TEST_F(TerrainTest, BodiesAndTheMoverStandOnTheShapeTheRaysSee) {
    Terrain* terrain = Ground({5, 1, -2});
    // A ball dropped on the crater's rim comes to rest on the surface (Bullet's field is placed
    // where the rays see it).
    GameObject* ball = engine_.CreateObject("Ball");
    ball->transform()->SetPosition({5 + 11, 9, -2 - 5});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* body = ball->AddComponent<Rigidbody>();
    // A player's mover walks from the flat up over the hilltop.
    GameObject* walker = engine_.CreateObject("Walker");
    walker->transform()->SetPosition({5 - 20, 2, -2 + 4});
    auto* mover = walker->AddComponent<CharacterMover>();
    float highest = -100;
    for (int i = 0; i < 300; ++i) {
        engine_.Step(0.02);
        mover->Move(Vector3{4 * 0.02f, -0.5f, 0});
        highest = std::max(highest, walker->transform()->Position().y);
    }
    Vector3 p = ball->transform()->Position();
    EXPECT_LT(body->Velocity().Magnitude(), 3.0f);
    // Resting or rolling, it stays on the ground: its centre one radius above the surface.
    EXPECT_NEAR(p.y - terrain->GroundHeight(p), 0.5f, 0.15f);
    EXPECT_GT(highest, 1 + 2.5f) << "the mover went up the hill";
    Vector3 w = walker->transform()->Position();
    EXPECT_GT(w.x, 5 - 20 + 20) << "and over it";
    EXPECT_NEAR(w.y, terrain->GroundHeight(w), 0.1f);
    EXPECT_TRUE(mover->IsGrounded());
}

TEST_F(TerrainTest, AHeightMapGivesTheGridAndTheCollider) {
    // Made in code the way a loaded picture is: 3 x 2 texels, white at the near left.
    std::vector<uint8_t> px = {0,   0,   0,   255, 0, 0, 0, 255, 0, 0, 0, 255,
                               255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    GameObject* g = engine_.CreateObject("Mapped");
    g->SetActive(false);
    auto* terrain = g->AddComponent<Terrain>();
    terrain->heightMap = AssetRef<Texture>(Texture::Create("map", 3, 2, px));
    terrain->size = {20, 5, 10};
    terrain->smoothing = 0;
    g->SetActive(true);
    ASSERT_TRUE(terrain->Heights());
    EXPECT_EQ(terrain->Heights()->Columns(), 3);
    EXPECT_EQ(terrain->Heights()->Rows(), 2);
    EXPECT_FLOAT_EQ(terrain->GroundHeight({-10, 0, -5}), 5);
    EXPECT_FLOAT_EQ(terrain->GroundHeight({10, 0, 5}), 0);
    auto* collider = g->GetComponent<TerrainCollider>();
    ASSERT_TRUE(collider);
    EXPECT_EQ(collider->Heights(), terrain->Heights());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-9.99f, 10, -4.99f}, Vector3::Down(), &hit));
    EXPECT_NEAR(hit.point.y, 5, 0.02f);

    // Generated: flat without roughness, the same bumps for the same seed.
    GameObject* a = engine_.CreateObject("A");
    a->SetActive(false);
    auto* ta = a->AddComponent<Terrain>();
    ta->resolution = 33;
    ta->roughness = 0.5f;
    ta->seed = 4;
    a->SetActive(true);
    HeightField again = ta->Build();
    EXPECT_EQ(again.Heights(), ta->Heights()->Heights());
    EXPECT_GT(again.MaxHeight() - again.MinHeight(), 0.2f);
    EXPECT_LE(again.MaxHeight(), 0.5f);
}

TEST_F(TerrainTest, ItsMeshHasTheFieldsTrianglesFacingUpAndLayerWeights) {
    std::shared_ptr<HeightField> f = Shaped();
    std::shared_ptr<Mesh> mesh = Terrain::BuildMesh(*f, 4);
    ASSERT_EQ(mesh->Vertices().size(), 41u * 31u);
    ASSERT_EQ(mesh->TriangleCount(), 40u * 30u * 2u);
    for (size_t i = 0; i < mesh->Indices().size(); i += 3) {
        const auto& v = mesh->Vertices();
        Vector3 a = v[mesh->Indices()[i]].position, b = v[mesh->Indices()[i + 1]].position,
                c = v[mesh->Indices()[i + 2]].position;
        // Front faces: Cross(b - a, c - a) points into the ground.
        ASSERT_LT(Cross(b - a, c - a).y, 0) << "triangle " << i / 3;
    }
    for (const Mesh::Vertex& v : mesh->Vertices()) {
        EXPECT_NEAR(v.color.r + v.color.g + v.color.b + v.color.a, 1, 1e-4f);
        EXPECT_NEAR(v.position.y, f->HeightAt(v.position.x, v.position.z), 1e-4f);
    }
    // The trench floor is mud, the flat is grass.
    auto nearest = [&](float x, float z) {
        const Mesh::Vertex* best = nullptr;
        for (const Mesh::Vertex& v : mesh->Vertices())
            if (!best ||
                Distance(v.position, {x, v.position.y, z}) < Distance(best->position, {x, best->position.y, z}))
                best = &v;
        return *best;
    };
    EXPECT_GT(nearest(0, -10).color.b, 0.5f);
    EXPECT_GT(nearest(14, 12).color.r, 0.5f);
}

// The mesh comes in patches of about 12 m (its parts), which together hold every triangle once;
// each patch's bounds hold its triangles.
TEST_F(TerrainTest, ItsMeshComesInPatchesThatHoldEveryTriangleOnce) {
    std::shared_ptr<HeightField> f = Shaped();  // 40 x 30 cells of 1 m
    std::shared_ptr<Mesh> mesh = Terrain::BuildMesh(*f, 4);
    const auto& parts = mesh->Parts();
    ASSERT_EQ(parts.size(), 4u * 3u) << "12-cell patches: 12 + 12 + 12 + 4 across, 12 + 12 + 6 along";
    uint32_t next = 0;
    std::set<std::array<uint32_t, 3>> seen;
    for (const Mesh::Part& p : parts) {
        EXPECT_EQ(p.firstIndex, next) << "in order, without gaps";
        next = p.firstIndex + p.indexCount;
        for (uint32_t i = p.firstIndex; i < next; i += 3) {
            std::array<uint32_t, 3> t{mesh->Indices()[i], mesh->Indices()[i + 1], mesh->Indices()[i + 2]};
            EXPECT_TRUE(seen.insert(t).second) << "triangle " << i / 3 << " twice";
            for (uint32_t v : t) {
                Vector3 q = mesh->Vertices()[v].position;
                EXPECT_LE(Distance(p.bounds.ClosestPoint(q), q), 1e-4f);
            }
        }
        EXPECT_LE(p.bounds.size.x, 12.01f);
        EXPECT_LE(p.bounds.size.z, 12.01f);
    }
    EXPECT_EQ(next, mesh->Indices().size());
    // Parts that overlap or run past the triangles are refused: the mesh is then drawn whole.
    Log::Clear();
    std::vector<Mesh::Part> bad{{0, 6, {}}, {3, 6, {}}};
    Mesh overlapping("bad", mesh->Vertices(), {0, 1, 2, 1, 2, 3, 2, 3, 4}, bad);
    EXPECT_TRUE(overlapping.Parts().empty());
    Mesh past("past", mesh->Vertices(), {0, 1, 2}, {{0, 6, {}}});
    EXPECT_TRUE(past.Parts().empty());
    EXPECT_TRUE(Log::Contains("mesh bad: its parts overlap or run past its triangles; drawn whole"));
}

// Seen from above, level terrain tells the renderer where it hides the sky: its rectangle and
// its lowest height; not from below it, nor from beside it, nor turned or hidden.
TEST_F(TerrainTest, ItCoversTheSkyBelowAnEyeAboveIt) {
    Terrain* t = Ground({5, 1, -2}, {}, {2, 1, 1});  // 80 x 30 m
    ASSERT_TRUE(engine_.Get<RenderWorld>().Grounds().size() == 1u);
    FrameGround g;
    Vector3 eye{5, 1 + t->Heights()->MaxHeight() + 2, -2};
    ASSERT_TRUE(t->CoverBelow(eye, &g));
    EXPECT_TRUE(g.known);
    EXPECT_FLOAT_EQ(g.minX, 5 - 40);
    EXPECT_FLOAT_EQ(g.maxX, 5 + 40);
    EXPECT_FLOAT_EQ(g.minZ, -2 - 15);
    EXPECT_FLOAT_EQ(g.maxZ, -2 + 15);
    EXPECT_FLOAT_EQ(g.lowest, 1 + t->Heights()->MinHeight());
    EXPECT_FALSE(t->CoverBelow({5, t->GroundHeight({5, 0, -2}) - 0.5f, -2}, &g)) << "under the ground";
    EXPECT_FALSE(t->CoverBelow({5, 50, 20}, &g)) << "beside the field";
    t->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_FALSE(t->CoverBelow(eye, &g)) << "turned";
    t->transform()->SetRotation({});
    t->gameObject()->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_FALSE(t->CoverBelow(eye, &g)) << "not drawn";
    t->gameObject()->GetComponent<MeshRenderer>()->SetEnabled(true);
    EXPECT_TRUE(t->CoverBelow(eye, &g));
    engine_.Destroy(t->gameObject());
    engine_.Step(1.0 / 60);
    EXPECT_TRUE(engine_.Get<RenderWorld>().Grounds().empty());
}

}  // namespace
}  // namespace bh

namespace bh {
namespace {

// Writes the names of what enters its object's trigger.
class TerrainTestListener : public Component {
    BH_COMPONENT(TerrainTestListener, Component)
public:
    std::vector<std::string>* out = nullptr;
    void OnTriggerEnter(Collider* other) override { out->push_back(other->gameObject()->Name()); }
};
BH_REGISTER(TerrainTestListener)
void TerrainTestListener::Reflect(TypeBuilder<TerrainTestListener>&) {}

TEST_F(TerrainTest, TriggersOnTheGroundSeeWhatEntersThemButNotTheGround) {
    Ground();
    GameObject* zone = engine_.CreateObject("Zone");
    zone->transform()->SetPosition({15, 0, 10});  // half under the ground
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 4, 6};
    std::vector<std::string> entered;
    GameObject* walker = engine_.CreateObject("Walker");
    walker->transform()->SetPosition({15, 5, 10});
    walker->AddComponent<SphereCollider>()->radius = 0.4f;
    walker->AddComponent<Rigidbody>();
    auto* probe = zone->AddComponent<TerrainTestListener>();
    probe->out = &entered;
    for (int i = 0; i < 100; ++i) engine_.Step(0.02);
    EXPECT_EQ(entered, std::vector<std::string>{"Walker"});
}

}  // namespace
}  // namespace bh
