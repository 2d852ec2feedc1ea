/*
 * Checks text measuring, UTF-8 decoding, wrapping and glyph placement. Widths taken at a size of
 * one em come out in whole font units and are compared with known advances. The layout tests build
 * their expectations from Font's own widths and heights, so they check the arithmetic on top of
 * the metrics.
 */
#include <gtest/gtest.h>

#include "platform/gui/font.h"
#include "platform/gui/gui_style.h"
#include "platform/gui/gui_text.h"

namespace bh {
namespace {

// DejaVu Sans has 2048 units per em: a digit advances 1303 units, a space 651, 'A' and 'V' 1401
// with a kerning of -131 between them; its lines are 1901 + 483 units high.
constexpr float kEm = 2048;

TEST(FontTest, MeasuresKnownTexts) {
    ASSERT_TRUE(Font::Available());
    EXPECT_FLOAT_EQ(Font::LineWidth("0", kEm), 1303);
    EXPECT_FLOAT_EQ(Font::LineWidth("00 1", kEm), 3 * 1303 + 651);
    EXPECT_FLOAT_EQ(Font::LineWidth("AV", kEm), 1401 + 1401 - 131);
    // Sizes scale linearly: 1303 * 20 / 2048 is about 12.72.
    EXPECT_FLOAT_EQ(Font::LineWidth("0", 20), 1303 * 20 / kEm);
    EXPECT_FLOAT_EQ(Font::LineHeight(20), (1901 + 483) * 20 / kEm);
    EXPECT_FLOAT_EQ(Font::LineWidth("", 20), 0);
}

TEST(FontTest, InfinityHasAGlyph) {
    EXPECT_TRUE(Font::HasGlyph(0x221E));
    // The three bytes are the UTF-8 form of U+221E and must count as one glyph.
    EXPECT_FLOAT_EQ(Font::LineWidth("\xE2\x88\x9E", kEm), 1706);
    EXPECT_FLOAT_EQ(Font::LineWidth("12 / \xE2\x88\x9E", kEm), 2 * 1303 + 2 * 651 + Font::LineWidth("/", kEm) + 1706);
    GlyphBitmap g;
    ASSERT_TRUE(Font::Rasterize(0x221E, 40, &g));
    EXPECT_GT(g.width, 0);
    EXPECT_GT(g.height, 0);
}

TEST(FontTest, DecodesUtf8AndSurvivesBrokenBytes) {
    // An 'a', a whole three-byte sequence, 0xFF, which can never start one, and a sequence that
    // lacks its last byte. Decoding the last must not move past the end.
    std::string_view s = "a\xE2\x88\x9E\xFF\xE2\x88";
    size_t at = 0;
    EXPECT_EQ(NextCodepoint(s, &at), 'a');
    EXPECT_EQ(NextCodepoint(s, &at), 0x221Eu);
    EXPECT_EQ(NextCodepoint(s, &at), 0xFFFDu);  // a stray byte
    EXPECT_EQ(NextCodepoint(s, &at), 0xFFFDu);  // a cut-off sequence
    EXPECT_LE(at, s.size());
}

TEST(FontTest, StyleSizeIsTextPlusPaddingUnlessFixed) {
    GuiStyle s;
    s.fontSize = 54;
    // The order is left, right, top, bottom: 4 + 6 gives the 10 added to the width, 2 + 3 the 5
    // added to the height.
    s.padding = {4, 6, 2, 3};
    Vector2 one = s.CalcSize("Time remaining: 30.0");
    EXPECT_FLOAT_EQ(one.x, Font::LineWidth("Time remaining: 30.0", 54) + 10);
    EXPECT_FLOAT_EQ(one.y, Font::LineHeight(54) + 5);
    Vector2 two = s.CalcSize("short\nthe longer line");
    EXPECT_FLOAT_EQ(two.x, Font::LineWidth("the longer line", 54) + 10);
    EXPECT_FLOAT_EQ(two.y, 2 * Font::LineHeight(54) + 5);
    // Fixed sizes replace the measured text and the padding alike.
    s.fixedWidth = 100;
    s.fixedHeight = 30;
    EXPECT_EQ(s.CalcSize("anything"), (Vector2{100, 30}));
}

TEST(FontTest, WrappingBreaksAtSpacesAndKeepsLongWords) {
    float size = 20;
    float word = Font::LineWidth("word", size);
    std::vector<std::string> lines;
    auto collect = [&](std::string_view text, float width) {
        lines.clear();
        ForEachTextLine(text, size, width, [&](std::string_view l, float) { lines.emplace_back(l); });
    };
    // Two words and a space fit into 2.5 word widths, a third does not. The space at the break
    // belongs to neither line.
    collect("word word word", word * 2.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{"word word", "word"}));
    collect("unbreakable", 5);
    EXPECT_EQ(lines, (std::vector<std::string>{"unbreakable"}));
    collect("a\n\nb", 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));
}

TEST(FontTest, GlyphsFollowAlignment) {
    GuiTextLayout look;
    look.fontSize = 20;
    look.alignment = TextAnchor::MiddleCenter;
    Rect r{100, 50, 200, 40};
    float firstX = -1, baseline = -1;
    ForEachGlyph("00", look, r, [&](uint32_t, float x, float y, float) {
        // Keeps only the first glyph; a negative firstX means that none has come yet.
        if (firstX < 0) {
            firstX = x;
            baseline = y;
        }
    });
    float w = Font::LineWidth("00", 20);
    EXPECT_NEAR(firstX, 100 + (200 - w) / 2, 1e-3);
    // The line is centred by its full height, and the baseline lies one ascent below its top.
    EXPECT_NEAR(baseline, 50 + (40 - Font::LineHeight(20)) / 2 + Font::Ascent(20), 1e-3);
}

}  // namespace
}  // namespace bh
