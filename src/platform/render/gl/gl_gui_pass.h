#pragma once
// The GUI pass: the packet's GUI elements over the scene, in their order, blended. Plain
// rectangles and glyphs come from one font atlas (glyphs are rasterised into it on first use,
// shelf by shelf; a full atlas is drawn from and started afresh), pictures from their own
// textures; each run of elements sharing a texture is one draw call.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/font.h"
#include "platform/render/frame_packet.h"
#include "platform/render/gl/gl_api.h"

namespace bh {
struct DrawStats;
}

namespace bh::gl {

class TextureCache;

class GuiPass {
public:
    static constexpr int kAtlasSize = 1024;  // texels a side of the font atlas
    static constexpr int kSolidBlock = 4;    // the atlas's solid corner, in texels

    // False with the reason in `error`.
    bool Init(const Api& api, std::string* error);
    // Frees everything; later calls do nothing.
    void Release();

    // Draws the packet's GUI into the bound target of width x height pixels.
    void Draw(const FramePacket& packet, int width, int height, TextureCache& textures, uint64_t frame,
              DrawStats& stats);

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t color[4];
        float mode;  // 0: an RGBA texture; 1: the font atlas's coverage
    };
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
    };
    struct Run {
        GLuint texture;
        GLuint sampler;
        size_t first, count;
    };

    void ResetAtlas();
    const Glyph* GlyphFor(uint32_t codepoint, int pixelSize);
    void Quad(GLuint texture, GLuint sampler, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const uint8_t color[4], float mode);
    void Flush(DrawStats& stats);

    const Api* api_ = nullptr;
    GLuint program_ = 0;
    GLint screenAt_ = -1, textureAt_ = -1;
    GLuint vao_ = 0, buffer_ = 0;
    size_t capacity_ = 0;  // bytes
    GLuint pictureSampler_ = 0, fontSampler_ = 0;
    GLuint atlas_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    GlyphBitmap scratch_;

    // Per-frame lists, kept to reuse their storage.
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

}  // namespace bh::gl
