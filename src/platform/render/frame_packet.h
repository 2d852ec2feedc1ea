#pragma once
// Everything one frame draws, gathered from the scene and the GUI before any drawing starts: the
// view, the light and its shadow view, the quality settings in force, the scene's renderers in
// sorted batches with their matrices, and the GUI as a flat list of coloured rectangles, pictures
// and glyphs. A drawing backend draws a packet without asking the engine anything, so what it is
// given can be built and checked without a graphics context.
//
// A packet owns what it names (textures are held, colours are copied), so it stays valid when
// the scene changes after it was built. FrameBuilder (frame_builder.h) fills one from an engine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"

namespace bh {

class Texture;

// Texels a side of the light's depth picture.
inline constexpr int kShadowMapSize = 2048;

// The camera the scene is seen through.
struct FrameView {
    Matrix4 view;            // world to view (camera at the origin looking along +z)
    Matrix4 projection;      // view to clip space
    Matrix4 viewProjection;  // projection * view
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f, farClip = 1000;
    float aspect = 1;  // width over height
};

// The main light as the shaders take it. Without a light the scene shows its plain colours: no
// light colour and full ambient.
struct FrameLighting {
    Vector3 direction{0, -1, 0};  // the way the light travels, unit length
    Vector3 color{0, 0, 0};       // the light's colour times its intensity
    Vector3 ambient{1, 1, 1};
    bool shadows = false;          // a light, and a quality level with shadows
    Matrix4 shadowViewProjection;  // world to the light's clip space (the depth pass)
    Matrix4 shadowMatrix;          // world to the depth picture's coordinates, 0..1
    float shadowTexelSize = 0;     // world units a depth texel covers
};

// The quality settings that change how the frame is drawn.
struct FrameQuality {
    int antiAliasing = 0;    // multisample count of the frame's target (the applied level's)
    int textureMinLod = 0;   // top mip levels of scene textures left out, 0..3
    int shadowSoftness = 1;  // 0 hard edges, 1 a small filter, 2 a wide soft one
};

// The scene's Sky (sky.h) as the shaders take it; without one only the plain clear colour.
struct FrameAtmosphere {
    bool sky = false;  // dome, fog and tone curve
    Vector3 zenith, horizon, ground, sunColor;
    Vector3 toSun{0, 1, 0};  // unit, from the scene towards the sun (against the light)
    float sunCos = 1;        // cosine of the sun disc's half angle
    float fogDensity = 0;    // per metre
    float fogStart = 0;      // metres
    float exposure = 1;
};

// Ground that hides everything below it within a world rectangle (terrain, seen from above it),
// so the sky is not drawn where every view ray certainly meets it.
struct FrameGround {
    bool known = false;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;  // the rectangle it covers
    float lowest = 0;                              // the lowest height it reaches there
};

// One renderer's matrices as the mesh shader's instance attributes read them.
struct InstanceMatrices {
    Matrix4 world;
    Matrix3 normal;  // Matrix4::NormalMatrix of `world`
};
static_assert(sizeof(InstanceMatrices) == (16 + 9) * sizeof(float), "instance attributes are tightly packed");

// Renderers that share material, mesh and facing: one draw call.
struct DrawBatch {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    bool cutout = false;    // texels below `cutoff` opacity are not drawn; seen from both sides
    bool mirrored = false;  // the world matrices mirror, so front faces wind clockwise
    Color color = Color::White();
    float cutoff = 0;
    std::shared_ptr<const Texture> texture;  // the main texture; null draws plain white
    std::shared_ptr<const Mesh> customMesh;  // drawn instead of `mesh` when set
    // Texture layers blended by the mesh's vertex colours (terrain); none for the others, whose
    // vertex colours tint them.
    std::array<std::shared_ptr<const Texture>, 4> layers;
    int layerCount = 0;
    bool castsShadows = true;     // drawn into the light's depth picture
    size_t first = 0, count = 0;  // a run of FramePacket::instances
    // A run of the mesh's indices (some of its parts, Mesh::Part), or all of them when
    // indexCount is 0.
    uint32_t firstIndex = 0, indexCount = 0;
    // The shadows the batch receives.
    enum class Shadows : uint8_t {
        AsQuality,  // as the quality level draws them
        Hard,       // hard-edged: far from the camera, where a soft edge spans under a pixel or two
        None,       // none: no caster's shadow can reach it
    };
    Shadows shadows = Shadows::AsQuality;
};

// One element of the GUI, in screen pixels from the top-left corner.
struct GuiElement {
    enum class Kind : uint8_t {
        Solid,    // `rect` in plain colour
        Picture,  // `texture` stretched over `rect`
        Glyph,    // `codepoint` at `pixelSize`, its pen at (rect.x, rect.y) on the baseline
    };
    Kind kind = Kind::Solid;
    uint8_t color[4] = {255, 255, 255, 255};  // RGBA8, never fully clear (clear ones are left out)
    Rect rect;
    std::shared_ptr<const Texture> texture;  // Picture only
    uint32_t codepoint = 0;                  // Glyph only
    int pixelSize = 0;                       // Glyph only
};

struct FramePacket {
    int width = 1, height = 1;  // pixels of the frame, at least 1 each
    FrameQuality quality;
    Color clearColor = Color::Black();  // the sky behind the scene; black without a camera
    bool hasCamera = false;             // without one only the GUI is drawn
    FrameView view;
    FrameLighting lighting;
    FrameAtmosphere atmosphere;
    FrameGround ground;
    // Opaque before cut-out, then grouped by material, mesh and facing; renderers keep their
    // creation order within a batch.
    std::vector<DrawBatch> batches;
    std::vector<InstanceMatrices> instances;  // batch by batch
    // The GUI's draw list in its order, each command as its background, picture and glyphs.
    std::vector<GuiElement> gui;
    size_t guiCommands = 0;  // draw-list entries the elements come from
};

}  // namespace bh
