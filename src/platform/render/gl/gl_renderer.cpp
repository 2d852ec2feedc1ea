#include "platform/render/gl/gl_renderer.h"

#include <set>

#include "platform/core/log.h"
#include "platform/render/frame_builder.h"
#include "platform/render/frame_packet.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_gui_pass.h"
#include "platform/render/gl/gl_scene_pass.h"
#include "platform/render/gl/gl_targets.h"
#include "platform/render/gl/gl_textures.h"

namespace bh {
namespace {
// In a browser reading GL's error flag waits for the GPU process to finish the frame, so there
// the flag (which holds an error until read) is read on the first frame and every few hundred
// after; elsewhere after every frame.
#ifdef __EMSCRIPTEN__
constexpr uint64_t kErrorCheckEvery = 300;
#else
constexpr uint64_t kErrorCheckEvery = 1;
#endif
}  // namespace

struct GlRenderer::Impl {
    gl::Api api;  // first: the parts below release through it
    std::function<void(const std::string&)> reporter;
    std::set<std::string> reported;
    DrawStats stats;
    uint64_t frame = 0;
    bool drawn = false;

    gl::TextureCache textures;
    gl::FrameTargets targets;
    gl::ScenePass scene;
    gl::GuiPass gui;

    // What DrawFrame builds from an engine, kept to reuse its storage.
    FrameBuilder builder;
    FramePacket packet;

    Impl() {
        builder.SetReporter([this](const std::string& m) { Report(m); });
    }
    ~Impl() {
        gui.Release();
        scene.Release();
        targets.Release();
        textures.Release();
    }

    void Report(const std::string& message) {
        if (!reported.insert(message).second) return;
        if (reporter) reporter(message);
        else Log::Error(message);
    }

    bool Init(std::string* error) {
        textures.Init(api);
        targets.Init(api);
        if (!scene.Init(api, error) || !gui.Init(api, error)) return false;
        GLenum e = api.GetError();
        if (e != GL_NO_ERROR) {
            *error = "GL error " + std::to_string(e) + " while setting up";
            return false;
        }
        return true;
    }

    void Draw(const FramePacket& p) {
        stats = {};
        ++frame;
        std::string problem;
        if (!targets.Ensure(p.width, p.height, p.quality.antiAliasing, &problem)) Report("GL renderer: " + problem);
        targets.BindForDrawing();
        api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        api.DepthMask(GL_TRUE);
        scene.Draw(p, targets, textures, frame, stats);
        if (gl::ScenePass::SkyAfterResolve(p, targets)) {
            // The sky under the resolved scene, then the GUI over both.
            targets.Resolve();
            targets.BindResolved();
            scene.DrawSkyUnder(p);
            gui.Draw(p, targets.Width(), targets.Height(), textures, frame, stats);
        } else {
            gui.Draw(p, targets.Width(), targets.Height(), textures, frame, stats);
            targets.Resolve();
        }
        api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (frame % 300 == 0) textures.Purge(frame);
        if (frame % kErrorCheckEvery == 1 % kErrorCheckEvery) {
            GLenum e = api.GetError();
            if (e != GL_NO_ERROR) Report("GL renderer: GL error " + std::to_string(e) + " while drawing");
        }
        drawn = true;
    }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(const ProcLoader& getProc, bool es, std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->api.Load(getProc, es ? gl::Flavor::Es30 : gl::Flavor::DesktopCore33, error)) return nullptr;
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::Draw(const FramePacket& packet) { impl_->Draw(packet); }

void GlRenderer::DrawFrame(Engine& engine, int width, int height) {
    Impl& s = *impl_;
    s.builder.Build(engine, width, height, s.packet);
    s.Draw(s.packet);
    // The lists keep their storage; the textures they hold are let go until the next frame.
    s.packet.batches.clear();
    s.packet.gui.clear();
}

void GlRenderer::PresentTo(unsigned target) {
    if (!impl_->drawn) return;
    impl_->targets.PresentTo(target);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    Impl& s = *impl_;
    if (!s.drawn) return false;
    s.targets.ReadPixels(rgba);
    *width = s.targets.Width();
    *height = s.targets.Height();
    return true;
}

const DrawStats& GlRenderer::LastFrame() const { return impl_->stats; }

void GlRenderer::SetReporter(std::function<void(const std::string&)> reporter) {
    impl_->reporter = std::move(reporter);
}

std::string GlRenderer::ContextDescription() const {
    auto text = [&](GLenum what) {
        const GLubyte* s = impl_->api.GetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_RENDERER) + " | " + text(GL_VERSION);
}

}  // namespace bh
