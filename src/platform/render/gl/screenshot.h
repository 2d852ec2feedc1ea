#pragma once
// Screenshots of a running engine without a display: the frame as it stands (the scene after the
// last frame's level-of-detail choice, the GUI's last draw list) drawn offscreen at the engine's
// screen size and written as a PNG. Drawing only reads the scene, so a run's snapshot is the same
// with or without screenshots.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/gl/gl_renderer.h"

namespace bh {

class Engine;
class OffscreenContext;

class Screenshotter {
public:
    // Makes the offscreen context and the renderer (the software rasteriser is asked for, so that
    // pictures are the same on every machine). Null with the reason in `error` when EGL cannot
    // give a context. Renderer problems go to `reporter` (default: the log).
    static std::unique_ptr<Screenshotter> Create(std::string* error,
                                                 std::function<void(const std::string&)> reporter = {});
    ~Screenshotter();

    // True when the driver can hold a frame of this many pixels (its largest render buffer and
    // viewport); false with a reason that names the limit.
    bool CanDraw(int width, int height, std::string* error) const;
    // Draws the engine's current frame and writes it to `path`. False with the reason in `error`,
    // also when the driver failed to draw (out of memory, say): a failed picture is never written.
    bool Capture(Engine& engine, const std::string& path, std::string* error);
    // Draws the frame and hands back its pixels (RGBA8, top row first) instead of writing them.
    bool Draw(Engine& engine, std::vector<uint8_t>* rgba, int* width, int* height);
    const DrawStats& LastFrame() const { return renderer_->LastFrame(); }
    GlRenderer& Renderer() { return *renderer_; }

private:
    Screenshotter() = default;
    std::unique_ptr<OffscreenContext> context_;
    std::unique_ptr<GlRenderer> renderer_;
    bool driverFailed_ = false;  // the renderer reported a driver failure during this capture
    std::string driverFailure_;  // its first report
};

}  // namespace bh
