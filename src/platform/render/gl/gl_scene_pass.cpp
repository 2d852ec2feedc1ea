/*
 * Turns a frame packet's batches into instanced GL draws, with a dome of sky behind them. Init
 * builds the shared GL objects and must succeed before the first Draw. Draw uploads the packet's
 * instance matrices once, then the shadow pass and the lit pass both read that buffer through
 * DrawGroup, each batch at its own offset. Programs for the lit pass and buffers for custom meshes
 * are made when first asked for and cached. The passes share GL state (active texture unit, masks,
 * depth test), so a step that changes some of it either restores it or relies on a later step to
 * set it again.
 */
#include "platform/render/gl/gl_scene_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/gl_textures.h"
#include "platform/render/gl/primitive_mesh.h"

namespace bh::gl {

// Objects made before a failure stay in the members; api_ is already set by then, so Release can
// free them.
bool ScenePass::Init(const Api& api, std::string* error) {
    // Must come first: MeshProgramFor and BuildMesh reach GL through api_.
    api_ = &api;
    // The program every scene uses is built now, so a driver that cannot build it fails here.
    if (!MeshProgramFor(3, false, false)) {
        *error = programError_;
        return false;
    }
    auto at = [&](GLuint program, const char* name) { return api.GetUniformLocation(program, name); };
    // Variant 0 is for opaque surfaces and 1 for cut-outs; DrawShadows picks by the same index.
    for (int cutout = 0; cutout < 2; ++cutout) {
        DepthProgram& d = depthPrograms_[static_cast<size_t>(cutout)];
        std::string fragment = std::string("#define BH_CUTOUT ") + (cutout ? "1" : "0") + "\n" + kDepthFragment;
        d.program = LinkProgram(api, kMeshVertex, fragment.c_str(), error);
        if (!d.program) return false;
        d.viewProjection = at(d.program, "uViewProjection");
        d.texture = at(d.program, "uTexture");
        // The depth pass has no layers, so layerCount is -1, a location glUniform calls ignore;
        // DrawGroup does not set it in that pass anyway.
        d.batch = {at(d.program, "uColor"), at(d.program, "uCutout"), at(d.program, "uCutoff"),
                   at(d.program, "uVertexColor"), -1};
    }
    skyProgram_ = LinkProgram(api, kSkyVertex, kSkyFragment, error);
    if (!skyProgram_) return false;
    su_.forward = at(skyProgram_, "uForward");
    su_.right = at(skyProgram_, "uRight");
    su_.up = at(skyProgram_, "uUp");
    su_.columns = at(skyProgram_, "uColumns");
    su_.rows = at(skyProgram_, "uRows");
    su_.hidden = at(skyProgram_, "uHidden");
    // This vertex array stays empty: the sky is drawn without vertex buffers, but a core profile
    // still needs a vertex array bound to draw.
    api.GenVertexArrays(1, &skyVao_);
    api.GenBuffers(1, &instanceBuffer_);
    // The array index doubles as the PrimitiveMesh value, here and in MeshFor, so a new built-in
    // shape needs meshes_ to grow with the enum.
    for (int m = 0; m < static_cast<int>(meshes_.size()); ++m) BuildMesh(static_cast<PrimitiveMesh>(m));

    api.GenSamplers(1, &sampler_);
    api.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    api.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The built-in meshes' coordinates stay within 0..1, so edges are clamped: a repeating
    // edge would blend in the far side's texels (a ramp's opaque end would show as a line at
    // its clear end under cut-out shading).
    api.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Used by custom meshes and by surface layers, whose coordinates may run past 0..1.
    api.GenSamplers(1, &repeatSampler_);
    api.SamplerParameteri(repeatSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    api.SamplerParameteri(repeatSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    api.SamplerParameteri(repeatSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    api.SamplerParameteri(repeatSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return shadow_.Init(api, kShadowMapSize, error);
}

// Fills one slot of meshes_ with static buffers and 16-bit indices, which matches the default
// indexType of Mesh. The vertex array records the layout, so a draw has only the instance
// attributes left to point.
void ScenePass::BuildMesh(PrimitiveMesh kind) {
    const Api& api = *api_;
    MeshData data = BuildPrimitiveMesh(kind);
    Mesh& m = meshes_[static_cast<size_t>(kind)];
    api.GenVertexArrays(1, &m.vao);
    api.BindVertexArray(m.vao);
    api.GenBuffers(1, &m.vertices);
    api.BindBuffer(GL_ARRAY_BUFFER, m.vertices);
    api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    api.GenBuffers(1, &m.indices);
    // The element buffer binding belongs to the bound vertex array, so the array has to be bound
    // before this and unbound before another index buffer is bound.
    api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    api.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    api.EnableVertexAttribArray(0);
    api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    api.EnableVertexAttribArray(1);
    api.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    api.EnableVertexAttribArray(2);
    api.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Attributes 3 to 9 carry the instance matrices and advance once per instance. They have no
    // buffer yet: DrawGroup must point them at the instance buffer before each draw.
    for (GLuint a = 3; a <= 9; ++a) {
        api.EnableVertexAttribArray(a);
        api.VertexAttribDivisor(a, 1);
    }
    api.BindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
}

// Returns the lit program for one combination of features, building it on first request, or null
// if the build fails. `shadows` must be 0 to 3. The slot is shadows * 4, plus 2 for layers, plus 1
// for cut-out: soft shadows with layers on an opaque surface give 3 * 4 + 2 = 14 of 16.
ScenePass::MeshProgram* ScenePass::MeshProgramFor(int shadows, bool layered, bool cutout) {
    MeshProgram& p = meshPrograms_[static_cast<size_t>(shadows * 4 + (layered ? 2 : 0) + (cutout ? 1 : 0))];
    if (p.program) return &p;
    const Api& api = *api_;
    std::string fragment = "#define BH_SHADOWS " + std::to_string(shadows) + "\n#define BH_LAYERS " +
                           (layered ? "1" : "0") + "\n#define BH_CUTOUT " + (cutout ? "1" : "0") + "\n" + kMeshFragment;
    // The reason for a failure goes to programError_, which Init copies out for its caller.
    p.program = LinkProgram(api, kMeshVertex, fragment.c_str(), &programError_);
    if (!p.program) return nullptr;
    GLuint g = p.program;
    auto at = [&](const char* name) { return api.GetUniformLocation(g, name); };
    p.viewProjection = at("uViewProjection");
    p.texture = at("uTexture");
    p.lightDirection = at("uLightDirection");
    p.lightColor = at("uLightColor");
    p.ambient = at("uAmbient");
    p.shadowMatrix = at("uShadowMatrix");
    p.shadowMap = at("uShadowMap");
    p.shadowTexel = at("uShadowTexel");
    p.shadowNormalOffset = at("uShadowNormalOffset");
    p.camera = at("uCamera");
    p.fogDensity = at("uFogDensity");
    p.fogStart = at("uFogStart");
    p.fogColor = at("uFogColor");
    p.fogSun = at("uFogSun");
    p.toSunFog = at("uToSunFog");
    for (int i = 0; i < 4; ++i) p.layers[i] = at(("uLayer" + std::to_string(i)).c_str());
    p.batch = {at("uColor"), at("uCutout"), at("uCutoff"), at("uVertexColor"), at("uLayerCount")};
    // Zero matches no Draw, because drawSerial_ is raised before the lit pass and so starts at 1
    // there; the first use therefore sends the uniforms.
    p.preparedFor = 0;
    return &p;
}

// Makes the program current and sends the values that stay the same for the whole frame. What
// differs between batches is left to DrawGroup.
void ScenePass::PrepareMeshProgram(MeshProgram& p, const FramePacket& packet) {
    const Api& api = *api_;
    api.UseProgram(p.program);
    // Uniform values stay with their program, so one upload per Draw is enough even when batches
    // switch back and forth between programs. The UseProgram above must still run each time.
    if (p.preparedFor == drawSerial_) return;
    p.preparedFor = drawSerial_;
    const FrameLighting& light = packet.lighting;
    api.UniformMatrix4fv(p.viewProjection, 1, GL_FALSE, packet.view.viewProjection.m);
    api.Uniform1i(p.texture, 0);
    api.Uniform1i(p.shadowMap, 1);
    api.Uniform1f(p.shadowTexel, 1.0f / static_cast<float>(shadow_.Size()));
    // One and a half shadow texels: a texel size of 0.02 gives an offset of 0.03.
    api.Uniform1f(p.shadowNormalOffset, 1.5f * light.shadowTexelSize);
    api.UniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, light.shadowMatrix.m);
    api.Uniform3f(p.lightDirection, light.direction.x, light.direction.y, light.direction.z);
    api.Uniform3f(p.lightColor, light.color.x, light.color.y, light.color.z);
    api.Uniform3f(p.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
    const Vector3& eye = packet.view.position;
    api.Uniform3f(p.camera, eye.x, eye.y, eye.z);
    const FrameAtmosphere& air = packet.atmosphere;
    // Without a sky the density is zero, whatever the packet's fog density says.
    api.Uniform1f(p.fogDensity, air.sky ? air.fogDensity : 0.0f);
    api.Uniform1f(p.fogStart, air.fogStart);
    api.Uniform3f(p.fogColor, air.horizon.x, air.horizon.y, air.horizon.z);
    api.Uniform3f(p.fogSun, air.sunColor.x * 0.35f, air.sunColor.y * 0.35f, air.sunColor.z * 0.35f);
    api.Uniform3f(p.toSunFog, air.toSun.x, air.toSun.y, air.toSun.z);
    SetAtmosphere(p.program, packet.atmosphere);
    // Layers sit on units 2 to 5, after the surface texture on 0 and the shadow depth on 1;
    // DrawGroup binds them by the same numbering.
    for (int i = 0; i < 4; ++i) api.Uniform1i(p.layers[i], 2 + i);
}

// Gives the buffers to draw a batch with: a built-in shape's, or a custom mesh's, uploaded the
// first time its serial is seen. A later call with that serial only renews lastUsed and does not
// read the vertices again. The reference points into custom_ and holds until the entry is erased.
const ScenePass::Mesh& ScenePass::MeshFor(const bh::DrawBatch& batch, uint64_t frame) {
    const bh::Mesh* mesh = batch.customMesh.get();
    if (!mesh) return meshes_[static_cast<size_t>(batch.mesh)];
    auto found = custom_.find(mesh->Serial());
    if (found != custom_.end()) {
        found->second.lastUsed = frame;
        return found->second.buffers;
    }
    const Api& api = *api_;
    CustomMesh& c = custom_[mesh->Serial()];
    // A weak reference, so the cache does not keep a mesh alive; PurgeMeshes sees from it when the
    // mesh is gone.
    c.owner = batch.customMesh;
    c.lastUsed = frame;
    Mesh& m = c.buffers;
    using V = bh::Mesh::Vertex;
    api.GenVertexArrays(1, &m.vao);
    api.BindVertexArray(m.vao);
    api.GenBuffers(1, &m.vertices);
    api.BindBuffer(GL_ARRAY_BUFFER, m.vertices);
    api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(V)),
                   mesh->Vertices().data(), GL_STATIC_DRAW);
    api.GenBuffers(1, &m.indices);
    api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    api.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(uint32_t)),
                   mesh->Indices().data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(V);
    api.EnableVertexAttribArray(0);
    api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, position)));
    api.EnableVertexAttribArray(1);
    api.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, normal)));
    api.EnableVertexAttribArray(2);
    api.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, uv)));
    // Vertex colour exists only in custom meshes. Built-in ones leave attribute 10 disabled, and
    // DrawGroup sets uVertexColor to 0 for them.
    api.EnableVertexAttribArray(10);
    api.VertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, color)));
    for (GLuint a = 3; a <= 9; ++a) {
        api.EnableVertexAttribArray(a);
        api.VertexAttribDivisor(a, 1);
    }
    api.BindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(mesh->Indices().size());
    // Custom meshes use 32-bit indices; DrawGroup needs this both for the draw call and to turn an
    // index into a byte offset.
    m.indexType = GL_UNSIGNED_INT;
    return m;
}

