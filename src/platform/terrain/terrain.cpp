#include "platform/terrain/terrain.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

float SmoothStep(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

BH_REGISTER(Terrain)
void Terrain::Reflect(TypeBuilder<Terrain>& t) {
    t.Field("size", &Terrain::size);
    t.Field("heightMap", &Terrain::heightMap);
    t.Field("resolution", &Terrain::resolution);
    t.Field("smoothing", &Terrain::smoothing);
    t.Field("roughness", &Terrain::roughness);
    t.Field("roughnessScale", &Terrain::roughnessScale);
    t.Field("seed", &Terrain::seed);
    t.Field("material", &Terrain::material);
    t.Field("layers", &Terrain::layers);
    t.Field("tile", &Terrain::tile);
}

HeightField Terrain::Build() const {
    Vector3 s = size;
    if (!Finite(s) || s.x <= 0 || s.z <= 0) {
        Log::Error("Terrain on " + gameObject()->Name() + ": size must be positive across and along; using 100 x 100 m");
        s = {100, Finite(s) ? s.y : 10, 100};
    }
    const Texture* map = heightMap.Get();
    bool useMap = map && map->Width() >= 2 && map->Height() >= 2;
    int columns = useMap ? map->Width() : resolution;
    int rows = useMap ? map->Height() : resolution;
    if (columns > HeightField::kMaxSamples || rows > HeightField::kMaxSamples)
        Log::Error("Terrain on " + gameObject()->Name() + ": more than " + std::to_string(HeightField::kMaxSamples) +
                   " samples a side; the height map is resampled");
    HeightField field(columns, rows, s.x, s.z);
    if (useMap) field.SetFromGrey(map->Pixels().data(), map->Width(), map->Height(), s.y);
    if (roughness != 0) field.AddNoise(static_cast<uint32_t>(seed), roughness, roughnessScale);
    field.Smooth(Clamp(smoothing, 0, 8));
    return field;
}

void Terrain::OnCreate() {
    if (!heights_) heights_ = std::make_shared<const HeightField>(Build());
    SetHeights(heights_);
}

void Terrain::SetHeights(std::shared_ptr<const HeightField> heights) {
    heights_ = std::move(heights);
    auto* collider = gameObject()->GetComponent<TerrainCollider>();
    if (!collider) collider = gameObject()->AddComponent<TerrainCollider>();
    collider->SetHeights(heights_);
    if (!heights_) return;
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
    renderer->SetMesh(BuildMesh(*heights_, tile));
    if (material) renderer->SetSharedMaterial(material);
    if (!layers.empty()) renderer->GetMaterial()->SetLayers(layers);
}

float Terrain::GroundHeight(Vector3 world) const {
    Transform* t = transform();
    if (!heights_) return t->Position().y;
    Vector3 local = t->Rotation().Inverse() * (world - t->Position());
    Vector3 s = t->LossyScale();
    float sx = std::max(std::fabs(s.x), 1e-6f), sy = std::max(std::fabs(s.y), 1e-6f), sz = std::max(std::fabs(s.z), 1e-6f);
    float h = heights_->HeightAt(local.x / sx, local.z / sz);
    return (t->Position() + t->Rotation() * Vector3{local.x, h * sy, local.z}).y;
}

std::shared_ptr<Mesh> Terrain::BuildMesh(const HeightField& f, float tile) {
    if (!(tile > 0)) tile = 4;
    std::vector<Mesh::Vertex> vertices;
    std::vector<uint32_t> indices;
    if (f.Empty()) return std::make_shared<Mesh>("terrain", vertices, indices);
    // The usual ground level: the mean height; what lies well below it is dug (mud), what
    // rises a little above it is thrown-up earth (sand), steep slopes are bare stone.
    double sum = 0;
    for (float h : f.Heights()) sum += h;
    float base = static_cast<float>(sum / static_cast<double>(f.Heights().size()));
    vertices.reserve(f.Heights().size());
    for (int r = 0; r < f.Rows(); ++r)
        for (int c = 0; c < f.Columns(); ++c) {
            Mesh::Vertex v;
            v.position = f.SamplePosition(c, r);
            v.normal = f.SampleNormal(c, r);
            v.uv = {v.position.x / tile, v.position.z / tile};
            float steep = SmoothStep(0.18f, 0.4f, 1 - v.normal.y);
            float dug = SmoothStep(0.25f, 0.9f, base - v.position.y) * (1 - steep);
            // Thrown-up earth: crater rims and spoil, not whole hills (those stay grass).
            float rise = v.position.y - base;
            float raised = SmoothStep(0.12f, 0.3f, rise) * (1 - SmoothStep(0.7f, 1.3f, rise)) * (1 - steep);
            float grass = std::max(0.0f, 1 - steep - dug - raised);
            float total = grass + raised + dug + steep;
            v.color = {grass / total, raised / total, dug / total, steep / total};
            vertices.push_back(v);
        }
    indices.reserve(static_cast<size_t>(f.Columns() - 1) * static_cast<size_t>(f.Rows() - 1) * 6);
    auto at = [&](int c, int r) { return static_cast<uint32_t>(r * f.Columns() + c); };
    for (int r = 0; r + 1 < f.Rows(); ++r)
        for (int c = 0; c + 1 < f.Columns(); ++c) {
            // The same split as the collider, wound counter-clockwise on screen seen from above.
            indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    return std::make_shared<Mesh>("terrain", std::move(vertices), std::move(indices));
}

}  // namespace bh
