#pragma once
// Builds a frame's packet (frame_packet.h) from an engine: the first active camera, the main
// light, the applied quality level, the visible renderers (after the level-of-detail choice) and
// the GUI's last draw list. Building only reads the scene: it makes no material instances and
// writes no log lines unless its reporter does (a screenshot must not change a run's snapshot).
//
// The builder keeps its lists from frame to frame, so a steady scene allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render/frame_packet.h"
#include "platform/render/render_world.h"

namespace bh {

class Camera;
class Engine;
class Texture;

// The sky drawn behind the scene, and the share of light every surface gets without the sun.
inline constexpr Color kSkyColor{0.47f, 0.58f, 0.70f, 1};
inline constexpr float kAmbientLight = 0.35f;
// World units from the camera that get shadows, and how far beyond them towards the light
// objects still cast them.
inline constexpr float kShadowDistance = 60;
inline constexpr float kShadowReach = 100;
// Beyond this many metres from the camera, the parts of a mesh (terrain patches) receive
// hard-edged shadows: the soft edge would span a pixel or two there.
inline constexpr float kSoftShadowDistance = 35;

// The light's view for shadows: its depth picture covers the sphere around the camera's view out
// to kShadowDistance (so its size does not change as the camera turns, and texels stay put and
// edges do not crawl), snapped to whole texels, and reaches kShadowReach further towards the
// light for casters.
struct ShadowFit {
    Matrix4 viewProjection;  // world to the light's clip space
    Matrix4 toTexture;       // world to the depth picture's coordinates, 0..1
    float texelSize = 0;     // world units
};
ShadowFit FitShadow(const FrameView& view, Quaternion lightRotation, int mapSize = kShadowMapSize);

class FrameBuilder {
public:
    // Fills `out` for a frame of width x height pixels (each at least 1); what it held before is
    // replaced, its storage reused.
    void Build(Engine& engine, int width, int height, FramePacket& out);

    // Where problems are reported (a GUI texture that cannot be loaded); each distinct message
    // once. Default: Log::Error.
    void SetReporter(std::function<void(const std::string&)> reporter);

private:
    void Report(const std::string& message);
    void BuildScene(RenderWorld& world, Camera& camera, FramePacket& out);
    void BuildGui(Engine& engine, FramePacket& out);
    // Splits the batches of meshes with parts (a single renderer each) into runs of parts: those
    // out of the camera's view are left out, and each run receives the shadows it needs.
    void SplitParts(FramePacket& out);
    std::shared_ptr<const Texture> GuiTexture(const std::string& path);

    std::function<void(const std::string&)> reporter_;
    std::set<std::string> reported_;
    uint64_t frame_ = 0;

    // GUI textures by content path. Weak, so that a content reload (Assets::Clear) is seen.
    std::unordered_map<std::string, std::weak_ptr<const Texture>> guiTextures_;
    std::unordered_map<std::string, uint64_t> missingGuiTextures_;  // path -> frame last tried

    // Per-frame lists, kept to reuse their storage.
    struct BatchKey {
        bool cutout;
        const Material* material;
        PrimitiveMesh mesh;
        const Mesh* custom;
        bool mirrored;
        bool casts;
        auto Tuple() const {
            return std::make_tuple(cutout, material, static_cast<int>(mesh), custom, mirrored, casts);
        }
    };
    std::vector<DrawItem> items_;
    std::vector<uint32_t> order_;
    std::vector<BatchKey> keys_;
    struct LightBox {
        float x0, y0, z0, x1, y1, z1;  // in the light's clip space
    };
    std::vector<LightBox> casters_;
    std::vector<DrawBatch> split_;
};

}  // namespace bh
