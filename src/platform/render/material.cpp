#include "platform/render/material.h"

#include <filesystem>

#include "platform/data/data_file.h"

namespace bh {

using nlohmann::json;
using data_file::PointerToken;
using data_file::Where;

namespace {

[[maybe_unused]] const bool kLoaderRegistered = [] {
    Assets::RegisterLoader(Material::kAssetType, [](const std::string& full, const std::string& file) {
        AssetLoadResult r;
        std::string text;
        if (!data_file::ReadText(full, &text)) {
            r.error = file + ": cannot open file";
            return r;
        }
        r.asset = Material::FromJsonText(text, file, &r.error);
        return r;
    });
    return true;
}();

std::string TypeName(const json& v) { return v.type_name(); }

}  // namespace

std::shared_ptr<Material> Material::FromJsonText(const std::string& text, const std::string& file,
                                                 std::string* error) {
    auto fail = [&](const std::string& pointer, const std::string& message) -> std::shared_ptr<Material> {
        if (error) *error = Where(file, pointer, message);
        return nullptr;
    };
    json doc;
    std::string why;
    if (!data_file::ParseJson(text, &doc, &why)) return fail("", why);
    if (!doc.is_object()) return fail("", "expected a JSON object at the top");

    auto m = std::make_shared<Material>(std::filesystem::path(file).stem().string());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        std::string at = "/" + PointerToken(key);
        if (key == "comment") continue;
        if (key == "name") {
            if (!v.is_string()) return fail(at, "expected a text, found " + TypeName(v));
            m->name_ = v.get<std::string>();
        } else if (key == "color") {
            if (!v.is_array() || (v.size() != 3 && v.size() != 4))
                return fail(at, "expected [r, g, b] or [r, g, b, a], found " + TypeName(v) +
                                    (v.is_array() ? " of " + std::to_string(v.size()) + " values" : ""));
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number())
                    return fail(at + "/" + std::to_string(i), "expected a number, found " + TypeName(v[i]));
                c[i] = v[i].get<float>();
            }
            m->color_ = {c[0], c[1], c[2], c[3]};
        } else if (key == "mainTexture") {
            if (v.is_null()) {
                m->mainTexture_ = {};
            } else if (v.is_string()) {
                std::string e;
                AssetRef<Texture> t = Assets::Get<Texture>(v.get<std::string>(), &e);
                if (!t) return fail(at, e);
                m->mainTexture_ = t;
            } else {
                return fail(at, "expected null or the path of a Texture, found " + TypeName(v));
            }
        } else if (key == "cutout") {
            if (!v.is_boolean()) return fail(at, "expected a boolean, found " + TypeName(v));
            m->cutout_ = v.get<bool>();
        } else if (key == "floats") {
            if (!v.is_object()) return fail(at, "expected an object of named numbers, found " + TypeName(v));
            for (auto f = v.begin(); f != v.end(); ++f) {
                if (!f.value().is_number())
                    return fail(at + "/" + PointerToken(f.key()), "expected a number, found " + TypeName(f.value()));
                m->floats_.emplace_back(f.key(), f.value().get<float>());
            }
        } else {
            return fail(at, "unknown field \"" + key + "\" of a material");
        }
    }
    // A cut-out material always has the value it compares with.
    if (m->cutout_ && !m->HasFloat(kCutoff)) m->floats_.emplace_back(kCutoff, 0.5f);
    return m;
}

void Material::SetName(std::string name) {
    name_ = std::move(name);
    ++version_;
}

void Material::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    ++version_;
}

void Material::SetMainTexture(AssetRef<Texture> texture) {
    mainTexture_ = std::move(texture);
    ++version_;
}

void Material::SetCutout(bool cutout) {
    if (cutout == cutout_) return;
    cutout_ = cutout;
    if (cutout_ && !HasFloat(kCutoff)) floats_.emplace_back(kCutoff, 0.5f);
    ++version_;
}

float Material::GetFloat(std::string_view name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return v;
    return 0;
}

void Material::SetFloat(std::string_view name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            if (v == value) return;
            v = value;
            ++version_;
            return;
        }
    floats_.emplace_back(std::string(name), value);
    ++version_;
}

bool Material::HasFloat(std::string_view name) const {
    for (const auto& entry : floats_)
        if (entry.first == name) return true;
    return false;
}

bool Material::ShowsTexel(Vector2 uv) const {
    if (!cutout_) return true;
    float alpha = color_.a;
    if (Texture* t = mainTexture_.Get()) alpha *= t->Sample(uv).a;
    return alpha >= GetFloat(kCutoff);
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->instance_ = true;
    m->version_ = 0;
    return m;
}

}  // namespace bh
