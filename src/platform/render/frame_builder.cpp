/*
 * Turns the engine's current state into a FramePacket that holds what one frame draws. Build
 * resets the packet, lets BuildScene fill the view, light, atmosphere and batches when there is a
 * camera, and then adds the GUI elements with or without one. BuildScene sorts the visible items
 * into batches by key, and SplitParts then cuts batches of large meshes into the parts that can be
 * seen, so it needs the view, light, instances and batches finished first. The working lists are
 * members that are refilled for each scene, and the frame counter paces new attempts to load
 * missing GUI textures.
 */
#include "platform/render/frame_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/font.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_text.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality.h"
#include "platform/render/sky.h"
#include "platform/render/texture.h"

namespace bh {
namespace {

// Clamping first keeps the rounded result within a byte: 0.5 gives 127.5, which rounds to 128, and
// 1.7 gives 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

void SetBytes(uint8_t out[4], Color c) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

Color Tinted(Color c, Color tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }

template <typename F>
void ForCorners(const Bounds& b, F&& f) {
    Vector3 lo = b.Min(), hi = b.Max();
    // The three low bits of i choose the low or high side on each axis: 5 is binary 101 and gives
    // hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i) f(Vector3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
}

// The box around a box carried by a world matrix.
Bounds Carried(const Matrix4& world, const Bounds& local) {
    // The box starts inside out, so the first corner replaces both ends. The result is aligned to
    // the axes and can be larger than the turned box: a unit cube turned 45 degrees about y
    // becomes about 1.414 wide in x and z.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    ForCorners(local, [&](Vector3 c) {
        Vector3 p = world.MultiplyPoint(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    });
    return {(lo + hi) * 0.5f, hi - lo};
}

// False when the box lies wholly outside one of the view's clip planes.
bool MayBeInView(const Matrix4& viewProjection, const Bounds& b) {
    // Counts the corners beyond each plane in clip space, without dividing by w, so corners behind
    // the camera need no special case. A box is rejected only when all eight are beyond the same
    // plane; one that passes outside near an edge of the view may therefore be kept, which costs a
    // draw but loses nothing visible.
    int outside[6] = {};
    ForCorners(b, [&](Vector3 c) {
        const Matrix4& m = viewProjection;
        float x = m.At(0, 0) * c.x + m.At(0, 1) * c.y + m.At(0, 2) * c.z + m.At(0, 3);
        float y = m.At(1, 0) * c.x + m.At(1, 1) * c.y + m.At(1, 2) * c.z + m.At(1, 3);
        float z = m.At(2, 0) * c.x + m.At(2, 1) * c.y + m.At(2, 2) * c.z + m.At(2, 3);
        float w = m.At(3, 0) * c.x + m.At(3, 1) * c.y + m.At(3, 2) * c.z + m.At(3, 3);
        outside[0] += x < -w;
        outside[1] += x > w;
        outside[2] += y < -w;
        outside[3] += y > w;
        outside[4] += z < -w;
        outside[5] += z > w;
    });
    for (int n : outside)
        if (n == 8) return false;
    return true;
}

}  // namespace

