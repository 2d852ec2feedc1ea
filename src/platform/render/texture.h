#pragma once
// Textures: pictures loaded from content/ (PNG or JPEG, asset type "Texture"), kept as RGBA8
// pixels for the drawing backend and for the cut-out logic, which reads opacities on the CPU.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/math.h"

namespace bh {

class Texture final : public Asset {
public:
    static constexpr const char* kAssetType = "Texture";

    // A texture made in code from `width` x `height` RGBA8 pixels, top row first. A pixel
    // buffer of the wrong size is padded with transparent black (and an error line).
    static std::shared_ptr<Texture> Create(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // A loaded texture from picture file bytes; null and an error naming `file` on failure.
    static std::shared_ptr<Texture> FromFileBytes(const std::string& file, const std::vector<uint8_t>& bytes,
                                                  std::string* error);

    // The file stem for loaded textures ("health_ramp" for textures/health_ramp.png).
    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // width * height * 4 bytes, rows from the top of the picture down.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // The texel at column x, row y counted from the top; coordinates are clamped to the picture.
    Color Texel(int x, int y) const;
    // Nearest texel at texture coordinates (u, v), (0, 0) the picture's bottom-left corner and
    // (1, 1) its top-right; coordinates outside 0..1 repeat.
    Color Sample(Vector2 uv) const;

private:
    std::string name_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace bh
