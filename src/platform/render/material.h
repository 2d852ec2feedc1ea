#pragma once
// Materials (asset type "Material", JSON files under content/materials/): a colour, a main
// texture, cut-out shading and named float properties such as "_Cutoff".
//
//   { "name": "HealthBar", "color": [1, 1, 1, 1], "mainTexture": "textures/health_ramp.png",
//     "cutout": true, "floats": { "_Cutoff": 0.5 } }
//
// A material loaded from a file is shared by every renderer that names it: a write to it (the
// health bar's "_Cutoff") is seen by all of them. A renderer's own instance (Renderer::
// GetMaterial) is a Clone, and writes to it are seen by that renderer only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bh {

class Material final : public Asset {
public:
    static constexpr const char* kAssetType = "Material";
    // The float that cut-out shading compares opacities with.
    static constexpr const char* kCutoff = "_Cutoff";

    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}

    // Reads a material file's JSON text; `file` is its content-relative path, used in errors
    // ("materials/x.json: /color/3: expected a number, found text") and as the default name.
    static std::shared_ptr<Material> FromJsonText(const std::string& text, const std::string& file, std::string* error);

    // The "name" of the file, or its stem when it gives none. Instances keep the name.
    const std::string& Name() const { return name_; }
    void SetName(std::string name);

    Color GetColor() const { return color_; }
    void SetColor(Color c);
    // Null when the material has no texture.
    const AssetRef<Texture>& MainTexture() const { return mainTexture_; }
    void SetMainTexture(AssetRef<Texture> texture);
    // Cut-out shading: texels whose opacity is below "_Cutoff" are not drawn.
    bool Cutout() const { return cutout_; }
    void SetCutout(bool cutout);

    // Texture layers blended by a mesh's vertex colours (r, g, b, a: layers 0..3), repeating
    // over the surface: terrain's grass, sand, mud and stone. Empty for an ordinary material;
    // more than four are cut to four.
    const std::vector<AssetRef<Texture>>& Layers() const { return layers_; }
    void SetLayers(std::vector<AssetRef<Texture>> layers);

    // A named float; 0 when the material has none.
    float GetFloat(std::string_view name) const;
    // Sets a named float, adding it when the material has none of that name. Writing the value
    // it already has changes nothing (no version bump).
    void SetFloat(std::string_view name, float value);
    bool HasFloat(std::string_view name) const;
    // Every named float, in file order, then in order of adding.
    const std::vector<std::pair<std::string, float>>& Floats() const { return floats_; }

    // Whether cut-out shading draws the texel at texture coordinates `uv` (see Texture::Sample):
    // its opacity (material alpha x texture alpha) is at least "_Cutoff". Always true for a
    // material without cut-out.
    bool ShowsTexel(Vector2 uv) const;

    // An instance: the same values in storage of its own, marked IsInstance.
    std::shared_ptr<Material> Clone() const;
    bool IsInstance() const { return instance_; }
    // Goes up on every change, so the drawing backend re-reads a material only when it changed.
    uint64_t Version() const { return version_; }

private:
    std::string name_;
    Color color_ = Color::White();
    AssetRef<Texture> mainTexture_;
    bool cutout_ = false;
    std::vector<AssetRef<Texture>> layers_;
    std::vector<std::pair<std::string, float>> floats_;
    bool instance_ = false;
    uint64_t version_ = 0;
};

}  // namespace bh
