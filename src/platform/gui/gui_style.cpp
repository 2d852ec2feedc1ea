/*
 * Measures text in a style, looks styles up by name and builds skins, either the default one or
 * one read from a data file. Parsing starts from the default skin, replaces the control styles the
 * file names, then adds the file's own styles in order, so later ones can build on earlier ones. A
 * failure anywhere discards the whole skin and hands back an error text. The loader registered at
 * the end of the code connects this parsing to the asset system, and the measuring methods give
 * the layout its natural sizes.
 */
#include "platform/gui/gui_style.h"

#include <fstream>
#include <sstream>

#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"
#include "platform/gui/gui_text.h"

namespace bh {

const char* TextAnchorName(TextAnchor a) {
    // The order must follow the TextAnchor values, as the enum is used directly as the index.
    // ReadStyle also searches this table to turn a name back into an anchor.
    static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    return names[static_cast<int>(a)];
}

const char* GuiStateName(GuiState s) {
    switch (s) {
        case GuiState::Normal: return "normal";
        case GuiState::Hover: return "hover";
        case GuiState::Active: return "active";
    }
    return "normal";
}

const GuiStyleState& GuiStyle::State(GuiState state, bool on) const {
    switch (state) {
        case GuiState::Hover: return on ? onHover : hover;
        case GuiState::Active: return on ? onActive : active;
        case GuiState::Normal: break;
    }
    return on ? onNormal : normal;
}

Vector2 GuiStyle::CalcSize(std::string_view text) const {
    float size = static_cast<float>(EffectiveFontSize());
    float width = 0;
    int lines = 0;
    ForEachTextLine(text, size, 0, [&](std::string_view, float w) {
        width = std::max(width, w);
        ++lines;
    });
    Vector2 r{width + padding.left + padding.right,
              Font::LineHeight(size) * static_cast<float>(lines) + padding.top + padding.bottom};
    if (fixedWidth > 0) r.x = fixedWidth;
    if (fixedHeight > 0) r.y = fixedHeight;
    return r;
}

// The width passed in is the outer one, so the horizontal padding comes off before wrapping: 200
// with 4 on each side leaves 192 for text. A fixed height wins without measuring.
float GuiStyle::CalcHeight(std::string_view text, float width) const {
    if (fixedHeight > 0) return fixedHeight;
    float size = static_cast<float>(EffectiveFontSize());
    int lines = 0;
    ForEachTextLine(text, size, wordWrap ? width - padding.left - padding.right : 0,
                    [&](std::string_view, float) { ++lines; });
    return Font::LineHeight(size) * static_cast<float>(lines) + padding.top + padding.bottom;
}

// Added styles are searched first, so one that carries a control's name hides the control style in
// lookups by name, while the skin's member itself stays unchanged.
GuiStyle* GuiSkin::FindStyle(std::string_view n) {
    auto it = styles_.find(n);
    if (it != styles_.end()) return &it->second;
    for (GuiStyle* s : {&box, &label, &button, &toggle, &horizontalSlider, &horizontalSliderThumb})
        if (s->name == n) return s;
    return nullptr;
}

const GuiStyle* GuiSkin::FindStyle(std::string_view n) const { return const_cast<GuiSkin*>(this)->FindStyle(n); }

GuiStyle& GuiSkin::AddStyle(GuiStyle style) {
    // The key is copied out first because the style, name included, is moved in the same call. A
    // style already stored under that name is replaced.
    std::string key = style.name;
    return styles_.insert_or_assign(std::move(key), std::move(style)).first->second;
}

namespace {

void SetStates(GuiStyle& s, Color bg, Color text, Color hoverBg, Color activeBg) {
    s.normal = {bg, "", text};
    s.hover = {hoverBg, "", text};
    s.active = {activeBg, "", text};
    // The "on" looks begin as copies of the plain ones, so a control that shows no on state needs
    // nothing more; BuiltIn then changes them for the toggle.
    s.onNormal = s.normal;
    s.onHover = s.hover;
    s.onActive = s.active;
}

}  // namespace

std::shared_ptr<GuiSkin> GuiSkin::BuiltIn() {
    auto skin = std::make_shared<GuiSkin>();
    Color white{0.9f, 0.9f, 0.9f, 1};
    SetStates(skin->box, {0.1f, 0.1f, 0.1f, 0.6f}, white, {0.1f, 0.1f, 0.1f, 0.6f}, {0.1f, 0.1f, 0.1f, 0.6f});
    skin->box.alignment = TextAnchor::UpperCenter;
    skin->box.padding = {4, 4, 4, 4};
    SetStates(skin->label, Color::Clear(), white, Color::Clear(), Color::Clear());
    skin->label.padding = {2, 2, 1, 2};
    skin->label.wordWrap = true;
    SetStates(skin->button, {0.3f, 0.3f, 0.3f, 0.9f}, white, {0.38f, 0.38f, 0.38f, 0.9f}, {0.2f, 0.2f, 0.2f, 0.95f});
    skin->button.alignment = TextAnchor::MiddleCenter;
    skin->button.padding = {6, 6, 3, 3};
    SetStates(skin->toggle, Color::Clear(), white, Color::Clear(), Color::Clear());
    // Only the backgrounds of the three on states change, so a toggle that is on gets a tint while
    // its text colour stays the same.
    skin->toggle.onNormal.background = skin->toggle.onHover.background =
        skin->toggle.onActive.background = {0.25f, 0.5f, 0.8f, 0.5f};
    skin->toggle.padding = {15, 0, 3, 0};
    SetStates(skin->horizontalSlider, {0.15f, 0.15f, 0.15f, 0.8f}, white, {0.15f, 0.15f, 0.15f, 0.8f},
              {0.15f, 0.15f, 0.15f, 0.8f});
    skin->horizontalSlider.fixedHeight = 12;
    SetStates(skin->horizontalSliderThumb, {0.7f, 0.7f, 0.7f, 1}, white, {0.8f, 0.8f, 0.8f, 1}, {0.9f, 0.9f, 0.9f, 1});
    skin->horizontalSliderThumb.fixedWidth = 12;
    skin->horizontalSliderThumb.fixedHeight = 12;
    return skin;
}

namespace {

using Value = OrderedDataValue;

// Writes into the state it is given, so keys the file leaves out keep the values the caller put
// there.
bool ReadState(const Value& v, GuiStyleState* s) {
    if (!v.ExpectObject({"background", "texture", "textColor"}, "a style state")) return false;
    return v.EachMember([&](const std::string& key, const Value& value) {
        if (key == "background") return value.Read(&s->background);
        if (key == "textColor") return value.Read(&s->textColor);
        if (key == "texture") {
            if (value.IsNull()) {
                // An explicit null lets a style drop a texture inherited from its base.
                s->backgroundTexture.clear();
                return true;
            }
            std::string path;
            if (!value.IsText()) return value.Expected("the content path of a texture");
            value.Read(&path);
            std::string full, e;
            // The resolved path serves only to check that the file exists; the state keeps the
            // content path as written in the skin.
            if (!ResolveContentPath(path, &full, &e)) return value.Fail(e);
            if (!IsRegularFile(full)) return value.Fail("no such texture " + path);
            s->backgroundTexture = path;
            // A texture shows as it is unless a colour tints it.
            if (!v.Has("background")) s->background = Color::White();
            return true;
        }
        return true;  // "comment"
    });
}

// Fills a style from its data, starting from "base" if given. The target must be separate from the
// styles in the skin, as the base is looked up there: this lets a control style name itself as
// base and extend its current look.
bool ReadStyle(const Value& v, const GuiSkin& skin, GuiStyle* s) {
    if (!v.ExpectObject({"base", "normal", "hover", "active", "onNormal", "onHover", "onActive", "fontSize",
                         "alignment", "contentOffset", "fixedWidth", "fixedHeight", "padding", "wordWrap"},
                        "a style"))
        return false;
    if (v.Has("base")) {
        Value b = v["base"];
        const GuiStyle* base = b.IsText() ? skin.FindStyle(b.Raw().get<std::string>()) : nullptr;
        if (!base) return b.Fail("expected the name of a default style or of a style defined before this one");
        // Copying the base overwrites the name too, so the style's own name is saved and put back.
        std::string keep = s->name;
        *s = *base;
        s->name = keep;
    }
    // Remembers which states the file set itself, so the fallbacks after the loop don't overwrite
    // them.
    bool hasOn[3] = {false, false, false}, hasPlain[2] = {false, false};
    bool ok = v.EachMember([&](const std::string& key, const Value& value) {
        if (key == "base" || key == "comment") return true;
        if (key == "normal" || key == "hover" || key == "active" || key == "onNormal" || key == "onHover" ||
            key == "onActive") {
            GuiStyleState* st = key == "normal"     ? &s->normal
                                : key == "hover"    ? &s->hover
                                : key == "active"   ? &s->active
                                : key == "onNormal" ? &s->onNormal
                                : key == "onHover"  ? &s->onHover
                                                    : &s->onActive;
            // A state given in part starts from the normal look.
            if (key != "normal" && !v.Has("base")) *st = s->normal;
            if (!ReadState(value, st)) return false;
            if (key == "hover") hasPlain[0] = true;
            if (key == "active") hasPlain[1] = true;
            if (key == "onNormal") hasOn[0] = true;
            if (key == "onHover") hasOn[1] = true;
            if (key == "onActive") hasOn[2] = true;
            return true;
        }
        if (key == "fontSize") return value.Read(&s->fontSize, 0, 4096);
        if (key == "alignment") {
            // A value that isn't text skips the loop and ends in the same error as an unknown
            // name.
            for (int i = 0; i < 9 && value.IsText(); ++i)
                if (value.Raw().get<std::string>() == TextAnchorName(static_cast<TextAnchor>(i))) {
                    s->alignment = static_cast<TextAnchor>(i);
                    return true;
                }
            return value.Fail(
                "expected one of UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, "
                "LowerCenter, LowerRight");
        }
        if (key == "contentOffset") {
            float o[2];
            if (!value.ReadFloats(o, 2)) return false;
            s->contentOffset = {o[0], o[1]};
            return true;
        }
        if (key == "fixedWidth") return value.Read(&s->fixedWidth);
        if (key == "fixedHeight") return value.Read(&s->fixedHeight);
        if (key == "padding") {
            float p[4];
            if (!value.ReadFloats(p, 4)) return false;
            s->padding = {p[0], p[1], p[2], p[3]};
            return true;
        }
        return value.Read(&s->wordWrap);  // "wordWrap"
    });
    if (!ok) return false;
    // Without a base, missing states follow the given ones. The plain states must be settled first
    // because the on states copy them: with just normal and hover given, active and onNormal take
    // normal, onHover takes hover, and onActive takes the active just filled in. With a base,
    // missing states keep what was inherited.
    if (!v.Has("base")) {
        if (!hasPlain[0] && v.Has("normal")) s->hover = s->normal;
        if (!hasPlain[1] && v.Has("normal")) s->active = s->normal;
        if (!hasOn[0]) s->onNormal = s->normal;
        if (!hasOn[1]) s->onHover = s->hover;
        if (!hasOn[2]) s->onActive = s->active;
    }
    return true;
}

}  // namespace

// Returns the finished skin, or null with the reason in error. Changes go into a private copy of
// the built-in skin, so a file that fails halfway never yields a half-changed one.
std::shared_ptr<GuiSkin> GuiSkin::Parse(std::string_view text, const std::string& shownPath, std::string* error) {
    DataError e;
    OrderedDataReader reader(shownPath, &e);
    // Start from the built-in look so that a skin names only what it changes.
    auto skin = BuiltIn();
    auto read = [&] {
        if (!reader.Parse(std::string(text))) return false;
        Value root = reader.Root();
        if (!root.ExpectObject(
                {"styles", "box", "label", "button", "toggle", "horizontalSlider", "horizontalSliderThumb"}, "a skin"))
            return false;
        bool ok = root.EachMember([&](const std::string& key, const Value& value) {
            if (key == "comment" || key == "styles") return true;
            GuiStyle* s = skin->FindStyle(key);
            // A control style named in the file starts from a blank style, not from its built-in
            // look. A "button" entry that sets just fontSize therefore loses the built-in padding
            // and colours unless it also says "base": "button". The old style stays in the skin
            // until reading succeeds, which makes such a base possible.
            GuiStyle fresh(key);
            if (!ReadStyle(value, *skin, &fresh)) return false;
            *s = std::move(fresh);
            return true;
        });
        // The control styles are all done by now, so a style under "styles" that uses one as its
        // base gets the file's version, even if "styles" is written earlier in the file.
        if (!ok || !root.Has("styles")) return ok;
        Value styles = root["styles"];
        if (!styles.ExpectObject()) return false;
        // In file order, so that "base" may name a style defined above.
        return styles.EachMember([&](const std::string& key, const Value& value) {
            if (key.empty()) return styles.Fail("a style needs a name");
            GuiStyle s(key);
            if (!ReadStyle(value, *skin, &s)) return false;
            // Adding each style before the next is read is what makes it available as a base.
            skin->AddStyle(std::move(s));
            return true;
        });
    };
    if (!read()) {
        *error = e.Text();
        return nullptr;
    }
    return skin;
}

namespace {

// The loader of "GuiSkin" assets.
const bool kSkinLoaderRegistered = [] {
    // Registration happens as a side effect of initialising this constant, so no explicit call is
    // needed.
    Assets::RegisterLoader(GuiSkin::kAssetType, [](const std::string& full, const std::string& shown) {
        AssetLoadResult r;
        std::string text;
        if (!data_file::ReadText(full, &text)) {
            r.error = shown + ": cannot read the skin file";
            return r;
        }
        // When parsing fails, the asset is null and Parse has filled in the error, matching the
        // unreadable-file case above.
        r.asset = GuiSkin::Parse(text, shown, &r.error);
        return r;
    });
    return true;
}();

}  // namespace

}  // namespace bh
