// The SDL window backend: the only place (with sdl_input.cpp) that knows SDL.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/app/sdl/sdl_input.h"
#include "platform/app/window.h"
#include "platform/app/window_clock.h"

namespace bh {
namespace {

// Open must succeed before the other methods are used, since they pass window_ to SDL without
// checking it. The translator is made later, by the first PollEvents, because only then is the
// Input known.
class SdlWindow final : public Window {
public:
    ~SdlWindow() override {
        // The order matters: the context was made for the window, and both need the video
        // subsystem, so that goes last.
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // On failure this writes the reason to `error`, which must not be null, and returns at once.
    // Whatever was already made stays in the members for the destructor to release.
    bool Open(const WindowOptions& o, std::string* error) {
        // Each press counts once: no made-up mouse events from fingers or fingers from the mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no choice, here and in the display checks
        // below.
        const bool chosen = asked && *asked;
        // With only $DISPLAY set, X11 is the one server to try (probing for Wayland first
        // prints complaints of its own).
        if (!chosen && x && *x && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // Used only in error messages. $DISPLAY wins when both are set, so DISPLAY=:0 gives
        // "DISPLAY=:0" whatever the Wayland variable holds.
        const std::string where =
            x && *x ? "DISPLAY=" + std::string(x) : "WAYLAND_DISPLAY=" + std::string(wayland ? wayland : "");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            *error = chosen ? std::string("cannot start SDL video: ") + SDL_GetError()
                            : "no display server answers at " + where + " (" + SDL_GetError() + ")";
            return false;
        }
        // When no display server answers, SDL may fall back to a driver that draws nowhere; a
        // window nobody can see is no window. Asking for such a driver by name is still allowed.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            *error = "no display server answers at " + where;
            return false;
        }
        // These attributes must be set before the window is created, because SDL picks the
        // window's pixel format from them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        // The desktop kind of full screen keeps the current video mode, so the screen does not
        // change resolution.
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
        if (!window_) {
            *error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            *error = std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // -1 asks for adaptive vsync, where a frame that misses the refresh is shown at once
        // instead of waiting for the next. Where it is not supported the call returns non-zero and
        // plain vsync (1) is used.
        if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!o.vsync) SDL_GL_SetSwapInterval(0);
        fullscreen_ = o.fullscreen;
        frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
        start_ = SDL_GetPerformanceCounter();
        UpdateSize();
        return true;
    }

    void PollEvents(Input& input) override {
        // A translator is tied to one Input for life, so another Input needs a new translator. The
        // new one starts with a scale of 1, hence the UpdateSize right after.
        if (!translator_ || boundInput_ != &input) {
            translator_ = std::make_unique<SdlInputTranslator>(input);
            boundInput_ = &input;
            UpdateSize();
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: closeRequested_ = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                        UpdateSize();
                    else if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                    break;
                case SDL_KEYDOWN:
                    // Key repeats are skipped, or holding F11 would flip the mode back and forth.
                    if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                          (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                        SetFullscreen(!fullscreen_);
                    break;
                default: break;
            }
            // Events handled above are passed on too: focus loss and minimising are window events,
            // and the translator cancels touches on them.
            translator_->Handle(e);
        }
        translator_->Update();
        // Comes after the queue is empty, so the clock stops or restarts by the window's latest
        // state.
        clock_.SetHidden(Hidden(), RawSeconds());
    }

    bool CloseRequested() const override { return closeRequested_; }
    int PixelWidth() const override { return pixelWidth_; }
    int PixelHeight() const override { return pixelHeight_; }

    void SetFullscreen(bool fullscreen) override {
        // When SDL refuses, fullscreen_ keeps its old value, so the next F11 still toggles from
        // the real state.
        if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
            fullscreen_ = fullscreen;
        UpdateSize();
    }
    bool Fullscreen() const override { return fullscreen_; }
    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }
    bool Hidden() const override {
        return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    }
    void WaitForEvents(double maxSeconds) override {
        // Leaves the event in the queue for the next PollEvents.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(maxSeconds * 1000));
    }
    double Seconds() const override { return clock_.Seconds(RawSeconds()); }
    void* GetProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

private:
    // Counter ticks since Open divided by ticks per second: 500,000 ticks at a frequency of
    // 1,000,000 give 0.5.
    double RawSeconds() const { return static_cast<double>(SDL_GetPerformanceCounter() - start_) / frequency_; }
    // Reads both sizes, as mouse events use window coordinates and drawing uses pixels: at a scale
    // of 2, a 1280x720 window has 2560x1440 pixels. During Open there is no translator yet, so
    // only the pixel size is kept.
    void UpdateSize() {
        int w = 1, h = 1;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GL_GetDrawableSize(window_, &pixelWidth_, &pixelHeight_);
        if (translator_) translator_->SetWindowSize(w, h, pixelWidth_, pixelHeight_);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<SdlInputTranslator> translator_;
    Input* boundInput_ = nullptr;
    bool closeRequested_ = false;
    bool fullscreen_ = false;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    double frequency_ = 1;
    Uint64 start_ = 0;
    WindowClock clock_;
};

}  // namespace

// Looks only at the environment and contacts no server, so true does not promise that Open will
// succeed.
bool Window::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    if (!DisplayAvailable()) {
        *error = "no display ($DISPLAY and $WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    auto w = std::make_unique<SdlWindow>();
    // On failure `w` is destroyed on return, which releases anything its Open had made.
    if (!w->Open(options, error)) return nullptr;
    return w;
}

}  // namespace bh
