#include "platform/render/gl/screenshot.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/render/gl/offscreen_context.h"
#include "platform/render/gl/png_writer.h"

namespace bh {

Screenshotter::~Screenshotter() {
    renderer_.reset();  // while the context is still current
    context_.reset();
}

std::unique_ptr<Screenshotter> Screenshotter::Create(std::string* error, std::function<void(const std::string&)> reporter) {
    // The same pictures on every machine: Mesa's software rasteriser, unless the caller chose.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::unique_ptr<Screenshotter> s(new Screenshotter());
    s->context_ = OffscreenContext::Create(error);
    if (!s->context_) return nullptr;
    OffscreenContext* context = s->context_.get();
    s->renderer_ = GlRenderer::Create([context](const char* name) { return context->GetProcAddress(name); }, true, error);
    if (!s->renderer_) return nullptr;
    if (reporter) s->renderer_->SetReporter(std::move(reporter));
    return s;
}

bool Screenshotter::Draw(Engine& engine, std::vector<uint8_t>* rgba, int* width, int* height) {
    renderer_->DrawFrame(engine, engine.ScreenWidth(), engine.ScreenHeight());
    return renderer_->ReadPixels(rgba, width, height);
}

bool Screenshotter::Capture(Engine& engine, const std::string& path, std::string* error) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!Draw(engine, &pixels, &w, &h)) {
        *error = "nothing was drawn";
        return false;
    }
    return WritePng(path, w, h, pixels, error);
}

}  // namespace bh