// Fits the light's orthographic box around a sphere that holds the eight corners of the view, cut
// off at kShadowDistance. A sphere keeps its size when the camera turns, so the texel size depends
// on the lens and the map size and not on where the camera looks.
ShadowFit FitShadow(const FrameView& view, Quaternion lightRotation, int mapSize) {
    ShadowFit fit;
    // The light's view is placed at the world origin, not at the camera, so the texel grid used
    // below stays fixed in the world while the camera moves.
    Matrix4 lightView = Matrix4::TRS({}, lightRotation, Vector3::One()).RigidInverse();
    float nearD = view.nearClip, farD = std::min(view.farClip, kShadowDistance);
    float tanHalf = std::tan(view.fieldOfView * 0.5f * kDeg2Rad);
    Vector3 centre{}, corners[8];
    int n = 0;
    for (float dist : {nearD, farD})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                corners[n] = view.position +
                             view.rotation * Vector3{sx * dist * tanHalf * view.aspect, sy * dist * tanHalf, dist};
                centre += corners[n++];
            }
    centre = centre / 8.0f;
    float radius = 0;
    for (const Vector3& c : corners) radius = std::max(radius, Distance(c, centre));
    // Rounding up to a whole unit absorbs small float differences between frames that would
    // otherwise change the texel size.
    radius = std::ceil(radius);
    Vector3 c = lightView.MultiplyPoint(centre);
    float texel = 2 * radius / mapSize;
    fit.texelSize = texel;
    // Moves the centre in whole texels, so shadow edges do not crawl as the camera moves. With
    // radius 64 and a map of 1024 a texel is 0.125, and a centre at 10.3 becomes 82 texels, or
    // 10.25.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // The depth range is extended by kShadowReach towards the light, so objects outside the view
    // can still cast shadows into it.
    Matrix4 lightProjection = Matrix4::Orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                                    c.z - radius - kShadowReach, c.z + radius);
    fit.viewProjection = lightProjection * lightView;
    fit.toTexture = Matrix4::ClipToTexture() * fit.viewProjection;
    return fit;
}

void FrameBuilder::SetReporter(std::function<void(const std::string&)> reporter) { reporter_ = std::move(reporter); }

void FrameBuilder::Report(const std::string& message) {
    // Insert reports false for a message already in the set, so a problem that returns frame after
    // frame is reported once.
    if (!reported_.insert(message).second) return;
    if (reporter_) reporter_(message);
    else Log::Error(message);
}

void FrameBuilder::Build(Engine& engine, int width, int height, FramePacket& out) {
    ++frame_;
    out.width = std::max(width, 1);
    out.height = std::max(height, 1);
    // Anti-aliasing follows the level that AppliedExpensiveLevel names, while the two settings
    // below follow the current level.
    out.quality.antiAliasing = Quality::At(Quality::AppliedExpensiveLevel()).antiAliasing;
    out.quality.textureMinLod = std::clamp(Quality::Current().textureQuality, 0, 3);
    out.quality.shadowSoftness = std::clamp(Quality::Current().shadowSoftness, 0, 2);
    out.batches.clear();
    out.instances.clear();
    out.gui.clear();
    out.guiCommands = 0;
    // Lighting and atmosphere are filled below only when there is a main light or sky; without
    // this reset the previous frame's values would remain.
    out.view = {};
    out.lighting = {};
    out.atmosphere = {};

    RenderWorld* world = engine.Find<RenderWorld>();
    Camera* camera = world ? world->MainCamera() : nullptr;
    out.hasCamera = camera != nullptr;
    out.clearColor = camera ? kSkyColor : Color::Black();
    if (camera) BuildScene(*world, *camera, out);
    BuildGui(engine, out);
}