// Safe to call on an empty Mesh, since GL ignores the name 0, and the reset makes a second call
// harmless.
void ScenePass::ReleaseMesh(Mesh& m) {
    const Api& api = *api_;
    api.DeleteVertexArrays(1, &m.vao);
    api.DeleteBuffers(1, &m.vertices);
    api.DeleteBuffers(1, &m.indices);
    m = {};
}

// Draw calls this every 300 frames, so buffers can outlive the 600-frame limit: a mesh last drawn
// at frame 10 is kept at frame 600 (590 unused) and freed at frame 900 (890 unused).
void ScenePass::PurgeMeshes(uint64_t frame) {
    for (auto it = custom_.begin(); it != custom_.end();) {
        if (it->second.owner.expired() || frame - it->second.lastUsed > 600) {
            ReleaseMesh(it->second.buffers);
            it = custom_.erase(it);
        } else {
            ++it;
        }
    }
}

// Does nothing before Init or after an earlier Release, as api_ is null then. The meshes have to
// go while api_ is still set, because ReleaseMesh uses it.
void ScenePass::Release() {
    if (!api_) return;
    const Api& api = *api_;
    for (Mesh& m : meshes_) ReleaseMesh(m);
    for (auto& [serial, c] : custom_) ReleaseMesh(c.buffers);
    custom_.clear();
    api.DeleteBuffers(1, &instanceBuffer_);
    api.DeleteSamplers(1, &sampler_);
    api.DeleteSamplers(1, &repeatSampler_);
    for (MeshProgram& p : meshPrograms_) {
        if (p.program) api.DeleteProgram(p.program);
        p = {};
    }
    for (DepthProgram& d : depthPrograms_) {
        if (d.program) api.DeleteProgram(d.program);
        d = {};
    }
    if (skyProgram_) api.DeleteProgram(skyProgram_);
    if (skyVao_) api.DeleteVertexArrays(1, &skyVao_);
    instanceBuffer_ = sampler_ = repeatSampler_ = skyProgram_ = skyVao_ = 0;
    shadow_.Release();
    api_ = nullptr;
}

