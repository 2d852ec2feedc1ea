#pragma once
// The game's window: a resizable (or full-screen), high-DPI aware window with an OpenGL 3.3 core
// context and vsync, the source of device input and of the real clock of the windowed main loop.
// Implemented by the SDL backend (app/sdl/sdl_window.cpp).
#include <memory>
#include <string>

namespace bh {

class Input;

struct WindowOptions {
    std::string title = "bridgehead";
    int width = 1280, height = 720;  // window coordinates; ignored in full screen
    bool fullscreen = false;
    bool vsync = true;
};

class Window {
public:
    // True when there is a display to open a window on ($DISPLAY or $WAYLAND_DISPLAY set).
    static bool DisplayAvailable();
    // Opens the window and makes its GL context current. Null with the reason in `error` when
    // there is no display or the context cannot be made. One window at a time.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);

    virtual ~Window() = default;

    // Reads every pending event: touches and focus changes go to `input`, a resize updates the
    // pixel size, closing the window sets CloseRequested. F11 and Alt+Enter switch full screen.
    virtual void PollEvents(Input& input) = 0;
    virtual bool CloseRequested() const = 0;
    // The drawing size in pixels (larger than the window size on high-DPI screens).
    virtual int PixelWidth() const = 0;
    virtual int PixelHeight() const = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool Fullscreen() const = 0;
    // Shows the frame drawn into the default framebuffer (waits for vsync when it is on).
    virtual void SwapBuffers() = 0;
    // Minimised or hidden: nothing on screen to draw for.
    virtual bool Hidden() const = 0;
    // Sleeps until an event arrives or `maxSeconds` pass (a hidden window's loop idles here).
    virtual void WaitForEvents(double maxSeconds) = 0;
    // Real seconds from a monotonic clock that stands still while the window is hidden (as of
    // the last PollEvents); only differences mean anything.
    virtual double Seconds() const = 0;
    // True when the context speaks OpenGL ES 3.0 (WebGL 2 in a browser) rather than desktop GL.
    virtual bool OpenGlEs() const { return false; }
    // The GL function of this name in the window's context, or null.
    virtual void* GetProcAddress(const char* name) const = 0;
};

}  // namespace bh
