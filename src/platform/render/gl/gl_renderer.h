#pragma once
// The GL drawing backend. Each frame it draws every visible renderer of the scene through the
// first active camera, lit by the main directional light, then the GUI's draw list on top, in the
// list's order. It works on any current OpenGL 3.3 core or OpenGL ES 3.0 context (the window's or
// the offscreen one); the shaders are the same for both but for their first line.
//
// Renderers are grouped so that draw calls stay few: opaque before cut-out, then by material and
// mesh; each group is one instanced draw call however many objects it holds. The level-of-detail
// choice and the quality level are RenderWorld's and Quality's: the backend draws what
// CollectVisible gives, multisamples as the applied quality level says (rebuilt when it changes)
// and drops the top mip levels of scene textures for its textureQuality. Where the quality
// level has shadows, the main light casts them (a depth picture of the scene as the light sees
// it, out to 60 units from the camera), at the cost of drawing each group twice.
//
// Drawing only reads the scene: it makes no material instances and writes no log lines of its own
// unless its reporter does (a screenshot must not change a run's snapshot).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bh {

class Engine;

// What one frame cost.
struct DrawStats {
    int drawCalls = 0;       // every draw call of the frame (scene and GUI)
    int sceneDrawCalls = 0;  // one per group of renderers
    int shadowDrawCalls = 0; // the same groups again, into the light's depth picture
    int guiDrawCalls = 0;    // one per run of GUI commands sharing a texture
    int renderers = 0;       // renderers drawn
    int instancedGroups = 0; // groups that drew more than one renderer in their call
    int triangles = 0;       // scene triangles drawn
    int guiCommands = 0;     // GUI draw-list entries drawn
};

class GlRenderer {
public:
    using ProcLoader = std::function<void*(const char* name)>;

    // Made on the current context. `es` picks "#version 300 es" shaders (else "#version 330
    // core"). Null with the reason in `error` when a GL function is missing or a shader fails.
    static std::unique_ptr<GlRenderer> Create(const ProcLoader& getProc, bool es, std::string* error);
    ~GlRenderer();

    // Draws the engine's scene and its GUI's last draw list into the renderer's own frame of
    // width x height pixels (rebuilt when the size or the multisample count changes).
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