// Copies the instances of all batches into one buffer in packet order, so that a batch's `first`
// is also its index in the buffer.
void ScenePass::UploadInstances(const FramePacket& packet) {
    const Api& api = *api_;
    size_t bytes = packet.instances.size() * sizeof(InstanceMatrices);
    api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Grows at least twofold to avoid reallocating for each small increase: from 1000 bytes, a
    // need of 1200 allocates 2000 and a need of 5000 allocates 5000. The buffer does not shrink.
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), packet.instances.data());
}

// Draw and its caller must decide this alike, or the sky would be drawn twice or not at all.
bool ScenePass::SkyAfterResolve(const FramePacket& packet, const FrameTargets& targets) {
    return packet.hasCamera && packet.atmosphere.sky && targets.Multisampled();
}

// Expects the frame target to be bound already, as the clear comes first. The order then matters:
// instances, shadow depth, opaque batches, cut-outs and finally the sky.
void ScenePass::Draw(const FramePacket& packet, const FrameTargets& targets, TextureCache& textures, uint64_t frame,
                     DrawStats& stats) {
    const Api& api = *api_;
    // A sky drawn after the resolve goes under what the scene covers: the scene is drawn over
    // clear black, so each pixel's alpha is how much of it the scene covers.
    bool skyAfter = SkyAfterResolve(packet, targets);
    const Color sky = skyAfter ? Color{0, 0, 0, 0} : packet.clearColor;
    api.ClearColor(sky.r, sky.g, sky.b, sky.a);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Runs before the early returns, so unused meshes are freed even while there is no camera or
    // nothing to draw. No batch holds buffers from the cache at this point.
    if (frame % 300 == 0) PurgeMeshes(frame);
    if (!packet.hasCamera) return;
    bool skyHere = packet.atmosphere.sky && !skyAfter;
    if (packet.batches.empty()) {
        if (skyHere) DrawSky(packet, false);
        return;
    }

    UploadInstances(packet);
    float minLod = static_cast<float>(packet.quality.textureMinLod);
    // samplerMinLod_ starts at -1, so the first level of 0 or more is sent; after that only a
    // change is.
    if (minLod != samplerMinLod_) {
        api.SamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, minLod);
        samplerMinLod_ = minLod;
    }
    api.ActiveTexture(GL_TEXTURE0);
    api.BindSampler(0, sampler_);
    // Set afresh each time, because DrawSky leaves the depth test off when it draws under the
    // resolved picture.
    api.Enable(GL_DEPTH_TEST);
    api.DepthFunc(GL_LEQUAL);
    api.DepthMask(GL_TRUE);
    api.Disable(GL_BLEND);

    const FrameLighting& light = packet.lighting;
    // Has to finish before the lit pass, which samples this depth picture.
    if (light.shadows) DrawShadows(packet, textures, frame, stats);

    // DrawShadows may have left the light's target bound, so the frame's is bound again.
    targets.BindForDrawing();
    ++drawSerial_;
    // 0 is no shadows; otherwise the softness of 0 to 2 becomes 1 to 3, and values outside are
    // clamped.
    int shadows = light.shadows ? 1 + std::clamp(packet.quality.shadowSoftness, 0, 2) : 0;
    api.ActiveTexture(GL_TEXTURE1);
    api.BindTexture(GL_TEXTURE_2D, shadow_.Depth());
    // Back to unit 0, because DrawGroup binds the surface texture to whichever unit is active.
    api.ActiveTexture(GL_TEXTURE0);
    // Surfaces that cast no shadows (the ground) go after the other opaque ones, which mostly
    // stand in front of them: the depth test then turns away the ground they hide before it is
    // shaded. Cut-outs stay last.
    order_.clear();
    // order_ holds pointers into packet.batches, so they are good only while this packet is; the
    // list is refilled on each lit pass.
    for (const bh::DrawBatch& b : packet.batches)
        if (!b.cutout && b.castsShadows) order_.push_back(&b);
    for (const bh::DrawBatch& b : packet.batches)
        if (!b.cutout && !b.castsShadows) order_.push_back(&b);
    for (const bh::DrawBatch& b : packet.batches)
        if (b.cutout) order_.push_back(&b);
    MeshProgram* current = nullptr;
    for (const bh::DrawBatch* batch : order_) {
        const bh::DrawBatch& b = *batch;
        // A batch can lower the frame's shadow kind but not raise it. With a frame value of 3,
        // None gives 0, Hard gives 1 and the rest 3; with a frame value of 0 all give 0.
        int received = b.shadows == bh::DrawBatch::Shadows::None   ? 0
                       : b.shadows == bh::DrawBatch::Shadows::Hard ? std::min(shadows, 1)
                                                                   : shadows;
        MeshProgram* p = MeshProgramFor(received, b.layerCount > 0, b.cutout);
        if (!p) continue;  // a driver that builds the plain program but not this one: skip the batch
        if (p != current) {
            PrepareMeshProgram(*p, packet);
            current = p;
        }
        DrawGroup(b, p->batch, false, textures, frame, stats);
    }
    // A bound sampler object overrides a texture's own settings, so the layer units are cleared
    // here, and unit 0 below, to keep these from reaching later draws.
    for (GLuint unit = 2; unit < 6; ++unit) api.BindSampler(unit, 0);
    // Without multisampling the sky goes last, at the far plane behind the depth test: only what
    // the scene leaves uncovered is shaded.
    if (skyHere) DrawSky(packet, false);
    api.BindVertexArray(0);
    api.BindSampler(0, 0);
}

