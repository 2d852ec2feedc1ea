// The browser window backend: a WebGL 2 context on the page's canvas, sized to its CSS box times
// the device pixel ratio, and the page's touch events straight into the Input service. Each
// browser touch keeps its own id for its life (the lowest free one, from 1; the mouse is 0); a
// hidden tab cancels every touch and stops the clock, as a minimised window does.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <vector>

#include "platform/app/window.h"
#include "platform/app/window_clock.h"
#include "platform/input/input.h"

namespace bh {
namespace {

// A CSS selector, so the page must hold an element with the id "canvas". The context, the size and
// most of the input callbacks go by it.
constexpr const char* kCanvas = "#canvas";

// Browser callbacks run between frames and only queue touches in pending_; PollEvents passes them
// to Input. The callbacks hold a plain pointer to this object, so it must stay at one address
// until the destructor removes them.
class WebWindow final : public Window {
public:
    ~WebWindow() override {
        // A null callback removes the handler, so the browser cannot call into a destroyed object.
        // The targets must match those in Open, where mouse move and release are set on the window
        // and not on the canvas.
        emscripten_set_touchstart_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_touchmove_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_touchend_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_touchcancel_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
        emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
        // context_ is zero or negative when Open failed or never ran, and then there is nothing to
        // destroy.
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    bool Open(std::string* error) {
        EmscriptenWebGLContextAttributes a;
        // Fills in every default first, as the struct starts uninitialised and only some fields
        // are set below.
        emscripten_webgl_init_context_attributes(&a);
        // WebGL 2 follows OpenGL ES 3.0, which is why OpenGlEs returns true.
        a.majorVersion = 2;
        a.minorVersion = 0;
        a.depth = true;
        a.antialias = false;
        context_ = emscripten_webgl_create_context(kCanvas, &a);
        if (context_ <= 0) {
            *error = "this browser gives no WebGL 2 context";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        // Registered only once the context exists, so a failed Open leaves no callbacks behind.
        emscripten_set_touchstart_callback(kCanvas, this, false, &WebWindow::OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, false, &WebWindow::OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, false, &WebWindow::OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, false, &WebWindow::OnTouch);
        emscripten_set_mousedown_callback(kCanvas, this, false, &WebWindow::OnMouse);
        // Move and release are heard on the whole window, so a drag that leaves the canvas goes on
        // and its release is not missed.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebWindow::OnMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebWindow::OnMouse);
        emscripten_set_visibilitychange_callback(this, false, &WebWindow::OnVisibility);
        UpdateSize();
        return true;
    }

    void PollEvents(Input& input) override {
        input_ = &input;
        // No resize callback is set, so the size is checked here each frame.
        UpdateSize();
        // Fed in the order of arrival, so a tap that began and ended between two frames still
        // gives Began and then Ended.
        for (const TouchEvent& e : pending_) input.Feed(e);
        pending_.clear();
        clock_.SetHidden(hidden_, RawSeconds());
    }
    bool CloseRequested() const override { return false; }
    int PixelWidth() const override { return width_; }
    int PixelHeight() const override { return height_; }
    void SetFullscreen(bool fullscreen) override {
        // Browsers grant full screen only in answer to a user's action. The `false` means that a
        // request made at another time fails instead of being put off until the next one.
        if (fullscreen) emscripten_request_fullscreen(kCanvas, false);
        else emscripten_exit_fullscreen();
    }
    bool Fullscreen() const override {
        EmscriptenFullscreenChangeEvent f;
        // Asks the browser each time instead of keeping a flag, because the user can leave full
        // screen with Esc without SetFullscreen being called.
        return emscripten_get_fullscreen_status(&f) == EMSCRIPTEN_RESULT_SUCCESS && f.isFullscreen;
    }
    // The browser shows the frame when the animation frame's callback returns.
    void SwapBuffers() override {}
    bool Hidden() const override { return hidden_; }
    // Must not wait: the browser delivers its events on this same thread, so blocking it would
    // hold them back.
    void WaitForEvents(double) override {}
    double Seconds() const override { return clock_.Seconds(RawSeconds()); }
    bool OpenGlEs() const override { return true; }
    void* GetProcAddress(const char* name) const override {
        return reinterpret_cast<void*>(emscripten_webgl_get_proc_address(name));
    }

private:
    static double RawSeconds() { return emscripten_get_now() / 1000.0; }

    void UpdateSize() {
        double cssW = 1, cssH = 1;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        ratio_ = emscripten_get_device_pixel_ratio();
        // Rounds to the nearest pixel and keeps at least 1 when the canvas is collapsed: 800.5 CSS
        // pixels at a ratio of 1.5 are 1200.75, so 1201.
        int w = std::max(1, static_cast<int>(cssW * ratio_ + 0.5));
        int h = std::max(1, static_cast<int>(cssH * ratio_ + 0.5));
        // Setting a canvas's size clears it even when the numbers are the same, so it is done only
        // on a change.
        if (w != width_ || h != height_) {
            emscripten_set_canvas_element_size(kCanvas, w, h);
            width_ = w;
            height_ = h;
        }
    }
    // CSS pixels from the canvas's top-left corner to drawing pixels from its bottom-left.
    Vector2 ToPixels(double x, double y) const {
        // With a height of 1440 and a ratio of 2, the CSS point (100, 50) becomes (200, 1340).
        return {static_cast<float>(x * ratio_), static_cast<float>(height_ - y * ratio_)};
    }
    void Send(int id, TouchPhase phase, Vector2 at) { pending_.push_back({0, id, phase, at}); }
    // Tries ids upward until one is not held: with 1 and 3 down it gives 2. The list is finite, so
    // the loop ends.
    int FreeId() const {
        for (int id = 1;; ++id) {
            bool used = false;
            for (const auto& f : fingers_) used = used || f.second == id;
            if (!used) return id;
        }
    }
    void CancelAll() {
        // The ids are read from the list, so the cancels must be queued before it is cleared.
        for (const auto& f : fingers_) Send(f.second, TouchPhase::Cancelled, {});
        fingers_.clear();
        if (mouseDown_) Send(0, TouchPhase::Cancelled, {});
        mouseDown_ = false;
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto* w = static_cast<WebWindow*>(self);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The event also lists fingers that did not change; without this check, lifting one
            // finger would end the others too.
            if (!t.isChanged) continue;
            Vector2 at = w->ToPixels(t.targetX, t.targetY);
            auto found = std::find_if(w->fingers_.begin(), w->fingers_.end(),
                                      [&](const auto& f) { return f.first == t.identifier; });
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                // A finger already in the list keeps its id, so it cannot begin twice.
                if (found != w->fingers_.end()) continue;
                int id = w->FreeId();
                w->fingers_.push_back({t.identifier, id});
                w->Send(id, TouchPhase::Began, at);
            } else if (found != w->fingers_.end()) {
                // Only fingers still in the list get here. After CancelAll has dropped one, its
                // later moves and its end are ignored, so Input gets nothing more for a cancelled
                // touch.
                int id = found->second;
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    w->Send(id, TouchPhase::Moved, at);
                } else {
                    w->Send(id, type == EMSCRIPTEN_EVENT_TOUCHEND ? TouchPhase::Ended : TouchPhase::Cancelled, at);
                    // Frees the id for the next finger. `found` is invalid from here on.
                    w->fingers_.erase(found);
                }
            }
        }
        return EM_TRUE;  // no scrolling, zooming or made-up mouse events under the fingers
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto* w = static_cast<WebWindow*>(self);
        Vector2 at = w->ToPixels(e->targetX, e->targetY);
        // Button 0 is the left one. The mouseDown_ checks keep the order Began, Moved, Ended, and
        // leave out moves with no button held.
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0 && !w->mouseDown_) {
            w->mouseDown_ = true;
            w->Send(0, TouchPhase::Began, at);
        } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && w->mouseDown_) {
            w->Send(0, TouchPhase::Moved, at);
        } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0 && w->mouseDown_) {
            w->mouseDown_ = false;
            w->Send(0, TouchPhase::Ended, at);
        } else {
            // False leaves the event to the page, with its default action.
            return EM_FALSE;
        }
        return EM_TRUE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        auto* w = static_cast<WebWindow*>(self);
        w->hidden_ = e->hidden != 0;
        // The cancels are queued like other touches, so Input gets them at the next PollEvents,
        // which is also when the clock learns of the change.
        if (w->hidden_) w->CancelAll();
        return EM_FALSE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    Input* input_ = nullptr;
    std::vector<TouchEvent> pending_;
    std::vector<std::pair<long, int>> fingers_;  // browser touch identifier, game touch id
    bool mouseDown_ = false;
    bool hidden_ = false;
    // Zero differs from the smallest size UpdateSize computes, 1, so its first call sets the
    // canvas size.
    int width_ = 0, height_ = 0;
    double ratio_ = 1;
    WindowClock clock_;
};

}  // namespace

bool Window::DisplayAvailable() { return true; }

// The options go unused: the page's layout decides the size, and its animation frames pace the
// drawing.
std::unique_ptr<Window> Window::Open(const WindowOptions&, std::string* error) {
    auto w = std::make_unique<WebWindow>();
    if (!w->Open(error)) return nullptr;
    return w;
}

}  // namespace bh
