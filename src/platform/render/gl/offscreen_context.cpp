/*
 * Sets up an OpenGL ES context through EGL without any surface, and tears it down again. Create
 * works through the display, the API, a config, the context and making it current, stopping at the
 * first failure with a null result and a message. Once an OffscreenContext holds the State, its
 * destructor does the cleaning up, on failure paths too.
 */
#include "platform/render/gl/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace bh {

// Plain handles with no destructor: dropping a State frees nothing in EGL.
struct OffscreenContext::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// eglGetError reports the latest EGL call and resets the code, so this must run right after the
// failing call, before any clean-up.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

// Matches whole words in a space-separated list, so a name that is only the start of a longer one
// does not count. A null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

OffscreenContext::OffscreenContext(std::unique_ptr<State> state) : state_(std::move(state)) {}

OffscreenContext::~OffscreenContext() {
    if (state_->display == EGL_NO_DISPLAY) return;
    // The context is released first, because EGL puts off destroying one that is still current.
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (state_->context != EGL_NO_CONTEXT) eglDestroyContext(state_->display, state_->context);
    eglTerminate(state_->display);
}

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string* error) {
    auto s = std::make_unique<State>();
    // Asked without a display, EGL lists its client extensions, which are known before any display
    // exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        *error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    s->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);  // the default display
    EGLint major = 0, minor = 0;
    if (s->display == EGL_NO_DISPLAY || !eglInitialize(s->display, &major, &minor)) {
        *error = EglError("cannot initialise EGL's surfaceless display");
        // Nothing was initialised, so there is no display to terminate.
        s->display = EGL_NO_DISPLAY;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        *error = EglError("EGL cannot bind OpenGL ES");
        // Its destructor terminates the display on return; the message above is already built by
        // then.
        OffscreenContext tearDown(std::move(s));
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // No match is not a failure. The surface type is not given and defaults to window configs,
    // which a surfaceless display may lack; the context is then requested without a config.
    if (!eglChooseConfig(s->display, configAttributes, &config, 1, &count) || count == 0) config = nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    s->context = eglCreateContext(s->display, config ? config : static_cast<EGLConfig>(nullptr), EGL_NO_CONTEXT,
                                  contextAttributes);
    // From here on an early return cleans up through the destructor.
    std::unique_ptr<OffscreenContext> out(new OffscreenContext(std::move(s)));
    if (out->state_->context == EGL_NO_CONTEXT) {
        *error = EglError("cannot make an OpenGL ES 3.0 context");
        return nullptr;
    }
    if (!eglMakeCurrent(out->state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, out->state_->context)) {
        *error = EglError("cannot make the offscreen context current");
        return nullptr;
    }
    return out;
}

void* OffscreenContext::GetProcAddress(const char* name) const {
    auto p = eglGetProcAddress(name);
    void* out = nullptr;
    static_assert(sizeof(p) == sizeof(out));
    // Copies the bits, as a function pointer does not convert to void* implicitly.
    std::memcpy(&out, &p, sizeof(out));
    return out;
}

}  // namespace bh