// Sends the sky's colours and sun to a program, which must be current, since glUniform calls act
// on the program in use. Locations are looked up by name on each call; names the program lacks
// give -1 and are ignored.
void ScenePass::SetAtmosphere(GLuint program, const FrameAtmosphere& a) {
    const Api& api = *api_;
    auto at = [&](const char* name) { return api.GetUniformLocation(program, name); };
    auto vec = [&](const char* name, const Vector3& v) { api.Uniform3f(at(name), v.x, v.y, v.z); };
    api.Uniform1f(at("uAtmosphere"), a.sky ? 1.0f : 0.0f);
    vec("uZenith", a.zenith);
    vec("uHorizon", a.horizon);
    vec("uGround", a.ground);
    vec("uSunColor", a.sunColor);
    vec("uToSun", a.toSun);
    api.Uniform1f(at("uSunCos"), a.sunCos);
    api.Uniform1f(at("uExposure"), a.exposure);
}

// Does not check for multisampling itself: the caller asks SkyAfterResolve first and resolves the
// target before this call.
void ScenePass::DrawSkyUnder(const FramePacket& packet) {
    if (packet.hasCamera && packet.atmosphere.sky) DrawSky(packet, true);
}

SkyGrid ChooseSkyGrid(const FrameView& view, Vector3 toSun) {
    // The sun's glow is sharp (its bright halo spans a few degrees): blended across coarse cells
    // it would show their corners, so the fine grid is drawn while the glow may be in sight.
    // Elsewhere the sky changes so slowly that a coarse one looks the same (within a few levels
    // of 255) at a fraction of the cost.
    constexpr float kGlowReach = 20;  // degrees around the sun
    float tanHalf = std::tan(view.fieldOfView * 0.5f * kDeg2Rad);
    // Angle from the view's centre to a corner of the frame. A 60 degree field of view at 16:9
    // gives atan(0.577 * 2.04), about 49.7 degrees, so the fine grid is used while the sun is
    // within about 69.7 degrees of the view direction.
    float corner = std::atan(tanHalf * std::sqrt(1 + view.aspect * view.aspect)) * kRad2Deg;
    Vector3 forward = view.rotation * Vector3::Forward();
    return Angle(forward, toSun) < corner + kGlowReach ? SkyGrid{64, 36} : SkyGrid{16, 18};
}

