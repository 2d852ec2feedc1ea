/*
 * Loads materials from JSON and holds the values they are drawn with. A loader registered during
 * static initialisation reads the file and hands its text to FromJsonText, which returns a
 * material or an error. Later changes go through the setters, which raise version_. Turning
 * cut-out on, by file or by SetCutout, also ensures a "_Cutoff" float.
 */
#include "platform/render/material.h"

#include <filesystem>

#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"

namespace bh {

namespace {

// Initialising this constant runs the registration; its value is not used.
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

}  // namespace

std::shared_ptr<Material> Material::FromJsonText(const std::string& text, const std::string& file, std::string* error) {
    DataError e;
    DataReader reader(file, &e);
    // The file stem is the name until the file's own replaces it: materials/mud.json starts as
    // mud.
    auto m = std::make_shared<Material>(std::filesystem::path(file).stem().string());
    auto read = [&] {
        if (!reader.Parse(text)) return false;
        DataValue root = reader.Root();
        if (!root.ExpectObject({"name", "color", "mainTexture", "cutout", "floats"}, "a material")) return false;
        if (!root.Get("name", &m->name_) || !root.Get("color", &m->color_) || !root.Get("cutout", &m->cutout_))
            return false;
        if (root.Has("mainTexture")) {
            DataValue v = root["mainTexture"];
            if (v.IsNull()) {
                m->mainTexture_ = {};
            } else if (v.IsText()) {
                std::string why;
                AssetRef<Texture> t = Assets::Get<Texture>(v.Raw().get<std::string>(), &why);
                // A texture that cannot be loaded fails the whole material, and the reason is
                // passed on.
                if (!t) return v.Fail(why);
                m->mainTexture_ = t;
            } else {
                return v.Expected("null or the path of a Texture");
            }
        }
        if (root.Has("floats"))
            return root["floats"].EachMember([&](const std::string& name, const DataValue& v) {
                float f;
                if (!v.Read(&f)) return false;
                m->floats_.emplace_back(name, f);
                return true;
            });
        return true;
    };
    // The half-filled material is dropped on failure, so callers get a complete one or null.
    if (!read()) {
        if (error) *error = e.Text();
        return nullptr;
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
    // Counts as a change even when the same texture is set again; there is no comparison as in
    // SetColor.
    mainTexture_ = std::move(texture);
    ++version_;
}

void Material::SetLayers(std::vector<AssetRef<Texture>> layers) {
    if (layers.size() > 4) layers.resize(4);
    layers_ = std::move(layers);
    ++version_;
}

void Material::SetCutout(bool cutout) {
    if (cutout == cutout_) return;
    cutout_ = cutout;
    // Added only when missing, so a cutoff set earlier survives turning cut-out off and on.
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
    // Alpha 0.8 times a texel alpha of 0.5 gives 0.4, hidden at a cutoff of 0.5; without a texture
    // 0.8 alone is compared and passes.
    if (Texture* t = mainTexture_.Get()) alpha *= t->Sample(uv).a;
    return alpha >= GetFloat(kCutoff);
}

std::shared_ptr<Material> Material::Clone() const {
    // Copies the texture references along with colour and floats, then restarts the version count,
    // which belongs to the instance alone.
    auto m = std::make_shared<Material>(*this);
    m->instance_ = true;
    m->version_ = 0;
    return m;
}

}  // namespace bh
