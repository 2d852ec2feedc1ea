// The font backend: the only file that includes stb_truetype.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/core/asset.h"
#include "platform/core/log.h"
#include "platform/gui/font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

// The font ships with the game, in its content folder (its licence beside it).
constexpr const char* kFontFile = "fonts/DejaVuSans.ttf";

namespace bh {

// Decodes the UTF-8 sequence at *at and moves *at past it. *at must be below s.size(), since the
// first byte is read without a check. A malformed or cut-off sequence gives U+FFFD and moves on by
// one byte only, so decoding picks up again at the very next byte and a loop over a text always
// ends.
uint32_t NextCodepoint(std::string_view s, size_t* at) {
    size_t i = *at;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The lead byte's top bits tell how many bytes follow: 110 means 1, 1110 means 2, 11110 means
    // 3. A stray continuation byte or an invalid lead byte gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        *at = i + 1;
        return c;
    }
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        *at = i + 1;
        return 0xFFFD;
    }
    // Keeps the 5, 4 or 3 payload bits of the lead byte. For E2 88 9E: E2 & 0F = 2, then 2 << 6 |
    // 08 = 88, then 88 << 6 | 1E = 221E.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + static_cast<size_t>(k));
        if ((n >> 6) != 2) {
            *at = i + 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    *at = i + 1 + static_cast<size_t>(extra);
    return cp;
}

namespace {

struct FontData {
    // stb_truetype keeps a pointer into these bytes, not a copy, so they must stay loaded and
    // unmoved for as long as info is used.
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    bool ok = false;
    int ascent = 0, descent = 0, lineGap = 0;
    // Advances of the ASCII glyphs in font units, looked up often.
    int asciiAdvance[128] = {};
    int asciiGlyph[128] = {};
    // Kerning between printable ASCII glyphs in font units, looked up once (the font's
    // positioning tables are slow to search).
    int16_t asciiKern[96][96] = {};
};

// Loads the font on first use, once even when several threads ask together, and returns the same
// tables from then on. A failed load is not tried again: ok stays false and the Font methods
// answer 0 or false.
const FontData& Data() {
    static FontData d;
    static std::once_flag once;
    std::call_once(once, [] {
        // A content folder of its own (a fixture, a mod) may leave the font out: then the
        // game's own content, beside the executable, gives it.
        std::string path = ContentDir() + "/" + kFontFile;
        if (!IsRegularFile(path)) path = FindContentDir(ExecutableDir()) + "/" + kFontFile;
        std::ifstream in(path, std::ios::binary);
        if (in) d.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (d.bytes.empty() ||
            !stbtt_InitFont(&d.info, d.bytes.data(), stbtt_GetFontOffsetForIndex(d.bytes.data(), 0))) {
            Log::Error(path + ": cannot read the GUI font; texts are drawn 0 wide");
            return;
        }
        d.ok = true;
        stbtt_GetFontVMetrics(&d.info, &d.ascent, &d.descent, &d.lineGap);
        for (int c = 0; c < 128; ++c) {
            d.asciiGlyph[c] = stbtt_FindGlyphIndex(&d.info, c);
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&d.info, d.asciiGlyph[c], &advance, &bearing);
            d.asciiAdvance[c] = advance;
        }
        // A loop of its own, because a pair may name a glyph with a higher code: asciiGlyph has to
        // be complete first.
        for (int a = 32; a < 128; ++a)
            for (int b = 32; b < 128; ++b)
                d.asciiKern[a - 32][b - 32] =
                    static_cast<int16_t>(stbtt_GetGlyphKernAdvance(&d.info, d.asciiGlyph[a], d.asciiGlyph[b]));
    });
    return d;
}

float Scale(const FontData& d, float size) { return stbtt_ScaleForMappingEmToPixels(&d.info, size); }

int GlyphOf(const FontData& d, uint32_t cp) {
    return cp < 128 ? d.asciiGlyph[cp] : stbtt_FindGlyphIndex(&d.info, static_cast<int>(cp));
}

