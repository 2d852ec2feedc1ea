#include "platform/render/gl/screenshot.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_targets.h"
#include "platform/render/gl/offscreen_context.h"
#include "platform/render/gl/png_writer.h"
#include "platform/render/quality.h"

namespace bh {

Screenshotter::~Screenshotter() {
    renderer_.reset();  // while the context is still current
    context_.reset();
}

std::unique_ptr<Screenshotter> Screenshotter::Create(std::string* error,
                                                     std::function<void(const std::string&)> reporter) {
    // The same pictures on every machine: Mesa's software rasteriser, unless the caller chose.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::unique_ptr<Screenshotter> s(new Screenshotter());
    s->context_ = OffscreenContext::Create(error);
    if (!s->context_) return nullptr;
    OffscreenContext* context = s->context_.get();
    s->renderer_ =
        GlRenderer::Create([context](const char* name) { return context->GetProcAddress(name); }, true, error);
    if (!s->renderer_) return nullptr;
    // The renderer's own complaints about the frame target or the driver mean the picture is
    // not the frame: the capture that saw them fails.
    Screenshotter* self = s.get();
    s->renderer_->SetReporter([self, reporter = std::move(reporter)](const std::string& message) {
        if (message.find("GL error") != std::string::npos || message.find("incomplete") != std::string::npos) {
            if (!self->driverFailed_) self->driverFailure_ = message;
            self->driverFailed_ = true;
        }
        if (reporter) reporter(message);
        else Log::Error(message);
    });
    return s;
}

namespace {
using GetIntegervFn = void (*)(GLenum, GLint*);
using GetErrorFn = GLenum (*)();

// Every error the driver has queued, the first one returned (GL_NO_ERROR when none).
GLenum DrainErrors(const OffscreenContext& context) {
    auto getError = reinterpret_cast<GetErrorFn>(context.GetProcAddress("glGetError"));
    if (!getError) return GL_NO_ERROR;
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < 64; ++i) {
        GLenum e = getError();
        if (e == GL_NO_ERROR) break;
        if (first == GL_NO_ERROR) first = e;
    }
    return first;
}
}  // namespace

bool Screenshotter::CanDraw(int width, int height, std::string* error) const {
    auto getIntegerv = reinterpret_cast<GetIntegervFn>(context_->GetProcAddress("glGetIntegerv"));
    if (!getIntegerv) return true;
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    getIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    getIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int most =
        std::min({static_cast<int>(renderbuffer), static_cast<int>(viewport[0]), static_cast<int>(viewport[1])});
    if (most > 0 && (width > most || height > most)) {
        *error = "a " + std::to_string(width) + "x" + std::to_string(height) +
                 " screenshot is larger than the driver's " + std::to_string(most) + "x" + std::to_string(most) +
                 " limit";
        return false;
    }
    // Within the limits the driver may still not hold the frame (memory): make the frame's
    // targets once, as drawing would at today's quality, and let them go.
    const OffscreenContext* context = context_.get();
    gl::Api api;
    std::string ignored;
    if (!api.Load([context](const char* name) { return context->GetProcAddress(name); }, gl::Flavor::Es30, &ignored))
        return true;
    gl::FrameTargets probe;
    probe.Init(api);
    std::string problem;
    const bool held = probe.Ensure(width, height, Quality::At(Quality::AppliedExpensiveLevel()).antiAliasing, &problem);
    probe.Release();
    DrainErrors(*context_);
    if (!held) {
        *error = "the driver cannot hold a " + std::to_string(width) + "x" + std::to_string(height) + " frame (" +
                 problem + ")";
        return false;
    }
    return true;
}

bool Screenshotter::Draw(Engine& engine, std::vector<uint8_t>* rgba, int* width, int* height) {
    renderer_->DrawFrame(engine, engine.ScreenWidth(), engine.ScreenHeight());
    return renderer_->ReadPixels(rgba, width, height);
}

bool Screenshotter::Capture(Engine& engine, const std::string& path, std::string* error) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    DrainErrors(*context_);
    driverFailed_ = false;
    if (!Draw(engine, &pixels, &w, &h)) {
        *error = "nothing was drawn";
        return false;
    }
    if (driverFailed_) {
        *error = "the driver could not draw a " + std::to_string(w) + "x" + std::to_string(h) + " frame (" +
                 driverFailure_ + ")";
        return false;
    }
    if (GLenum e = DrainErrors(*context_); e != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
        *error = "the driver failed to draw the " + std::to_string(w) + "x" + std::to_string(h) + " frame (GL error " +
                 code + (e == GL_OUT_OF_MEMORY ? ", out of memory)" : ")");
        return false;
    }
    return WritePng(path, w, h, pixels, error);
}

}  // namespace bh