void FrameBuilder::BuildScene(RenderWorld& world, Camera& camera, FramePacket& out) {
    // The view is filled before the light, because FitShadow reads its placement, lens and clip
    // distances.
    FrameView& v = out.view;
    v.view = camera.ViewMatrix();
    v.projection = camera.ProjectionMatrix();
    v.viewProjection = v.projection * v.view;
    v.position = camera.transform()->Position();
    v.rotation = camera.transform()->Rotation();
    v.fieldOfView = camera.fieldOfView;
    v.nearClip = camera.nearClip;
    v.farClip = camera.farClip;
    v.aspect = camera.Aspect();

    FrameLighting& l = out.lighting;
    if (Light* light = world.MainLight()) {
        l.direction = light->Direction();
        // Intensity is folded into the colour without a clamp, so a channel of 0.8 at intensity 2
        // becomes 1.6.
        l.color = {light->color.r * light->intensity, light->color.g * light->intensity,
                   light->color.b * light->intensity};
        l.ambient = {kAmbientLight, kAmbientLight, kAmbientLight};
        l.shadows = Quality::Current().shadows;
        if (l.shadows) {
            ShadowFit fit = FitShadow(v, light->transform()->Rotation());
            l.shadowViewProjection = fit.viewProjection;
            l.shadowMatrix = fit.toTexture;
            l.shadowTexelSize = fit.texelSize;
        }
    }

    if (const Sky* sky = world.MainSky()) {
        FrameAtmosphere& a = out.atmosphere;
        auto rgb = [](Color c) { return Vector3{c.r, c.g, c.b}; };
        a.sky = true;
        a.zenith = rgb(sky->zenith);
        a.horizon = rgb(sky->horizon);
        a.ground = rgb(sky->ground);
        a.sunColor = rgb(sky->sunColor);
        // Uses the direction set by the main light above, so this block must come after it;
        // without a light it is the default direction reversed.
        a.toSun = -l.direction;
        // The sun's size is a full angle in degrees, so it is halved: a size of 10 gives the
        // cosine of 5 degrees, about 0.996.
        a.sunCos = std::cos(Clamp(sky->sunSize, 0.0f, 45.0f) * 0.5f * kDeg2Rad);
        a.fogDensity = std::max(sky->fogDensity, 0.0f);
        a.fogStart = std::max(sky->fogStart, 0.0f);
        a.exposure = std::max(sky->exposure, 0.0f);
        out.clearColor = sky->horizon;
    }

    out.ground = {};
    // The first surface that reports cover below the camera wins, and the rest are not asked.
    for (const GroundSurface* g : world.Grounds())
        if (g->CoverBelow(v.position, &out.ground)) break;

    world.CollectVisible(items_);
    // Items and keys stay where they are and only the indices in order_ are sorted, so keys_[i]
    // belongs to items_[i] throughout.
    order_.resize(items_.size());
    keys_.resize(items_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) {
        order_[i] = i;
        const DrawItem& d = items_[i];
        // A negative determinant means the matrix mirrors the mesh, as a scale of (-1, 1, 1) does,
        // which reverses the winding of its triangles. Such items need a batch of their own.
        keys_[i] =
            BatchKey{d.material && d.material->Cutout(), d.material, d.mesh, d.customMesh, d.world.Determinant3x3() < 0,
                     d.renderer->CastsShadows()};
    }
    // Creation order within a group (std::sort with the index as the last key: a stable sort
    // would allocate a buffer every frame).
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        return std::make_tuple(keys_[a].Tuple(), a) < std::make_tuple(keys_[b].Tuple(), b);
    });
    // Instances are stored in sorted order, so a batch can name its own as one unbroken range.
    out.instances.resize(order_.size());
    for (size_t k = 0; k < order_.size(); ++k) {
        const Matrix4& world = items_[order_[k]].world;
        out.instances[k] = {world, world.NormalMatrix()};
    }
    // Each pass takes the longest run of equal keys: keys A A B give one batch with first 0 and
    // count 2, then one with first 2 and count 1.
    for (size_t start = 0; start < order_.size();) {
        size_t end = start + 1;
        while (end < order_.size() && keys_[order_[end]].Tuple() == keys_[order_[start]].Tuple()) ++end;
        const BatchKey& key = keys_[order_[start]];
        DrawBatch b;
        b.mesh = key.mesh;
        b.cutout = key.cutout;
        b.mirrored = key.mirrored;
        b.castsShadows = key.casts;
        // Without a material the batch keeps its default colour, cutoff and textures.
        if (const Material* mat = key.material) {
            b.color = mat->GetColor();
            b.cutoff = mat->GetFloat(Material::kCutoff);
            b.texture = std::static_pointer_cast<const Texture>(mat->MainTexture().Shared());
            for (const AssetRef<Texture>& layer : mat->Layers())
                b.layers[static_cast<size_t>(b.layerCount++)] = std::static_pointer_cast<const Texture>(layer.Shared());
        }
        // The key holds the mesh only for comparison; the batch takes a shared pointer, and the
        // first item's serves the whole run.
        if (key.custom) b.customMesh = items_[order_[start]].renderer->CustomMeshShared();
        b.first = start;
        b.count = end - start;
        out.batches.push_back(std::move(b));
        start = end;
    }
    SplitParts(out);
}

