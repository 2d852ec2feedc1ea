#pragma once
// GUI styles and skins. A style says how one kind of control looks: a background per state (a
// colour or a texture), a text colour, a font size, an alignment, a content offset, a fixed size
// and padding. A skin is an asset (type "GuiSkin", JSON under content/skins/) holding the default
// box, label, button, toggle, horizontal slider and slider thumb styles and any number of named
// styles. Skins are shared: a change made to a style at run time stays in the skin for everyone
// who uses it, for the rest of the process.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/asset.h"
#include "platform/core/math.h"

namespace bh {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
const char* TextAnchorName(TextAnchor anchor);

// Inner margins in pixels.
struct GuiPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const GuiPadding&) const = default;
};

// What a control looks like in one state. A texture (a content path) is drawn over the colour.
struct GuiStyleState {
    Color background = Color::Clear();
    std::string backgroundTexture;
    Color textColor = Color::Black();
};

enum class GuiState { Normal, Hover, Active };

// The parts of a style that place text: what a draw command keeps so that the renderer puts
// glyphs exactly where measuring expected them.
struct GuiTextLayout {
    int fontSize = 14;  // pixels per em, resolved (never 0)
    TextAnchor alignment = TextAnchor::UpperLeft;
    Vector2 contentOffset;
    GuiPadding padding;
    bool wordWrap = false;
};
const char* GuiStateName(GuiState state);

class GuiStyle {
public:
    // Font size used when a style's fontSize is 0, in pixels per em.
    static constexpr int kDefaultFontSize = 14;

    std::string name;
    GuiStyleState normal, hover, active;
    GuiStyleState onNormal, onHover, onActive;  // a toggle that is on
    int fontSize = 0;                           // pixels per em; 0 = kDefaultFontSize
    TextAnchor alignment = TextAnchor::UpperLeft;
    Vector2 contentOffset;                  // pixels, moves the text
    float fixedWidth = 0, fixedHeight = 0;  // pixels; 0 = not fixed
    GuiPadding padding;
    bool wordWrap = false;  // break lines at spaces to fit the width

    GuiStyle() = default;
    explicit GuiStyle(std::string styleName) : name(std::move(styleName)) {}

    int EffectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
    GuiTextLayout TextLayout() const { return {EffectiveFontSize(), alignment, contentOffset, padding, wordWrap}; }
    // The look of a state; `on` picks the on-states (filled from the plain ones when a skin omits them).
    const GuiStyleState& State(GuiState state, bool on = false) const;
    // Size of a text drawn in this style: the widest line and the lines' height, plus padding; a
    // fixed width or height replaces the measured one. Pixels.
    Vector2 CalcSize(std::string_view text) const;
    // Height of a text wrapped (when wordWrap is set) into `width` pixels, padding included.
    float CalcHeight(std::string_view text, float width) const;
};

class GuiSkin : public Asset {
public:
    static constexpr const char* kAssetType = "GuiSkin";

    GuiStyle box{"box"}, label{"label"}, button{"button"}, toggle{"toggle"};
    GuiStyle horizontalSlider{"horizontalSlider"}, horizontalSliderThumb{"horizontalSliderThumb"};

    // A style by name: a named style of the skin, or one of the six default ones under its own
    // name ("box", "label", "button", "toggle", "horizontalSlider", "horizontalSliderThumb").
    // Null when the skin has none of that name.
    GuiStyle* FindStyle(std::string_view styleName);
    const GuiStyle* FindStyle(std::string_view styleName) const;
    // Adds (or replaces) a named style; returns the stored one.
    GuiStyle& AddStyle(GuiStyle style);
    const std::map<std::string, GuiStyle, std::less<>>& Styles() const { return styles_; }

    // The built-in look, used when content/skins/default.json is absent.
    static std::shared_ptr<GuiSkin> BuiltIn();
    // Reads a skin from JSON text. Errors name `shownPath` and the JSON pointer of the problem.
    static std::shared_ptr<GuiSkin> Parse(std::string_view text, const std::string& shownPath, std::string* error);

private:
    std::map<std::string, GuiStyle, std::less<>> styles_;
};

}  // namespace bh
