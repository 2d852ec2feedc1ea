/*
 * Builds a height field from a grey map or generated noise and gives a game object its ground from
 * it. OnCreate calls Build unless heights were set earlier, then SetHeights passes the one shared
 * field to the collider and turns it into a drawn mesh. BuildMesh chooses four blend weights per
 * vertex, and BakeLayers reads those same weights to paint one colour map. GroundHeight and
 * CoverBelow answer queries from the stored field, allowing for the object's transform.
 */
#include "platform/terrain/terrain.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/frame_packet.h"
#include "platform/render/renderer.h"

namespace bh {
namespace {

// Eases from 0 at e0 to 1 at e1, flat at both ends. The edges must differ, as their gap is the
// divisor.
float SmoothStep(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Needed beside the sign tests in Build: a NaN compares false with everything, so `s.x <= 0` alone
// would let it through.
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

// The order matters: noise is added on top of the map's heights, and smoothing comes last, so it
// softens the noise as well as the map's grey steps.
HeightField Terrain::Build() const {
    Vector3 s = size;
    if (!Finite(s) || s.x <= 0 || s.z <= 0) {
        Log::Error("Terrain on " + gameObject()->Name() +
                   ": size must be positive across and along; using 100 x 100 m");
        // A usable height is kept when only the ground sides are wrong: {0, 6, 50} becomes {100,
        // 6, 100}. If a component is not finite and it is y, the height becomes 10.
        s = {100, Finite(s) ? s.y : 10, 100};
    }
    const Texture* map = heightMap.Get();
    // A map needs two texels each way to span a cell; a smaller one is passed over and the ground
    // is generated at `resolution`.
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
    // Heights given through SetHeights before creation are kept; the fields are read only when
    // there are none.
    if (!heights_) heights_ = std::make_shared<const HeightField>(Build());
    SetHeights(heights_);
    // Registered as the GroundSurface base, whose address may differ from the component's own.
    // OnDestroyed makes the same cast so that it removes the same pointer.
    engine().Get<RenderWorld>().Add(static_cast<const GroundSurface*>(this));
}

void Terrain::OnDestroyed() {
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(static_cast<const GroundSurface*>(this));
}

bool Terrain::CoverBelow(Vector3 eye, FrameGround* out) const {
    // Each early return leaves `out` untouched, so it may be read only after a true result.
    if (!heights_ || heights_->Empty() || !IsActiveAndEnabled()) return false;
    const auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    if (!renderer || !renderer->IsVisible() || !renderer->CustomMesh()) return false;
    Transform* t = transform();
    Quaternion r = t->Rotation();
    Vector3 s = t->LossyScale();
    // The rectangle handed out has its sides along the world axes, so a turned object cannot be
    // described by it. With x, y and z of the quaternion near 0, the rotation is as good as none.
    if (std::fabs(r.x) > 1e-5f || std::fabs(r.y) > 1e-5f || std::fabs(r.z) > 1e-5f || s.x <= 0 || s.y <= 0 || s.z <= 0)
        return false;
    Vector3 p = t->Position();
    float halfX = heights_->SizeX() * 0.5f * s.x, halfZ = heights_->SizeZ() * 0.5f * s.z;
    // The outline itself counts as outside.
    if (std::fabs(eye.x - p.x) >= halfX || std::fabs(eye.z - p.z) >= halfZ) return false;
    if (eye.y <= GroundHeight(eye)) return false;
    *out = {true, p.x - halfX, p.x + halfX, p.z - halfZ, p.z + halfZ, p.y + heights_->MinHeight() * s.y};
    return true;
}

// Takes the pointer by value, so OnCreate can pass `heights_` itself and have it moved back in.
void Terrain::SetHeights(std::shared_ptr<const HeightField> heights) {
    heights_ = std::move(heights);
    auto* collider = gameObject()->GetComponent<TerrainCollider>();
    if (!collider) collider = gameObject()->AddComponent<TerrainCollider>();
    collider->SetHeights(heights_);
    if (!heights_) return;
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
    std::shared_ptr<Mesh> mesh = BuildMesh(*heights_, tile);
    renderer->SetCastsShadows(false);
    // Set before the baked map, because the map goes on whatever material the renderer holds by
    // then.
    if (material) renderer->SetSharedMaterial(material);
    if (std::shared_ptr<Texture> baked = BakeLayers(*heights_, layers, tile)) {
        // The colour map spans the field once: the mesh's coordinates run 0..1 across it, and
        // its vertex colours (the weights, now in the map) go back to white.
        std::vector<Mesh::Vertex> vertices = mesh->Vertices();
        for (Mesh::Vertex& v : vertices) {
            // On a field 120 m across, x = -60 gives 0 and x = +60 gives 1. The far +z edge gets
            // 1, matching the top row that BakeLayers paints there.
            v.uv = {v.position.x / heights_->SizeX() + 0.5f, v.position.z / heights_->SizeZ() + 0.5f};
            v.color = Color::White();
        }
        mesh = std::make_shared<Mesh>("terrain", std::move(vertices), mesh->Indices(), mesh->Parts());
        renderer->GetMaterial()->SetMainTexture(AssetRef<Texture>(baked));
    }
    renderer->SetMesh(mesh);
}

float Terrain::GroundHeight(Vector3 world) const {
    Transform* t = transform();
    if (!heights_) return t->Position().y;
    // Undoes position and rotation; scale is divided out below. At a scale of 2, a point 10 m
    // across reads the field at 5.
    Vector3 local = t->Rotation().Inverse() * (world - t->Position());
    Vector3 s = t->LossyScale();
    // The floor of 1e-6 keeps a scale of zero from dividing by zero.
    float sx = std::max(std::fabs(s.x), 1e-6f), sy = std::max(std::fabs(s.y), 1e-6f),
          sz = std::max(std::fabs(s.z), 1e-6f);
    float h = heights_->HeightAt(local.x / sx, local.z / sz);
    return (t->Position() + t->Rotation() * Vector3{local.x, h * sy, local.z}).y;
}

std::shared_ptr<Texture> Terrain::BakeLayers(const HeightField& f, const std::vector<AssetRef<Texture>>& layers,
                                             float tile) {
    // At most four, one for each weight channel of a vertex colour.
    std::vector<const Texture*> usable;
    for (const AssetRef<Texture>& l : layers)
        if (l && l->Width() > 0 && l->Height() > 0 && usable.size() < 4) usable.push_back(l.Get());
    if (usable.empty() || f.Empty()) return nullptr;
    // Written as a negation so that NaN falls back to 4 as well.
    if (!(tile > 0)) tile = 4;
    // Built here only for its vertex colours, so the map and the mesh cannot disagree about the
    // weights.
    std::shared_ptr<Mesh> mesh = BuildMesh(f, tile);
    const auto& v = mesh->Vertices();
    // A texel per 0.25 m, kept within 2 to 1024: 120 m gives 480 texels, while 300 m would give
    // 1200 and is held at 1024.
    int w = std::min(1024, std::max(2, static_cast<int>(std::ceil(f.SizeX() / 0.25f))));
    int h = std::min(1024, std::max(2, static_cast<int>(std::ceil(f.SizeZ() / 0.25f))));
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Relies on BuildMesh storing vertices row by row. Clamping repeats the border sample where a
    // texel's c + 1 or r + 1 would leave the field.
    auto weight = [&](int c, int r) -> const Color& {
        c = Clamp(c, 0, f.Columns() - 1);
        r = Clamp(r, 0, f.Rows() - 1);
        return v[static_cast<size_t>(r) * static_cast<size_t>(f.Columns()) + static_cast<size_t>(c)].color;
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Texel centres: on 120 m with 480 texels the first lies at x = -59.875. Rows run the
            // other way, from +z down, while sample rows count up from -z.
            float x = -f.SizeX() * 0.5f + (static_cast<float>(i) + 0.5f) * f.SizeX() / static_cast<float>(w);
            float z = f.SizeZ() * 0.5f - (static_cast<float>(j) + 0.5f) * f.SizeZ() / static_cast<float>(h);
            // The vertex weights, bilinear between the samples around the point.
            float gx = (x + f.SizeX() * 0.5f) / f.CellX(), gz = (z + f.SizeZ() * 0.5f) / f.CellZ();
            int c = static_cast<int>(std::floor(gx)), r = static_cast<int>(std::floor(gz));
            float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
            float wt[4] = {0, 0, 0, 0};
            const Color* corner[4] = {&weight(c, r), &weight(c + 1, r), &weight(c, r + 1), &weight(c + 1, r + 1)};
            // The four shares add up to 1: fx = 0.25 and fz = 0.5 give 0.375, 0.125, 0.375 and
            // 0.125.
            float k[4] = {(1 - fx) * (1 - fz), fx * (1 - fz), (1 - fx) * fz, fx * fz};
            for (int q = 0; q < 4; ++q) {
                wt[0] += corner[q]->r * k[q];
                wt[1] += corner[q]->g * k[q];
                wt[2] += corner[q]->b * k[q];
                wt[3] += corner[q]->a * k[q];
            }
            float sum = 0, rgb[3] = {0, 0, 0};
            for (size_t l = 0; l < usable.size(); ++l) {
                if (wt[l] <= 0) continue;
                // Two reads half a texel apart soften the layer's grain at this scale.
                Color a = usable[l]->Sample({x / tile, z / tile});
                Color b = usable[l]->Sample({(x + 0.125f) / tile, (z + 0.125f) / tile});
                rgb[0] += wt[l] * (a.r + b.r) * 0.5f;
                rgb[1] += wt[l] * (a.g + b.g) * 0.5f;
                rgb[2] += wt[l] * (a.b + b.b) * 0.5f;
                // Only layers that exist count towards the sum, so dividing by it keeps full
                // brightness. With two layers and weights 0.6, 0, 0.4, 0 the sum is 0.6 and the
                // texel is pure first layer. Where no present layer has weight, the texel turns
                // white.
                sum += wt[l];
            }
            uint8_t* out = &rgba[(static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)) * 4];
            for (int q = 0; q < 3; ++q)
                out[q] = static_cast<uint8_t>(std::lround(Clamp01(sum > 0 ? rgb[q] / sum : 1.0f) * 255));
            out[3] = 255;
        }
    return Texture::Create("terrain colour", w, h, std::move(rgba));
}

std::shared_ptr<Mesh> Terrain::BuildMesh(const HeightField& f, float tile) {
    if (!(tile > 0)) tile = 4;
    std::vector<Mesh::Vertex> vertices;
    std::vector<uint32_t> indices;
    // Must come before the mean, which divides by the number of heights.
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
            // For a unit normal, 1 - y is 0.18 at a slope of about 35 degrees and 0.4 at about 53,
            // so stone fades in between those.
            float steep = SmoothStep(0.18f, 0.4f, 1 - v.normal.y);
            float dug = SmoothStep(0.25f, 0.9f, base - v.position.y) * (1 - steep);
            // Thrown-up earth: crater rims and spoil, not whole hills (those stay grass).
            float rise = v.position.y - base;
            // Level ground 1 m above the mean is halfway through the fade-out: 0.5 sand, 0.5
            // grass.
            float raised = SmoothStep(0.12f, 0.3f, rise) * (1 - SmoothStep(0.7f, 1.3f, rise)) * (1 - steep);
            float grass = std::max(0.0f, 1 - steep - dug - raised);
            // Cannot be zero: dug needs ground below the mean and raised needs it above, so at
            // most one of them shares with steep, and grass fills the rest up to 1.
            float total = grass + raised + dug + steep;
            v.color = {grass / total, raised / total, dug / total, steep / total};
            vertices.push_back(v);
        }
    indices.reserve(static_cast<size_t>(f.Columns() - 1) * static_cast<size_t>(f.Rows() - 1) * 6);
    // Must match the order in which the vertices were pushed above, row by row.
    auto at = [&](int c, int r) { return static_cast<uint32_t>(r * f.Columns() + c); };
    // In patches of about kPatchSize a side, each a part of the mesh, so what is out of sight is
    // left out and each patch is shaded as it needs (Mesh::Part).
    int patchColumns = Clamp(static_cast<int>(std::lround(kPatchSize / f.CellX())), 4, 64);
    int patchRows = Clamp(static_cast<int>(std::lround(kPatchSize / f.CellZ())), 4, 64);
    std::vector<Mesh::Part> parts;
    // Neighbouring patches share their border vertices, so no seam opens. The last patch takes
    // what is left: 100 cells in twelves make eight full patches and one of 4.
    for (int r0 = 0; r0 + 1 < f.Rows(); r0 += patchRows)
        for (int c0 = 0; c0 + 1 < f.Columns(); c0 += patchColumns) {
            Mesh::Part part;
            part.firstIndex = static_cast<uint32_t>(indices.size());
            for (int r = r0; r + 1 < f.Rows() && r < r0 + patchRows; ++r)
                for (int c = c0; c + 1 < f.Columns() && c < c0 + patchColumns; ++c) {
                    // The same split as the collider, wound counter-clockwise on screen seen from above.
                    indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r), at(c + 1, r + 1),
                                                   at(c, r + 1)});
                }
            // Each part is one unbroken run of indices, which is why a patch is finished before
            // the next begins.
            part.indexCount = static_cast<uint32_t>(indices.size()) - part.firstIndex;
            parts.push_back(part);
        }
    return std::make_shared<Mesh>("terrain", std::move(vertices), std::move(indices), std::move(parts));
}

}  // namespace bh
