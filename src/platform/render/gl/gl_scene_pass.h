#pragma once
// The scene's passes: where the frame has shadows, every batch's depth as the light sees it into
// the light's depth picture, then every batch lit and shadowed into the frame's target. Each
// batch is one instanced draw call however many renderers it holds.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/frame_packet.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_targets.h"

namespace bh {
struct DrawStats;
}

namespace bh::gl {

class TextureCache;

// The sky's grid of cells over the frame: fine while the sun's glow may be in sight, coarse
// otherwise.
struct SkyGrid {
    int columns, rows;
};
SkyGrid ChooseSkyGrid(const FrameView& view, Vector3 toSun);
inline constexpr int kMaxSkyRows = 36;
// For each row of the grid (from the bottom), the columns [x, y) whose cells the ground
// certainly covers: every view ray through their corners meets the ground's lowest level within
// its rectangle and the far clip (the rectangle on that level is convex on screen, so the whole
// cell lies within). Nothing hidden without a known ground.
struct SkyHidden {
    int range[kMaxSkyRows][2];
};
SkyHidden HiddenSkyCells(const FrameView& view, const FrameGround& ground, SkyGrid grid);

class ScenePass {
public:
    // Builds the programs, the built-in meshes and the depth picture. False with the reason in
    // `error`.
    bool Init(const Api& api, std::string* error);
    // Frees everything; later calls do nothing.
    void Release();

    // Clears the bound frame target to the packet's sky colour (or draws its sky dome) and
    // draws its batches. Leaves the frame target bound. Meshes of their own are uploaded on
    // first use and freed once their mesh is gone or undrawn for 600 frames.
    //
    // With a Sky and a multisampled target the sky is left out here: the caller resolves the
    // target and then has DrawSkyUnder put it under the resolved picture. The software
    // rasteriser pays for every sample of every pixel the sky covers (and for testing the depth
    // of all of them); under the resolved picture each pixel is shaded once.
    void Draw(const FramePacket& packet, const FrameTargets& targets, TextureCache& textures, uint64_t frame,
              DrawStats& stats);
    // Whether Draw leaves the sky to DrawSkyUnder.
    static bool SkyAfterResolve(const FramePacket& packet, const FrameTargets& targets);
    // Draws the sky into the bound single-sample target, under what it holds (by its alpha).
    void DrawSkyUnder(const FramePacket& packet);

private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        GLenum indexType = GL_UNSIGNED_SHORT;
    };
    struct CustomMesh {
        Mesh buffers;
        std::weak_ptr<const bh::Mesh> owner;
        uint64_t lastUsed = 0;
    };
    // The uniforms both programs share, so one batch routine serves both passes.
    struct BatchUniforms {
        GLint color, cutout, cutoff, vertexColor, layerCount;
    };

    void BuildMesh(PrimitiveMesh kind);
    const Mesh& MeshFor(const bh::DrawBatch& batch, uint64_t frame);
    void ReleaseMesh(Mesh& m);
    void PurgeMeshes(uint64_t frame);
    void SetAtmosphere(GLuint program, const FrameAtmosphere& a);
    void DrawSky(const FramePacket& packet, bool under);
    void UploadInstances(const FramePacket& packet);
    void DrawShadows(const FramePacket& packet, TextureCache& textures, uint64_t frame, DrawStats& stats);
    void DrawGroup(const DrawBatch& batch, const BatchUniforms& u, bool shadowPass, TextureCache& textures,
                   uint64_t frame, DrawStats& stats);

    const Api* api_ = nullptr;
    // The lit pass's program, one per kind of shadow (none, hard, crisp, soft) and kind of surface
    // (one texture, or layers blended by vertex colour; opaque or cut out), built on first use.
    struct MeshProgram {
        GLuint program = 0;
        GLint viewProjection, texture, lightDirection, lightColor, ambient;
        GLint shadowMatrix, shadowMap, shadowTexel, shadowNormalOffset;
        GLint camera, fogDensity, fogStart, fogColor, fogSun, toSunFog, layers[4];
        BatchUniforms batch;
        uint64_t preparedFor = 0;  // the Draw whose uniforms it holds
    };
    MeshProgram* MeshProgramFor(int shadows, bool layered, bool cutout);
    void PrepareMeshProgram(MeshProgram& p, const FramePacket& packet);

    GLuint skyProgram_ = 0;
    GLuint skyVao_ = 0;
    std::array<MeshProgram, 16> meshPrograms_{};
    std::vector<const DrawBatch*> order_;  // this frame's lit batches in drawing order
    uint64_t drawSerial_ = 0;
    std::string programError_;
    struct {
        GLint forward, right, up, columns, rows, hidden;
    } su_{};
    struct DepthProgram {
        GLuint program = 0;
        GLint viewProjection, texture;
        BatchUniforms batch;
    };
    std::array<DepthProgram, 2> depthPrograms_{};  // opaque, cut-out
    std::array<Mesh, 6> meshes_{};
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    GLuint sampler_ = 0;
    GLuint repeatSampler_ = 0;                         // meshes of their own and layers: coordinates run past 0..1
    std::unordered_map<uint64_t, CustomMesh> custom_;  // by Mesh::Serial
    float samplerMinLod_ = -1;
    ShadowTarget shadow_;
};

}  // namespace bh::gl