// Tests the grid's corners against the ground and keeps one run of covered cells per row. The view
// vectors must be built as in DrawSky, or the tested cells would not be the drawn ones.
SkyHidden HiddenSkyCells(const FrameView& view, const FrameGround& ground, SkyGrid grid) {
    SkyHidden h{};
    // A zeroed result holds empty ranges [0, 0), so nothing is hidden. Rows beyond kMaxSkyRows
    // would not fit the range array.
    if (!ground.known || grid.columns <= 0 || grid.rows <= 0 || grid.rows > kMaxSkyRows) return h;
    float tanHalf = std::tan(view.fieldOfView * 0.5f * kDeg2Rad);
    Vector3 forward = view.rotation * Vector3::Forward();
    Vector3 right = view.rotation * Vector3::Right() * (tanHalf * view.aspect);
    Vector3 up = view.rotation * Vector3::Up() * tanHalf;
    const Vector3 eye = view.position;
    const float margin = 0.5f;  // metres inside the rectangle's edges
    // From beside the ground a ray could pass under its edge.
    if (eye.x <= ground.minX || eye.x >= ground.maxX || eye.z <= ground.minZ || eye.z >= ground.maxZ) return h;
    // Corners map to -1..1 across the frame: column 4 of 16 gives px = -0.5.
    auto covered = [&](int column, int row) {
        float px = static_cast<float>(column) / static_cast<float>(grid.columns) * 2 - 1;
        float py = static_cast<float>(row) / static_cast<float>(grid.rows) * 2 - 1;
        Vector3 d = forward + right * px + up * py;
        // A level or rising ray does not come down to the ground; this also keeps d.y from being
        // zero in the division.
        if (d.y >= 0 || eye.y <= ground.lowest) return false;
        // With the eye 10 above the lowest level and d.y = -0.5, t is 20. As right and up are
        // perpendicular to forward, t is also the depth along the view.
        float t = (ground.lowest - eye.y) / d.y;
        Vector3 at = eye + d * t;
        // Within the far clip (measured along the view, as the depth is).
        if (t * Dot(d, forward) > view.farClip * 0.95f) return false;
        return at.x > ground.minX + margin && at.x < ground.maxX - margin && at.z > ground.minZ + margin &&
               at.z < ground.maxZ - margin;
    };
    // One row of corners below and one above the current cells, each one longer than the columns.
    // The swap at the end of a row reuses the upper corners, so each corner is tested once.
    std::vector<char> lower(static_cast<size_t>(grid.columns) + 1), upper(lower.size());
    for (int c = 0; c <= grid.columns; ++c) lower[static_cast<size_t>(c)] = covered(c, 0);
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c <= grid.columns; ++c) upper[static_cast<size_t>(c)] = covered(c, r + 1);
        // The first run of cells whose four corners are all covered.
        int first = -1, end = -1;
        // Later runs in the same row are ignored, which only means that some covered sky is still
        // drawn. Covered cells 3 to 9 give first = 3 and end = 10.
        for (int c = 0; c < grid.columns; ++c) {
            auto i = static_cast<size_t>(c);
            bool all = lower[i] && lower[i + 1] && upper[i] && upper[i + 1];
            if (all && first < 0) first = c;
            if (!all && first >= 0) {
                end = c;
                break;
            }
        }
        if (first >= 0) {
            h.range[r][0] = first;
            // No end found means the run reaches the right edge: from cell 5 of 16 the range is
            // [5, 16).
            h.range[r][1] = end < 0 ? grid.columns : end;
        }
        lower.swap(upper);
    }
    return h;
}

