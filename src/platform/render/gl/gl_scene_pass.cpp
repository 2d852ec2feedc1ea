#include "platform/render/gl/gl_scene_pass.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/gl_textures.h"
#include "platform/render/gl/primitive_mesh.h"

namespace bh::gl {

bool ScenePass::Init(const Api& api, std::string* error) {
    api_ = &api;
    meshProgram_ = LinkProgram(api, kMeshVertex, kMeshFragment, error);
    if (!meshProgram_) return false;
    depthProgram_ = LinkProgram(api, kMeshVertex, kDepthFragment, error);
    if (!depthProgram_) return false;
    auto at = [&](GLuint program, const char* name) { return api.GetUniformLocation(program, name); };
    du_.viewProjection = at(depthProgram_, "uViewProjection");
    du_.texture = at(depthProgram_, "uTexture");
    du_.batch = {at(depthProgram_, "uColor"), at(depthProgram_, "uCutout"), at(depthProgram_, "uCutoff")};
    mu_.viewProjection = at(meshProgram_, "uViewProjection");
    mu_.texture = at(meshProgram_, "uTexture");
    mu_.lightDirection = at(meshProgram_, "uLightDirection");
    mu_.lightColor = at(meshProgram_, "uLightColor");
    mu_.ambient = at(meshProgram_, "uAmbient");
    mu_.shadowMatrix = at(meshProgram_, "uShadowMatrix");
    mu_.shadowMap = at(meshProgram_, "uShadowMap");
    mu_.shadows = at(meshProgram_, "uShadows");
    mu_.shadowTexel = at(meshProgram_, "uShadowTexel");
    mu_.shadowNormalOffset = at(meshProgram_, "uShadowNormalOffset");
    mu_.batch = {at(meshProgram_, "uColor"), at(meshProgram_, "uCutout"), at(meshProgram_, "uCutoff")};

    api.GenBuffers(1, &instanceBuffer_);
    for (int m = 0; m < static_cast<int>(meshes_.size()); ++m) BuildMesh(static_cast<PrimitiveMesh>(m));

    api.GenSamplers(1, &sampler_);
    api.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    api.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The built-in meshes' coordinates stay within 0..1, so edges are clamped: a repeating
    // edge would blend in the far side's texels (a ramp's opaque end would show as a line at
    // its clear end under cut-out shading).
    api.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return shadow_.Init(api, kShadowMapSize, error);
}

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
    for (GLuint a = 3; a <= 9; ++a) {
        api.EnableVertexAttribArray(a);
        api.VertexAttribDivisor(a, 1);
    }
    api.BindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
}

void ScenePass::Release() {
    if (!api_) return;
    const Api& api = *api_;
    for (Mesh& m : meshes_) {
        api.DeleteVertexArrays(1, &m.vao);
        api.DeleteBuffers(1, &m.vertices);
        api.DeleteBuffers(1, &m.indices);
        m = {};
    }
    api.DeleteBuffers(1, &instanceBuffer_);
    api.DeleteSamplers(1, &sampler_);
    if (meshProgram_) api.DeleteProgram(meshProgram_);
    if (depthProgram_) api.DeleteProgram(depthProgram_);
    instanceBuffer_ = sampler_ = meshProgram_ = depthProgram_ = 0;
    shadow_.Release();
    api_ = nullptr;
}

void ScenePass::UploadInstances(const FramePacket& packet) {
    const Api& api = *api_;
    size_t bytes = packet.instances.size() * sizeof(InstanceMatrices);
    api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), packet.instances.data());
}

