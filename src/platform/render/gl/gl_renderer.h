#pragma once
// The GL drawing backend. It draws a frame packet (frame_packet.h): the scene's batches through
// the packet's view, lit by its light, then the GUI's elements on top, in their order. It works on
// any current OpenGL 3.3 core or OpenGL ES 3.0 context (the window's or the offscreen one); the
// shaders are the same for both but for their first line.
//
// Each batch is one instanced draw call however many renderers it holds. The frame multisamples
// as the packet's quality says (its target is rebuilt when that or the size changes) and drops
// the top mip levels of scene textures for its textureMinLod. Where the packet's lighting has
// shadows, the main light casts them (a depth picture of the scene as the light sees it), at the
// cost of drawing each batch twice.
//
// The pieces: shaders (gl_shaders), the scene and shadow passes (gl_scene_pass), the GUI pass
// with its glyph atlas (gl_gui_pass), the frame and shadow targets (gl_targets) and the GL
// copies of textures (gl_textures).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bh {

class Engine;
struct FramePacket;

// What one frame cost.
struct DrawStats {
    int drawCalls = 0;        // every draw call of the frame (scene and GUI)
    int sceneDrawCalls = 0;   // one per batch of renderers
    int shadowDrawCalls = 0;  // the same batches again, into the light's depth picture
    int guiDrawCalls = 0;     // one per run of GUI elements sharing a texture
    int renderers = 0;        // renderers drawn
    int instancedGroups = 0;  // batches that drew more than one renderer in their call
    int triangles = 0;        // scene triangles drawn
    int guiCommands = 0;      // GUI draw-list entries drawn
};

class GlRenderer {
public:
    using ProcLoader = std::function<void*(const char* name)>;

    // Made on the current context. `es` picks "#version 300 es" shaders (else "#version 330
    // core"). Null with the reason in `error` when a GL function is missing or a shader fails.
    static std::unique_ptr<GlRenderer> Create(const ProcLoader& getProc, bool es, std::string* error);
    ~GlRenderer();

    // Draws a packet into the renderer's own frame of the packet's size.
    void Draw(const FramePacket& packet);
    // Builds the engine's frame packet for width x height pixels (FrameBuilder: the scene after
    // the last level-of-detail choice, the GUI's last draw list) and draws it.
    void DrawFrame(Engine& engine, int width, int height);
    // Copies the last frame into a framebuffer of the same size (0: the window's).
    void PresentTo(unsigned framebuffer);
    // The last frame's pixels, RGBA8, top row first. False when nothing has been drawn.
    bool ReadPixels(std::vector<uint8_t>* rgba, int* width, int* height);

    const DrawStats& LastFrame() const;
    // Where problems are reported (a texture that cannot be loaded, a GL error); each distinct
    // message once. Default: Log::Error.
    void SetReporter(std::function<void(const std::string&)> reporter);
    // The GL renderer and version strings of the context.
    std::string ContextDescription() const;

    struct Impl;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bh