// Draws the grid of sky cells, either behind the depth test at the end of the lit pass or, with
// `under`, blended beneath a resolved picture.
void ScenePass::DrawSky(const FramePacket& packet, bool under) {
    const Api& api = *api_;
    const FrameView& v = packet.view;
    float tanHalf = std::tan(v.fieldOfView * 0.5f * kDeg2Rad);
    Vector3 forward = v.rotation * Vector3::Forward();
    Vector3 right = v.rotation * Vector3::Right() * (tanHalf * v.aspect);
    Vector3 up = v.rotation * Vector3::Up() * tanHalf;
    api.Disable(GL_CULL_FACE);
    api.DepthMask(GL_FALSE);
    if (under) {
        // Under the resolved scene: what a pixel's alpha leaves uncovered takes the sky, so the
        // scene's anti-aliased edges fall on the sky itself. The target ends fully opaque.
        api.Disable(GL_DEPTH_TEST);
        api.Enable(GL_BLEND);
        // The scene was averaged with transparent black, so its colour is already weighted by
        // coverage and is kept whole. At alpha 0.25 the sky adds 0.75 of its colour, and its
        // opaque alpha brings the total to 0.75 + 0.25 = 1.
        api.BlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    } else {
        api.Enable(GL_DEPTH_TEST);
        // Equality has to pass: the sky lies at the far plane, the same depth the target was
        // cleared to.
        api.DepthFunc(GL_LEQUAL);
        api.Disable(GL_BLEND);
    }
    SkyGrid grid = ChooseSkyGrid(v, packet.atmosphere.toSun);
    api.UseProgram(skyProgram_);
    api.Uniform3f(su_.forward, forward.x, forward.y, forward.z);
    api.Uniform3f(su_.right, right.x, right.y, right.z);
    api.Uniform3f(su_.up, up.x, up.y, up.z);
    api.Uniform1i(su_.columns, grid.columns);
    api.Uniform1i(su_.rows, grid.rows);
    SkyHidden hidden = HiddenSkyCells(v, packet.ground, grid);
    api.Uniform2iv(su_.hidden, kMaxSkyRows, &hidden.range[0][0]);
    SetAtmosphere(skyProgram_, packet.atmosphere);
    api.BindVertexArray(skyVao_);
    // Two triangles per cell: 16 x 18 cells make 1728 vertices, 64 x 36 make 13824.
    api.DrawArrays(GL_TRIANGLES, 0, grid.columns * grid.rows * 6);
    api.BindVertexArray(0);
    // glClear obeys the depth mask, so leaving it off would keep the next frame's depth from being
    // cleared.
    api.DepthMask(GL_TRUE);
    if (under) api.Disable(GL_BLEND);
}

