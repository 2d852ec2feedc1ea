#pragma once
// What the backend draws into: the frame's own target (a multisampled colour and depth target
// when asked for, resolved into a plain one that is presented and read back) and the light's
// depth picture for shadows.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/gl/gl_api.h"

namespace bh::gl {

class FrameTargets {
public:
    void Init(const Api& api) { api_ = &api; }
    // Frees the targets; later calls do nothing.
    void Release();

    // Makes the targets width x height pixels with `samples` multisamples (clamped to what the
    // context offers; 1 means none), rebuilding them when any of those changed. False with the
    // reason in `problem` when the context refuses a target.
    bool Ensure(int width, int height, int samples, std::string* problem);
    // Binds the target the frame draws into, over its whole size.
    void BindForDrawing() const;
    // Resolves the multisampled target into the plain one (nothing to do without multisampling).
    void Resolve() const;
    // Copies the plain target into a framebuffer of the same size (0: the window's).
    void PresentTo(GLuint framebuffer) const;
    // The plain target's pixels, RGBA8, top row first.
    void ReadPixels(std::vector<uint8_t>* rgba) const;

    bool Multisampled() const { return samples_ > 0; }
    // Binds the plain target (the one Resolve fills), over its whole size.
    void BindResolved() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void Free();

    const Api* api_ = nullptr;
    GLuint msFramebuffer_ = 0, msColor_ = 0, msDepth_ = 0;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0, samples_ = -1;
};

// The light's depth picture, size x size texels, compared in the shader's shadow lookups.
class ShadowTarget {
public:
    // False with the reason in `error` when the context cannot draw into it.
    bool Init(const Api& api, int size, std::string* error);
    void Release();

    // Binds it for the depth pass, cleared, over its whole size.
    void BindAndClear() const;
    GLuint Depth() const { return depth_; }
    int Size() const { return size_; }

private:
    const Api* api_ = nullptr;
    GLuint framebuffer_ = 0, depth_ = 0;
    int size_ = 0;
};

}  // namespace bh::gl