// Replaces each batch that draws one instance of a mesh with parts by smaller batches covering
// ranges of its indices. Parts out of view are dropped, and the others get the shadow treatment
// their place calls for. Batches with several instances pass through whole, since a part could be
// visible in one instance and hidden in another.
void FrameBuilder::SplitParts(FramePacket& out) {
    auto parted = [](const DrawBatch& b) { return b.count == 1 && b.customMesh && !b.customMesh->Parts().empty(); };
    if (std::none_of(out.batches.begin(), out.batches.end(), parted)) return;
    const FrameLighting& light = out.lighting;
    // The casters as the light sees them: a part can be in shadow only where one of them lies
    // between it and the light.
    casters_.clear();
    if (light.shadows) {
        for (const DrawBatch& b : out.batches) {
            if (!b.castsShadows) continue;
            for (size_t k = b.first; k < b.first + b.count; ++k) {
                const DrawItem& item = items_[order_[k]];
                Bounds local = item.customMesh ? item.customMesh->LocalBounds() : PrimitiveBounds(item.mesh);
                LightBox box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
                ForCorners(Carried(item.world, local), [&](Vector3 c) {
                    Vector3 p = light.shadowViewProjection.MultiplyPoint(c);
                    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::min(box.z0, p.z),
                           std::max(box.x1, p.x), std::max(box.y1, p.y), std::max(box.z1, p.z)};
                });
                casters_.push_back(box);
            }
        }
    }
    // What the soft filter and the lookup's offset along the normal reach past a texel, in the
    // light's clip space.
    const float margin = 8.0f * 2.0f / static_cast<float>(kShadowMapSize);
    split_.clear();
    for (DrawBatch& b : out.batches) {
        if (!parted(b)) {
            split_.push_back(std::move(b));
            continue;
        }
        const Matrix4& world = out.instances[b.first].world;
        bool open = false;  // whether split_.back() is a run of this batch that may grow
        for (const Mesh::Part& part : b.customMesh->Parts()) {
            Bounds bounds = Carried(world, part.bounds);
            if (!MayBeInView(out.view.viewProjection, bounds)) {
                // Closes the run, so the next visible part starts a new batch that skips this
                // part's indices.
                open = false;
                continue;
            }
            DrawBatch::Shadows shadows = DrawBatch::Shadows::None;
            if (light.shadows) {
                LightBox box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
                ForCorners(bounds, [&](Vector3 c) {
                    Vector3 p = light.shadowViewProjection.MultiplyPoint(c);
                    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::min(box.z0, p.z),
                           std::max(box.x1, p.x), std::max(box.y1, p.y), std::max(box.z1, p.z)};
                });
                bool reached = std::any_of(casters_.begin(), casters_.end(), [&](const LightBox& c) {
                    // The boxes must overlap across the light's view, widened by the margin, and
                    // the caster must begin nearer the light than the part's far side. A casting
                    // mesh's own box is in the list too, so it can shadow its own parts.
                    return c.x0 <= box.x1 + margin && c.x1 >= box.x0 - margin && c.y0 <= box.y1 + margin &&
                           c.y1 >= box.y0 - margin && c.z0 < box.z1;
                });
                if (reached)
                    shadows = Distance(bounds.ClosestPoint(out.view.position), out.view.position) > kSoftShadowDistance
                                  ? DrawBatch::Shadows::Hard
                                  : DrawBatch::Shadows::AsQuality;
            }
            // Fetched anew for each part, since push_back may move the elements of split_.
            DrawBatch* last = open ? &split_.back() : nullptr;
            // Parts join only when their indices adjoin and their shadows match: indices 0 to 299
            // followed by a part starting at 300 become one draw.
            if (last && last->shadows == shadows && last->firstIndex + last->indexCount == part.firstIndex) {
                last->indexCount += part.indexCount;
                continue;
            }
            // The copy keeps the material, mesh and instance range; only the index range and
            // shadows differ.
            DrawBatch run = b;
            run.firstIndex = part.firstIndex;
            run.indexCount = part.indexCount;
            run.shadows = shadows;
            split_.push_back(std::move(run));
            open = true;
        }
    }
    out.batches.swap(split_);
    split_.clear();  // what the old list held is let go now
}

