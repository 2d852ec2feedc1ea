/*
 * Manages the framebuffers the backend draws into: the frame's own, with or without multisampling,
 * and a depth-only one for shadows. A frame goes through Ensure, BindForDrawing, drawing and
 * Resolve; PresentTo and ReadPixels then take the plain target, so without Resolve they would miss
 * a multisampled frame. Both classes borrow the Api given to Init, which must outlive them, and
 * own their GL objects until Release.
 */
#include "platform/render/gl/gl_targets.h"

#include <algorithm>
#include <cstring>

namespace bh::gl {
namespace {

// Makes one renderbuffer, plain when samples is 0, and leaves it bound. The caller owns the name.
GLuint Renderbuffer(const Api& a, int samples, GLenum format, int w, int h) {
    GLuint rb = 0;
    a.GenRenderbuffers(1, &rb);
    a.BindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0) a.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else a.RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
}

}  // namespace

// Framebuffers go first, so no renderbuffer is still attached when its name is deleted. Each name
// is zeroed, which makes a second call harmless and makes Ensure rebuild even at an unchanged
// size.
void FrameTargets::Free() {
    for (GLuint* fb : {&msFramebuffer_, &framebuffer_}) {
        if (*fb) api_->DeleteFramebuffers(1, fb);
        *fb = 0;
    }
    for (GLuint* rb : {&msColor_, &msDepth_, &color_, &depth_}) {
        if (*rb) api_->DeleteRenderbuffers(1, rb);
        *rb = 0;
    }
}

// Clearing api_ is what turns a repeated call into a no-op. The other methods use api_ unchecked,
// so Init must come before any further use.
void FrameTargets::Release() {
    if (!api_) return;
    Free();
    api_ = nullptr;
}

bool FrameTargets::Ensure(int w, int h, int wantSamples, std::string* problem) {
    const Api& api = *api_;
    GLint maxSamples = 0;
    api.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for 8 where the context offers 4 gives 4, and a negative count gives 0. A count of 1
    // becomes 0 below, so samples_ > 0 is the one test for multisampling.
    int s = std::min(std::max(wantSamples, 0), static_cast<int>(maxSamples));
    if (s == 1) s = 0;
    // Compares the clamped count, not the wanted one; otherwise a request above the limit would
    // rebuild the targets on every call.
    if (w == width_ && h == height_ && s == samples_ && framebuffer_) return true;
    Free();
    width_ = w;
    height_ = h;
    samples_ = s;
    bool ok = true;
    api.GenFramebuffers(1, &framebuffer_);
    api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    color_ = Renderbuffer(api, 0, GL_RGBA8, w, h);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    // With multisampling the plain target only receives finished colour, so depth lives beside the
    // multisampled colour instead.
    if (s == 0) {
        depth_ = Renderbuffer(api, 0, GL_DEPTH_COMPONENT32F, w, h);
        api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *problem = "the frame buffer is incomplete";
        ok = false;
    }
    if (s > 0) {
        api.GenFramebuffers(1, &msFramebuffer_);
        api.BindFramebuffer(GL_FRAMEBUFFER, msFramebuffer_);
        msColor_ = Renderbuffer(api, s, GL_RGBA8, w, h);
        api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
        msDepth_ = Renderbuffer(api, s, GL_DEPTH_COMPONENT32F, w, h);
        api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
        if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            *problem = ok ? "the multisampled frame buffer is incomplete"
                          : "neither the frame buffer nor the multisampled one is complete";
            ok = false;
        }
    }
    // A rebuild leaves the newest framebuffer bound and the viewport untouched, so BindForDrawing
    // has to follow.
    return ok;
}

void FrameTargets::BindForDrawing() const {
    api_->BindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msFramebuffer_ : framebuffer_);
    api_->Viewport(0, 0, width_, height_);
}

// With multisampling this target has no depth buffer, so depth tests have no effect on what is
// drawn here.
void FrameTargets::BindResolved() const {
    api_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    api_->Viewport(0, 0, width_, height_);
}

void FrameTargets::Resolve() const {
    if (samples_ <= 0) return;
    api_->BindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer_);
    api_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // ES wants equal rectangles when resolving multisamples. Colour alone is copied, as the plain
    // target has no depth here. The read and draw bindings stay split afterwards, so bind a target
    // before drawing again.
    api_->BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void FrameTargets::PresentTo(GLuint target) const {
    api_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    api_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    api_->BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Leaves the window's framebuffer bound, whatever `target` was.
    api_->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTargets::ReadPixels(std::vector<uint8_t>* rgba) const {
    const size_t row = static_cast<size_t>(width_) * 4;
    rgba->resize(row * static_cast<size_t>(height_));
    api_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    api_->ReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows must be packed tightly for the swap below: an alignment of 8 would pad a 3-pixel row
    // from 12 to 16 bytes and run past the buffer.
    api_->PixelStorei(GL_PACK_ALIGNMENT, 1);
    api_->ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    api_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's rows run bottom up; pictures run top down.
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends inwards. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = rgba->data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba->data() + static_cast<size_t>(height_ - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
}

// api_ is set first, so Release can free the objects even when this returns false.
bool ShadowTarget::Init(const Api& api, int size, std::string* error) {
    api_ = &api;
    size_ = size;
    api.GenTextures(1, &depth_);
    api.BindTexture(GL_TEXTURE_2D, depth_);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Linear filtering blends comparison results, which gives the shader its filtered 2 x 2 taps.
    // In ES 3.0 it works on a depth texture only with the compare mode set below.
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Taps spread past the border read the edge texel instead of wrapping to the far side.
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup gives 1 (lit) when the point's depth is at most the stored one: against 0.40, a
    // point at 0.39 is lit and one at 0.45 is in shadow.
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    api.GenFramebuffers(1, &framebuffer_);
    api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, and desktop GL 3.3 calls the framebuffer incomplete if a draw
    // or read buffer still names one.
    api.DrawBuffers(1, &none);
    api.ReadBuffer(GL_NONE);
    bool complete = api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) *error = "the shadow frame buffer is incomplete";
    return complete;
}

void ShadowTarget::Release() {
    if (!api_) return;
    if (framebuffer_) api_->DeleteFramebuffers(1, &framebuffer_);
    if (depth_) api_->DeleteTextures(1, &depth_);
    framebuffer_ = depth_ = 0;
    api_ = nullptr;
}

void ShadowTarget::BindAndClear() const {
    api_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    api_->Viewport(0, 0, size_, size_);
    // The clear obeys the depth mask, so depth writes must be on when this is called.
    api_->Clear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace bh::gl
