/*
 * Turns the packet's GUI elements into textured quads and draws them in order with one shader.
 * Draw queues quads through Quad, which groups neighbours into runs, and Flush uploads the queue
 * and issues a draw call per run. Glyph quads get their atlas place from GlyphFor, which may
 * upload texels while earlier quads are still queued. That works because new glyphs take unused
 * texels; ResetAtlas reuses old ones, so Draw flushes before calling it. Init must succeed before
 * Draw, and the Api passed to it must outlive the use of the pass, as only its address is kept.
 */
#include "platform/render/gl/gl_gui_pass.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/gl_textures.h"

namespace bh::gl {

// `api_` is set before linking, so Release can clean up even when the link fails and the other
// names are still 0.
bool GuiPass::Init(const Api& api, std::string* error) {
    api_ = &api;
    program_ = LinkProgram(api, kGuiVertex, kGuiFragment, error);
    if (!program_) return false;
    screenAt_ = api.GetUniformLocation(program_, "uScreen");
    textureAt_ = api.GetUniformLocation(program_, "uTexture");

    api.GenVertexArrays(1, &vao_);
    api.BindVertexArray(vao_);
    api.GenBuffers(1, &buffer_);
    api.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The attribute pointers record `buffer_` in the vertex array, so Flush can resize that
    // buffer's storage without describing the layout again.
    const GLsizei stride = sizeof(Vertex);
    api.EnableVertexAttribArray(0);
    api.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    api.EnableVertexAttribArray(1);
    api.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    api.EnableVertexAttribArray(2);
    // Normalised: colour bytes 0..255 reach the shader as 0..1.
    api.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    api.EnableVertexAttribArray(3);
    api.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, mode)));
    api.BindVertexArray(0);

    api.GenSamplers(1, &pictureSampler_);
    api.SamplerParameteri(pictureSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    api.SamplerParameteri(pictureSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    api.SamplerParameteri(pictureSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.SamplerParameteri(pictureSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Glyphs sit on whole pixels, so the atlas is read texel for texel.
    api.GenSamplers(1, &fontSampler_);
    api.SamplerParameteri(fontSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.SamplerParameteri(fontSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    api.SamplerParameteri(fontSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.SamplerParameteri(fontSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    api.GenTextures(1, &atlas_);
    api.BindTexture(GL_TEXTURE_2D, atlas_);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 is allocated, so the mip range ends there.
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ResetAtlas();
    return true;
}

// GL ignores deletes of name 0, so a partly initialised pass can be released; the null `api_`
// makes a second call return at once.
void GuiPass::Release() {
    if (!api_) return;
    const Api& api = *api_;
    if (atlas_) api.DeleteTextures(1, &atlas_);
    api.DeleteVertexArrays(1, &vao_);
    api.DeleteBuffers(1, &buffer_);
    api.DeleteSamplers(1, &pictureSampler_);
    api.DeleteSamplers(1, &fontSampler_);
    if (program_) api.DeleteProgram(program_);
    atlas_ = vao_ = buffer_ = pictureSampler_ = fontSampler_ = program_ = 0;
    api_ = nullptr;
}

// Forgets the glyphs, which invalidates pointers GlyphFor returned, and rewrites the solid corner.
// Old texels elsewhere stay until new glyphs overwrite them. The first shelf starts beside the
// corner, at x = 4 + 1 = 5, and is at least 4 texels high.
void GuiPass::ResetAtlas() {
    const Api& api = *api_;
    glyphs_.clear();
    std::vector<uint8_t> solid(kSolidBlock * kSolidBlock, 255);
    api.BindTexture(GL_TEXTURE_2D, atlas_);
    api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    api.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSolidBlock, kSolidBlock, GL_RED, GL_UNSIGNED_BYTE, solid.data());
    shelfX_ = kSolidBlock + 1;
    shelfY_ = 0;
    shelfHeight_ = kSolidBlock;
}

// The glyph's place in the atlas, rasterised on first use. Null when the atlas is full (the
// caller flushes, resets it and asks again).
const GuiPass::Glyph* GuiPass::GlyphFor(uint32_t cp, int size) {
    // The code point sits above the low 16 bits, which hold the size, so each size of a character
    // has its own entry: 65 at 20 pixels gives 65 * 65536 + 20 = 4259860.
    uint64_t key = (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(size & 0xffff);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    if (!Font::Rasterize(cp, static_cast<float>(size), &scratch_)) return nullptr;
    Glyph g;
    g.width = scratch_.width;
    g.height = scratch_.height;
    g.left = scratch_.left;
    g.top = scratch_.top;
    // A glyph without pixels takes no atlas space but is still cached, so it is not rasterised
    // again.
    if (g.width > 0 && g.height > 0) {
        if (g.width + 1 > kAtlasSize || g.height + 1 > kAtlasSize) return nullptr;
        // Each glyph keeps a one-texel gap to its right and below. At shelfX_ = 1010 a glyph 20
        // wide needs 1031 > 1024, so a new shelf opens; if the first shelf was 18 high, it starts
        // at y = 0 + 18 + 1 = 19.
        if (shelfX_ + g.width + 1 > kAtlasSize) {
            shelfX_ = 0;
            shelfY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        if (shelfY_ + g.height + 1 > kAtlasSize) return nullptr;
        g.x = shelfX_;
        g.y = shelfY_;
        shelfX_ += g.width + 1;
        shelfHeight_ = std::max(shelfHeight_, g.height);
        const Api& api = *api_;
        api.BindTexture(GL_TEXTURE_2D, atlas_);
        // Rows are tightly packed single bytes; with GL's default alignment of 4, a row 7 wide
        // would be read as 8 bytes and the glyph would shear.
        api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        api.TexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, g.width, g.height, GL_RED, GL_UNSIGNED_BYTE,
                          scratch_.coverage.data());
    }
    return &glyphs_.emplace(key, g).first->second;
}

void GuiPass::Quad(GLuint texture, GLuint sampler, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1, const uint8_t color[4], float mode) {
    // Only the last run is compared, since merging with an earlier one would change the overlap
    // order: rectangle, picture, rectangle makes three runs.
    if (runs_.empty() || runs_.back().texture != texture || runs_.back().sampler != sampler)
        runs_.push_back({texture, sampler, vertices_.size(), 0});
    Vertex a{x0, y0, u0, v0, {color[0], color[1], color[2], color[3]}, mode};
    Vertex b{x1, y0, u1, v0, {color[0], color[1], color[2], color[3]}, mode};
    Vertex c{x1, y1, u1, v1, {color[0], color[1], color[2], color[3]}, mode};
    Vertex d{x0, y1, u0, v1, {color[0], color[1], color[2], color[3]}, mode};
    // Two triangles, a-b-c and a-c-d, sharing the diagonal from top left to bottom right.
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
    runs_.back().count += 6;
}

void GuiPass::Flush(DrawStats& stats) {
    if (vertices_.empty()) return;
    const Api& api = *api_;
    size_t bytes = vertices_.size() * sizeof(Vertex);
    api.BindVertexArray(vao_);
    api.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The buffer only grows, at least doubling, so slowly growing GUIs seldom reallocate: with
    // 1440 bytes held and 1584 needed it becomes 2880.
    if (bytes > capacity_) {
        capacity_ = std::max(bytes, capacity_ * 2);
        api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    for (const Run& r : runs_) {
        api.BindTexture(GL_TEXTURE_2D, r.texture);
        api.BindSampler(0, r.sampler);
        api.DrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
        ++stats.drawCalls;
        ++stats.guiDrawCalls;
    }
    vertices_.clear();
    runs_.clear();
}

void GuiPass::Draw(const FramePacket& packet, int width, int height, TextureCache& textures, uint64_t frame,
                   DrawStats& stats) {
    if (packet.guiCommands == 0) return;
    const Api& api = *api_;
    stats.guiCommands += static_cast<int>(packet.guiCommands);
    api.Disable(GL_DEPTH_TEST);
    api.Disable(GL_CULL_FACE);
    api.Enable(GL_BLEND);
    // Alpha uses a source factor of one so that coverage accumulates: half-opaque over a clear
    // target leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
    api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    api.UseProgram(program_);
    api.Uniform2f(screenAt_, static_cast<float>(width), static_cast<float>(height));
    api.Uniform1i(textureAt_, 0);
    api.ActiveTexture(GL_TEXTURE0);
    // The middle of the solid corner, 2 / 1024, where the neighbouring texels are all 255.
    // Rectangles can thus share the atlas, and a run, with glyphs.
    const float solid = (kSolidBlock * 0.5f) / kAtlasSize;
    for (const GuiElement& e : packet.gui) {
        const Rect& r = e.rect;
        switch (e.kind) {
            case GuiElement::Kind::Solid:
                Quad(atlas_, fontSampler_, r.x, r.y, r.x + r.width, r.y + r.height, solid, solid, solid, solid, e.color,
                     1);
                break;
            case GuiElement::Kind::Picture:
                Quad(textures.For(e.texture, frame), pictureSampler_, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1,
                     1, e.color, 0);
                break;
            case GuiElement::Kind::Glyph: {
                const Glyph* g = GlyphFor(e.codepoint, e.pixelSize);
                // Queued quads still point at the old texels, so they must be drawn before the
                // reset. If the second attempt also fails, the element is skipped.
                if (!g) {
                    // The atlas is full: draw what uses it now, start it afresh.
                    Flush(stats);
                    ResetAtlas();
                    g = GlyphFor(e.codepoint, e.pixelSize);
                    if (!g) break;
                }
                if (g->width <= 0 || g->height <= 0) break;
                float x0 = r.x + static_cast<float>(g->left);
                // Screen y grows downwards, so a negative `top` places the bitmap above the
                // baseline.
                float y0 = r.y + static_cast<float>(g->top);
                const float s = 1.0f / kAtlasSize;
                Quad(atlas_, fontSampler_, x0, y0, x0 + static_cast<float>(g->width),
                     y0 + static_cast<float>(g->height), static_cast<float>(g->x) * s, static_cast<float>(g->y) * s,
                     static_cast<float>(g->x + g->width) * s, static_cast<float>(g->y + g->height) * s, e.color, 1);
                break;
            }
        }
    }
    Flush(stats);
    // A bound sampler overrides a texture's own filtering and wrapping, so unit 0 is released for
    // later draws. Depth testing and culling stay disabled on return.
    api.BindSampler(0, 0);
    api.Disable(GL_BLEND);
}

}  // namespace bh::gl