// Needs the instances uploaded and texture unit 0 active, as Draw arranges. Batches are taken in
// two sweeps, opaque then cut-out, so the program changes only once between them.
void ScenePass::DrawShadows(const FramePacket& packet, TextureCache& textures, uint64_t frame, DrawStats& stats) {
    const Api& api = *api_;
    shadow_.BindAndClear();
    api.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    api.Enable(GL_POLYGON_OFFSET_FILL);
    api.PolygonOffset(2.0f, 4.0f);  // keeps lit surfaces from shadowing themselves
    for (int cutout = 0; cutout < 2; ++cutout) {
        const DepthProgram& d = depthPrograms_[static_cast<size_t>(cutout)];
        api.UseProgram(d.program);
        api.UniformMatrix4fv(d.viewProjection, 1, GL_FALSE, packet.lighting.shadowViewProjection.m);
        api.Uniform1i(d.texture, 0);
        for (const bh::DrawBatch& b : packet.batches)
            if (b.castsShadows && b.cutout == (cutout == 1)) DrawGroup(b, d.batch, true, textures, frame, stats);
    }
    api.Disable(GL_POLYGON_OFFSET_FILL);
    // The lit pass writes no colour unless this is turned back on.
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Draws one batch for either pass. The program that `u` belongs to must be in use, unit 0 active
// and the instances uploaded.
void ScenePass::DrawGroup(const bh::DrawBatch& batch, const BatchUniforms& u, bool shadowPass, TextureCache& textures,
                          uint64_t frame, DrawStats& stats) {
    const Api& api = *api_;
    const Color& c = batch.color;
    api.Uniform4f(u.color, c.r, c.g, c.b, c.a);
    api.Uniform1f(u.cutout, batch.cutout ? 1.0f : 0.0f);
    api.Uniform1f(u.cutoff, batch.cutoff);
    bool own = batch.customMesh != nullptr;
    api.Uniform1f(u.vertexColor, own ? 1.0f : 0.0f);
    // Meshes of their own repeat their textures; the built-in ones clamp (see Init).
    api.BindSampler(0, own ? repeatSampler_ : sampler_);
    api.BindTexture(GL_TEXTURE_2D, textures.For(batch.texture, frame));
    if (!shadowPass) {
        api.Uniform1i(u.layerCount, batch.layerCount);
        // The programs have four layer samplers, so layerCount must not exceed 4.
        for (int i = 0; i < batch.layerCount; ++i) {
            GLuint unit = 2 + static_cast<GLuint>(i);
            api.ActiveTexture(GL_TEXTURE0 + unit);
            api.BindSampler(unit, repeatSampler_);
            api.BindTexture(GL_TEXTURE_2D, textures.For(batch.layers[static_cast<size_t>(i)], frame));
        }
        if (batch.layerCount > 0) api.ActiveTexture(GL_TEXTURE0);
    }
    // Cut-out surfaces (leaves, bars, fences) are seen from both sides; every surface casts
    // shadows from both sides, so thin and open models still do.
    if (batch.cutout || shadowPass) {
        api.Disable(GL_CULL_FACE);
    } else {
        api.Enable(GL_CULL_FACE);
        api.CullFace(GL_BACK);
    }
    // A mirroring transform reverses the winding of triangles; without the switch, culling would
    // remove the outer faces.
    api.FrontFace(batch.mirrored ? GL_CW : GL_CCW);

    const Mesh& m = MeshFor(batch, frame);
    api.BindVertexArray(m.vao);
    // VertexAttribPointer records the buffer bound at the time of the call, so this must precede
    // the pointers below.
    api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    constexpr GLsizei kStride = sizeof(InstanceMatrices);
    // These GL versions have no base-instance draw, so the attributes are pointed at the batch's
    // first instance anew for every draw.
    size_t base = batch.first * kStride;
    for (GLuint col = 0; col < 4; ++col)
        api.VertexAttribPointer(
            3 + col, 4, GL_FLOAT, GL_FALSE, kStride,
            reinterpret_cast<void*>(base + offsetof(InstanceMatrices, world) + col * 4 * sizeof(float)));
    // The normal matrix is three columns of three floats on attributes 7 to 9; column 2 starts 24
    // bytes into it.
    for (GLuint col = 0; col < 3; ++col)
        api.VertexAttribPointer(
            7 + col, 3, GL_FLOAT, GL_FALSE, kStride,
            reinterpret_cast<void*>(base + offsetof(InstanceMatrices, normal) + col * 3 * sizeof(float)));
    // A run of the mesh's parts, or all of it.
    GLsizei indexCount = m.indexCount;
    size_t indexOffset = 0;
    // A count of zero or a run past the end draws the whole mesh: with 36 indices, a run of 12
    // from index 30 would end at 42 and is not used.
    if (batch.indexCount > 0 && batch.firstIndex + batch.indexCount <= static_cast<size_t>(m.indexCount)) {
        indexCount = static_cast<GLsizei>(batch.indexCount);
        // GL takes the offset in bytes: index 6 is 12 bytes in with 16-bit indices and 24 with
        // 32-bit ones.
        indexOffset = batch.firstIndex * (m.indexType == GL_UNSIGNED_INT ? sizeof(uint32_t) : sizeof(uint16_t));
    }
    api.DrawElementsInstanced(GL_TRIANGLES, indexCount, m.indexType, reinterpret_cast<void*>(indexOffset),
                              static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    // Returning here keeps renderers and triangles from being counted twice in a frame with
    // shadows.
    if (shadowPass) {
        ++stats.shadowDrawCalls;
        return;
    }
    ++stats.sceneDrawCalls;
    stats.renderers += static_cast<int>(batch.count);
    // Five renderers of 36 indices each count as 5 * 36 / 3 = 60 triangles.
    stats.triangles += static_cast<int>(batch.count) * indexCount / 3;
    if (batch.count > 1) ++stats.instancedGroups;
}

}  // namespace bh::gl
