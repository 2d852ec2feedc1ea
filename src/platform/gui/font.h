#pragma once
// The GUI's one font (DejaVu Sans, content/fonts/DejaVuSans.ttf), shared by text measuring and text drawing so
// that a measured size is the size drawn. Sizes are pixels per em. Texts are UTF-8. A missing
// font file is reported once in the log and leaves every text 0 wide (nothing crashes).
#include <cstdint>
#include <string_view>
#include <vector>

namespace bh {

// The next code point of a UTF-8 text from byte `*at`, which moves past it. A malformed byte reads
// as U+FFFD and moves one byte.
uint32_t NextCodepoint(std::string_view text, size_t* at);

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;          // offset of the bitmap from the pen on the baseline (y down)
    std::vector<uint8_t> coverage;  // width x height, row-major, 0..255
};

class Font {
public:
    // False when the font file could not be read.
    static bool Available();
    // Distance between two baselines, and from a line's top to its baseline, in pixels.
    static float LineHeight(float pixelSize);
    static float Ascent(float pixelSize);
    // Width of one line (no line breaks) in pixels: advances plus kerning, not rounded.
    static float LineWidth(std::string_view line, float pixelSize);
    // Horizontal advance from `codepoint` to `next` (0: none), kerning included.
    static float Advance(uint32_t codepoint, uint32_t next, float pixelSize);
    // Whether the font has a glyph for the code point (else it is drawn as the missing glyph).
    static bool HasGlyph(uint32_t codepoint);
    // Renders one glyph's coverage at a size (the renderer caches these). False on no font.
    static bool Rasterize(uint32_t codepoint, float pixelSize, GlyphBitmap* out);
};

}  // namespace bh