// Turns each command into up to three layers in the order background, picture, text, and keeps the
// commands in list order, so that later elements can be drawn over earlier ones.
void FrameBuilder::BuildGui(Engine& engine, FramePacket& out) {
    GuiSystem* gui = engine.Find<GuiSystem>();
    if (!gui) return;
    auto list = gui->DrawList();
    out.guiCommands = list.size();
    for (const GuiDrawCommand& cmd : list) {
        const Color& tint = cmd.color;
        GuiElement e;
        if (cmd.kind != GuiCommandKind::Texture) {
            SetBytes(e.color, Tinted(cmd.background, tint));
            // Tests the byte and not the float, so an alpha of 0.001, which rounds to 0, adds no
            // element.
            if (e.color[3] > 0) {
                e.kind = GuiElement::Kind::Solid;
                e.rect = cmd.rect;
                out.gui.push_back(e);
            }
        }
        if (!cmd.texture.empty()) {
            // A picture that cannot be loaded is left out, and the command's text is still drawn.
            if (auto t = GuiTexture(cmd.texture)) {
                SetBytes(e.color, tint);
                if (e.color[3] > 0) {
                    e.kind = GuiElement::Kind::Picture;
                    e.rect = cmd.rect;
                    e.texture = std::move(t);
                    out.gui.push_back(std::move(e));
                    // The glyphs below reuse this element and must not carry the picture's
                    // texture.
                    e.texture.reset();
                }
            }
        }
        if (!cmd.text.empty()) {
            SetBytes(e.color, Tinted(cmd.textColor, tint));
            // Text is the last layer, so moving on to the next command skips nothing else.
            if (e.color[3] == 0 || !Font::Available()) continue;
            e.kind = GuiElement::Kind::Glyph;
            ForEachGlyph(cmd.text, cmd.textLayout, cmd.rect, [&](uint32_t cp, float penX, float baseline, float size) {
                // A glyph's rect holds only its pen position and baseline, with zero width and
                // height.
                e.codepoint = cp;
                e.pixelSize = static_cast<int>(size);
                // Glyphs sit on whole pixels, so the atlas is read texel for texel.
                e.rect = {std::round(penX), std::round(baseline), 0, 0};
                out.gui.push_back(e);
            });
        }
    }
}

// Finds a texture by path through weak pointers, so this cache does not keep textures alive; the
// packets that draw them do. Returns null when the texture cannot be loaded.
std::shared_ptr<const Texture> FrameBuilder::GuiTexture(const std::string& path) {
    auto it = guiTextures_.find(path);
    if (it != guiTextures_.end()) {
        if (auto live = it->second.lock()) return live;
        guiTextures_.erase(it);
    }
    // A missing file is looked for again now and then, not every frame.
    auto missing = missingGuiTextures_.find(path);
    // A path that failed in frame 100 is tried again in frame 400 at the earliest.
    if (missing != missingGuiTextures_.end() && frame_ - missing->second < 300) return nullptr;
    std::string error;
    AssetRef<Texture> t = Assets::Get<Texture>(path, &error);
    if (!t) {
        // Each failed attempt restarts the wait from the current frame.
        missingGuiTextures_[path] = frame_;
        Report("renderer: GUI texture \"" + path + "\" cannot be drawn: " + (error.empty() ? "not a texture" : error));
        return nullptr;
    }
    missingGuiTextures_.erase(path);
    auto shared = std::static_pointer_cast<const Texture>(t.Shared());
    // Emplace would leave an existing entry as it is, which is why an expired one is erased above.
    guiTextures_.emplace(path, shared);
    return shared;
}

}  // namespace bh