// glyphA must be the glyph of a; callers have it at hand, which saves a second lookup. A pair with
// either code outside the table is searched for in the font.
int Kern(const FontData& d, uint32_t a, int glyphA, uint32_t b) {
    if (a >= 32 && a < 128 && b >= 32 && b < 128) return d.asciiKern[a - 32][b - 32];
    return stbtt_GetGlyphKernAdvance(&d.info, glyphA, GlyphOf(d, b));
}

}  // namespace

bool Font::Available() { return Data().ok; }

float Font::LineHeight(float size) {
    const FontData& d = Data();
    // descent is negative below the baseline, so subtracting it adds to the height: ascent 1900,
    // descent -480 and gap 0 make 2380 font units.
    return d.ok ? static_cast<float>(d.ascent - d.descent + d.lineGap) * Scale(d, size) : 0.0f;
}

float Font::Ascent(float size) {
    const FontData& d = Data();
    return d.ok ? static_cast<float>(d.ascent) * Scale(d, size) : 0.0f;
}

float Font::Advance(uint32_t cp, uint32_t next, float size) {
    const FontData& d = Data();
    if (!d.ok) return 0;
    int glyph = GlyphOf(d, cp);
    int advance = 0;
    if (cp < 128) {
        advance = d.asciiAdvance[cp];
    } else {
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&d.info, glyph, &advance, &bearing);
    }
    // Kerning belongs to a pair and is counted with its first glyph. A next of 0 means that no
    // glyph follows.
    if (next) advance += Kern(d, cp, glyph, next);
    return static_cast<float>(advance) * Scale(d, size);
}

// Adds up the same advances and pair kerning as Advance does, so a pen moved by Advance glyph by
// glyph ends at this width, apart from float rounding.
float Font::LineWidth(std::string_view line, float size) {
    const FontData& d = Data();
    if (!d.ok || line.empty()) return 0;
    // Sum in font units, scale once: the same text gives the same width at every size ratio.
    long units = 0;
    size_t at = 0;
    uint32_t cp = NextCodepoint(line, &at);
    for (;;) {
        uint32_t next = at < line.size() ? NextCodepoint(line, &at) : 0;
        int glyph = GlyphOf(d, cp);
        int advance = 0;
        if (cp < 128) {
            advance = d.asciiAdvance[cp];
        } else {
            int bearing = 0;
            stbtt_GetGlyphHMetrics(&d.info, glyph, &advance, &bearing);
        }
        units += advance;
        if (!next) break;
        units += Kern(d, cp, glyph, next);
        cp = next;
    }
    return static_cast<float>(units) * Scale(d, size);
}

bool Font::HasGlyph(uint32_t cp) {
    const FontData& d = Data();
    // Index 0 is the font's "missing glyph", which is what a lookup gives for a codepoint the font
    // lacks.
    return d.ok && GlyphOf(d, cp) != 0;
}

bool Font::Rasterize(uint32_t cp, float size, GlyphBitmap* out) {
    const FontData& d = Data();
    if (!d.ok) return false;
    float scale = Scale(d, size);
    int glyph = GlyphOf(d, cp);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&d.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    out->width = x1 - x0;
    out->height = y1 - y0;
    // left and top lead from the pen on the baseline to the bitmap's top-left corner. y grows
    // downwards, so top is negative for a glyph that rises above the baseline.
    out->left = x0;
    out->top = y0;
    out->coverage.assign(
        static_cast<size_t>(out->width > 0 ? out->width : 0) * static_cast<size_t>(out->height > 0 ? out->height : 0),
        0);
    // A blank glyph such as a space has an empty box: coverage stays empty and the call still
    // succeeds, so false means only that there is no font.
    if (out->width > 0 && out->height > 0)
        stbtt_MakeGlyphBitmap(&d.info, out->coverage.data(), out->width, out->height, out->width, scale, scale, glyph);
    return true;
}

}  // namespace bh
