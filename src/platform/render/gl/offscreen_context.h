#pragma once
// An OpenGL ES 3.0 context with no window and no display server: EGL's surfaceless platform
// (EGL_PLATFORM_SURFACELESS_MESA; Mesa's software rasteriser where there is no GPU). Drawing goes
// into framebuffer objects. Used for screenshots of headless runs and for image tests.
#include <memory>
#include <string>

namespace bh {

class OffscreenContext {
public:
    // Makes the context and makes it current on this thread. Null with the reason in `error` when
    // EGL or the surfaceless platform is not there. One at a time.
    static std::unique_ptr<OffscreenContext> Create(std::string* error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The GL function of this name, or null.
    void* GetProcAddress(const char* name) const;

    struct State;

private:
    explicit OffscreenContext(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace bh
