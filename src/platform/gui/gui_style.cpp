#include "platform/gui/gui_style.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"
#include "platform/gui/gui_text.h"

namespace bh {

using json = nlohmann::ordered_json;

const char* TextAnchorName(TextAnchor a) {
    static const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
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

float GuiStyle::CalcHeight(std::string_view text, float width) const {
    if (fixedHeight > 0) return fixedHeight;
    float size = static_cast<float>(EffectiveFontSize());
    int lines = 0;
    ForEachTextLine(text, size, wordWrap ? width - padding.left - padding.right : 0, [&](std::string_view, float) { ++lines; });
    return Font::LineHeight(size) * static_cast<float>(lines) + padding.top + padding.bottom;
}

GuiStyle* GuiSkin::FindStyle(std::string_view n) {
    auto it = styles_.find(n);
    if (it != styles_.end()) return &it->second;
    for (GuiStyle* s : {&box, &label, &button, &toggle, &horizontalSlider, &horizontalSliderThumb})
        if (s->name == n) return s;
    return nullptr;
}

const GuiStyle* GuiSkin::FindStyle(std::string_view n) const { return const_cast<GuiSkin*>(this)->FindStyle(n); }

GuiStyle& GuiSkin::AddStyle(GuiStyle style) {
    std::string key = style.name;
    return styles_.insert_or_assign(std::move(key), std::move(style)).first->second;
}

namespace {

void SetStates(GuiStyle& s, Color bg, Color text, Color hoverBg, Color activeBg) {
    s.normal = {bg, "", text};
    s.hover = {hoverBg, "", text};
    s.active = {activeBg, "", text};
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
    skin->toggle.onNormal.background = skin->toggle.onHover.background = skin->toggle.onActive.background = {0.25f, 0.5f, 0.8f, 0.5f};
    skin->toggle.padding = {15, 0, 3, 0};
    SetStates(skin->horizontalSlider, {0.15f, 0.15f, 0.15f, 0.8f}, white, {0.15f, 0.15f, 0.15f, 0.8f}, {0.15f, 0.15f, 0.15f, 0.8f});
    skin->horizontalSlider.fixedHeight = 12;
    SetStates(skin->horizontalSliderThumb, {0.7f, 0.7f, 0.7f, 1}, white, {0.8f, 0.8f, 0.8f, 1}, {0.9f, 0.9f, 0.9f, 1});
    skin->horizontalSliderThumb.fixedWidth = 12;
    skin->horizontalSliderThumb.fixedHeight = 12;
    return skin;
}

namespace {

struct SkinParser {
    std::string shown;
    std::string* error;

    bool Fail(const std::string& pointer, const std::string& problem) {
        *error = shown + ": " + pointer + ": " + problem;
        return false;
    }
    bool ReadColor(const json& v, const std::string& at, Color* out) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return Fail(at, "expected a colour [r, g, b] or [r, g, b, a]");
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return Fail(at + "/" + std::to_string(i), "expected a number");
            c[i] = v[i].get<float>();
        }
        *out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    bool ReadNumber(const json& v, const std::string& at, float* out) {
        if (!v.is_number()) return Fail(at, "expected a number");
        *out = v.get<float>();
        return true;
    }
    bool ReadState(const json& v, const std::string& at, GuiStyleState* s) {
        if (!v.is_object()) return Fail(at, "expected an object with \"background\", \"texture\", \"textColor\"");
        for (auto& [key, value] : v.items()) {
            std::string here = at + "/" + key;
            if (key == "background") {
                if (!ReadColor(value, here, &s->background)) return false;
            } else if (key == "textColor") {
                if (!ReadColor(value, here, &s->textColor)) return false;
            } else if (key == "texture") {
                if (value.is_null()) {
                    s->backgroundTexture.clear();
                    continue;
                }
                if (!value.is_string()) return Fail(here, "expected the content path of a texture");
                std::string full, e;
                if (!ResolveContentPath(value.get<std::string>(), &full, &e)) return Fail(here, e);
                if (!IsRegularFile(full)) return Fail(here, "no such texture " + value.get<std::string>());
                s->backgroundTexture = value.get<std::string>();
                // A texture shows as it is unless a colour tints it.
                if (!v.contains("background")) s->background = Color::White();
            } else {
                return Fail(here, "unknown key (expected \"background\", \"texture\" or \"textColor\")");
            }
        }
        return true;
    }
    bool ReadStyle(const json& v, const std::string& at, const GuiSkin& skin, GuiStyle* s) {
        if (!v.is_object()) return Fail(at, "expected a style object");
        if (v.contains("base")) {
            const json& b = v["base"];
            const GuiStyle* base = b.is_string() ? skin.FindStyle(b.get<std::string>()) : nullptr;
            if (!base) return Fail(at + "/base", "expected the name of a default style or of a style defined before this one");
            std::string keep = s->name;
            *s = *base;
            s->name = keep;
        }
        bool hasOn[3] = {false, false, false}, hasPlain[2] = {false, false};
        for (auto& [key, value] : v.items()) {
            std::string here = at + "/" + key;
            if (key == "base" || key == "comment") continue;
            if (key == "normal" || key == "hover" || key == "active" || key == "onNormal" || key == "onHover" || key == "onActive") {
                GuiStyleState* st = key == "normal" ? &s->normal : key == "hover" ? &s->hover : key == "active" ? &s->active
                                  : key == "onNormal" ? &s->onNormal : key == "onHover" ? &s->onHover : &s->onActive;
                // A state given in part starts from the normal look.
                if (key != "normal" && !v.contains("base")) *st = s->normal;
                if (!ReadState(value, here, st)) return false;
                if (key == "hover") hasPlain[0] = true;
                if (key == "active") hasPlain[1] = true;
                if (key == "onNormal") hasOn[0] = true;
                if (key == "onHover") hasOn[1] = true;
                if (key == "onActive") hasOn[2] = true;
            } else if (key == "fontSize") {
                if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 4096)
                    return Fail(here, "expected a whole number of pixels from 0 to 4096");
                s->fontSize = value.get<int>();
            } else if (key == "alignment") {
                bool found = false;
                for (int i = 0; i < 9 && value.is_string(); ++i)
                    if (value.get<std::string>() == TextAnchorName(static_cast<TextAnchor>(i))) {
                        s->alignment = static_cast<TextAnchor>(i);
                        found = true;
                    }
                if (!found) return Fail(here, "expected one of UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight");
            } else if (key == "contentOffset") {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
                    return Fail(here, "expected [x, y]");
                s->contentOffset = {value[0].get<float>(), value[1].get<float>()};
            } else if (key == "fixedWidth") {
                if (!ReadNumber(value, here, &s->fixedWidth)) return false;
            } else if (key == "fixedHeight") {
                if (!ReadNumber(value, here, &s->fixedHeight)) return false;
            } else if (key == "padding") {
                if (!value.is_array() || value.size() != 4) return Fail(here, "expected [left, right, top, bottom]");
                float p[4];
                for (size_t i = 0; i < 4; ++i)
                    if (!ReadNumber(value[i], here + "/" + std::to_string(i), &p[i])) return false;
                s->padding = {p[0], p[1], p[2], p[3]};
            } else if (key == "wordWrap") {
                if (!value.is_boolean()) return Fail(here, "expected true or false");
                s->wordWrap = value.get<bool>();
            } else {
                return Fail(here, "unknown style key");
            }
        }
        if (!v.contains("base")) {
            if (!hasPlain[0] && v.contains("normal")) s->hover = s->normal;
            if (!hasPlain[1] && v.contains("normal")) s->active = s->normal;
            if (!hasOn[0]) s->onNormal = s->normal;
            if (!hasOn[1]) s->onHover = s->hover;
            if (!hasOn[2]) s->onActive = s->active;
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<GuiSkin> GuiSkin::Parse(std::string_view text, const std::string& shownPath, std::string* error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        *error = shownPath + ": bad JSON";
        return nullptr;
    }
    SkinParser p{shownPath, error};
    if (!doc.is_object()) {
        p.Fail("", "expected an object of styles");
        return nullptr;
    }
    // Start from the built-in look so that a skin names only what it changes.
    auto skin = BuiltIn();
    const char* defaults[] = {"box", "label", "button", "toggle", "horizontalSlider", "horizontalSliderThumb"};
    for (auto& [key, value] : doc.items()) {
        if (key == "comment" || key == "styles") continue;
        bool known = false;
        for (const char* d : defaults) known = known || key == d;
        if (!known) {
            p.Fail("/" + key, "unknown key (expected \"styles\" or a default style name)");
            return nullptr;
        }
        GuiStyle* s = skin->FindStyle(key);
        GuiStyle fresh(key);
        if (!p.ReadStyle(value, "/" + key, *skin, &fresh)) return nullptr;
        *s = std::move(fresh);
    }
    if (doc.contains("styles")) {
        const json& styles = doc["styles"];
        if (!styles.is_object()) {
            p.Fail("/styles", "expected an object of named styles");
            return nullptr;
        }
        // In file order (the parser keeps it), so that "base" may name a style defined above.
        std::vector<std::string> order;
        for (auto& [key, value] : styles.items()) order.push_back(key);
        for (const std::string& key : order) {
            if (key.empty()) {
                p.Fail("/styles", "a style needs a name");
                return nullptr;
            }
            GuiStyle s(key);
            if (!p.ReadStyle(styles[key], "/styles/" + key, *skin, &s)) return nullptr;
            skin->AddStyle(std::move(s));
        }
    }
    return skin;
}

namespace {

// The loader of "GuiSkin" assets.
const bool kSkinLoaderRegistered = [] {
    Assets::RegisterLoader(GuiSkin::kAssetType, [](const std::string& full, const std::string& shown) {
        AssetLoadResult r;
        std::string text;
        if (!data_file::ReadText(full, &text)) {
            r.error = shown + ": cannot read the skin file";
            return r;
        }
        r.asset = GuiSkin::Parse(text, shown, &r.error);
        return r;
    });
    return true;
}();

}  // namespace

}  // namespace bh