void ScenePass::Draw(const FramePacket& packet, const FrameTargets& targets, TextureCache& textures, uint64_t frame,
                     DrawStats& stats) {
    const Api& api = *api_;
    const Color& sky = packet.clearColor;
    api.ClearColor(sky.r, sky.g, sky.b, sky.a);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!packet.hasCamera || packet.batches.empty()) return;

    UploadInstances(packet);
    float minLod = static_cast<float>(packet.quality.textureMinLod);
    if (minLod != samplerMinLod_) {
        api.SamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, minLod);
        samplerMinLod_ = minLod;
    }
    api.ActiveTexture(GL_TEXTURE0);
    api.BindSampler(0, sampler_);
    api.Enable(GL_DEPTH_TEST);
    api.DepthFunc(GL_LEQUAL);
    api.DepthMask(GL_TRUE);
    api.Disable(GL_BLEND);

    const FrameLighting& light = packet.lighting;
    if (light.shadows) DrawShadows(packet, textures, frame, stats);

    targets.BindForDrawing();
    api.UseProgram(meshProgram_);
    api.UniformMatrix4fv(mu_.viewProjection, 1, GL_FALSE, packet.view.viewProjection.m);
    api.Uniform1i(mu_.texture, 0);
    api.Uniform1i(mu_.shadowMap, 1);
    api.Uniform1f(mu_.shadows, light.shadows ? 1.0f : 0.0f);
    api.Uniform1f(mu_.shadowTexel, 1.0f / static_cast<float>(shadow_.Size()));
    api.Uniform1f(mu_.shadowNormalOffset, 1.5f * light.shadowTexelSize);
    api.UniformMatrix4fv(mu_.shadowMatrix, 1, GL_FALSE, light.shadowMatrix.m);
    api.ActiveTexture(GL_TEXTURE1);
    api.BindTexture(GL_TEXTURE_2D, shadow_.Depth());
    api.ActiveTexture(GL_TEXTURE0);
    api.Uniform3f(mu_.lightDirection, light.direction.x, light.direction.y, light.direction.z);
    api.Uniform3f(mu_.lightColor, light.color.x, light.color.y, light.color.z);
    api.Uniform3f(mu_.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
    for (const bh::DrawBatch& b : packet.batches) DrawGroup(b, mu_.batch, false, textures, frame, stats);
    api.BindVertexArray(0);
    api.BindSampler(0, 0);
}

void ScenePass::DrawShadows(const FramePacket& packet, TextureCache& textures, uint64_t frame, DrawStats& stats) {
    const Api& api = *api_;
    shadow_.BindAndClear();
    api.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    api.Enable(GL_POLYGON_OFFSET_FILL);
    api.PolygonOffset(2.0f, 4.0f);  // keeps lit surfaces from shadowing themselves
    api.UseProgram(depthProgram_);
    api.UniformMatrix4fv(du_.viewProjection, 1, GL_FALSE, packet.lighting.shadowViewProjection.m);
    api.Uniform1i(du_.texture, 0);
    for (const bh::DrawBatch& b : packet.batches) DrawGroup(b, du_.batch, true, textures, frame, stats);
    api.Disable(GL_POLYGON_OFFSET_FILL);
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void ScenePass::DrawGroup(const bh::DrawBatch& batch, const BatchUniforms& u, bool shadowPass, TextureCache& textures,
                          uint64_t frame, DrawStats& stats) {
    const Api& api = *api_;
    const Color& c = batch.color;
    api.Uniform4f(u.color, c.r, c.g, c.b, c.a);
    api.Uniform1f(u.cutout, batch.cutout ? 1.0f : 0.0f);
    api.Uniform1f(u.cutoff, batch.cutoff);
    api.BindTexture(GL_TEXTURE_2D, textures.For(batch.texture, frame));
    // Cut-out surfaces (leaves, bars, fences) are seen from both sides; every surface casts
    // shadows from both sides, so thin and open models still do.
    if (batch.cutout || shadowPass) {
        api.Disable(GL_CULL_FACE);
    } else {
        api.Enable(GL_CULL_FACE);
        api.CullFace(GL_BACK);
    }
    api.FrontFace(batch.mirrored ? GL_CW : GL_CCW);

    const Mesh& m = meshes_[static_cast<size_t>(batch.mesh)];
    api.BindVertexArray(m.vao);
    api.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    constexpr GLsizei kStride = sizeof(InstanceMatrices);
    size_t base = batch.first * kStride;
    for (GLuint col = 0; col < 4; ++col)
        api.VertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, kStride,
                                reinterpret_cast<void*>(base + offsetof(InstanceMatrices, world) + col * 4 * sizeof(float)));
    for (GLuint col = 0; col < 3; ++col)
        api.VertexAttribPointer(7 + col, 3, GL_FLOAT, GL_FALSE, kStride,
                                reinterpret_cast<void*>(base + offsetof(InstanceMatrices, normal) + col * 3 * sizeof(float)));
    api.DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    if (shadowPass) {
        ++stats.shadowDrawCalls;
        return;
    }
    ++stats.sceneDrawCalls;
    stats.renderers += static_cast<int>(batch.count);
    stats.triangles += static_cast<int>(batch.count) * m.indexCount / 3;
    if (batch.count > 1) ++stats.instancedGroups;
}

}  // namespace bh::gl
