#pragma once
// Breaking a text into lines and placing its glyphs: the one code path shared by measuring
// (GuiStyle::CalcSize) and drawing (the renderer walks a draw command's glyphs through
// ForEachGlyph), so measured and drawn sizes agree.
#include <cstdint>
#include <string_view>

#include "platform/core/math.h"
#include "platform/gui/font.h"
#include "platform/gui/gui_style.h"

namespace bh {

// Calls fn(line, width) for each line of `text`: lines end at '\n' and, when wrapWidth > 0, at the
// last space that keeps the line within wrapWidth pixels (a word wider than that stays whole).
// An empty text is one empty line.
template <class F>
void ForEachTextLine(std::string_view text, float pixelSize, float wrapWidth, F&& fn) {
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string_view para =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (wrapWidth <= 0) {
            fn(para, Font::LineWidth(para, pixelSize));
        } else {
            size_t lineStart = 0;
            while (true) {
                std::string_view rest = para.substr(lineStart);
                float restWidth = Font::LineWidth(rest, pixelSize);
                if (restWidth <= wrapWidth) {
                    fn(rest, restWidth);
                    break;
                }
                // The longest run of whole words that fits.
                size_t cut = std::string_view::npos;
                for (size_t sp = rest.find(' '); sp != std::string_view::npos; sp = rest.find(' ', sp + 1)) {
                    if (Font::LineWidth(rest.substr(0, sp), pixelSize) > wrapWidth) break;
                    cut = sp;
                }
                if (cut == std::string_view::npos) {
                    cut = rest.find(' ');  // the first word alone is too wide: keep it whole
                    if (cut == std::string_view::npos) {
                        fn(rest, restWidth);
                        break;
                    }
                }
                std::string_view line = rest.substr(0, cut);
                fn(line, Font::LineWidth(line, pixelSize));
                lineStart += cut + 1;
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Where a style puts a text inside a rectangle: `content` is the rectangle less padding, moved by
// the content offset; the lines are aligned in it. Calls fn(codepoint, penX, baselineY, pixelSize)
// for every glyph, in screen pixels from the top-left.
template <class F>
void ForEachGlyph(std::string_view text, const GuiTextLayout& style, Rect rect, F&& fn) {
    float size = static_cast<float>(style.fontSize);
    Rect content{
        rect.x + style.padding.left + style.contentOffset.x, rect.y + style.padding.top + style.contentOffset.y,
        rect.width - style.padding.left - style.padding.right, rect.height - style.padding.top - style.padding.bottom};
    float lineHeight = Font::LineHeight(size);
    int lines = 0;
    ForEachTextLine(text, size, style.wordWrap ? content.width : 0, [&](std::string_view, float) { ++lines; });
    float total = lineHeight * static_cast<float>(lines);
    int row = static_cast<int>(style.alignment) / 3, column = static_cast<int>(style.alignment) % 3;
    float top = row == 0   ? content.y
                : row == 1 ? content.y + (content.height - total) * 0.5f
                           : content.y + content.height - total;
    float baseline = top + Font::Ascent(size);
    ForEachTextLine(text, size, style.wordWrap ? content.width : 0, [&](std::string_view line, float width) {
        float x = column == 0   ? content.x
                  : column == 1 ? content.x + (content.width - width) * 0.5f
                                : content.x + content.width - width;
        size_t at = 0;
        while (at < line.size()) {
            uint32_t cp = NextCodepoint(line, &at);
            size_t peek = at;
            uint32_t next = at < line.size() ? NextCodepoint(line, &peek) : 0;
            fn(cp, x, baseline, size);
            x += Font::Advance(cp, next, size);
        }
        baseline += lineHeight;
    });
}

}  // namespace bh
