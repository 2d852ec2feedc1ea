/*
 * Turns picture files or pixels made in code into textures and reads single texels back on the
 * CPU. The asset loader reads the bytes and hands them to FromFileBytes, which decodes them.
 * Sample converts coordinates to a column and row and leaves the reading to Texel.
 */
#include "platform/render/texture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "platform/render/image_decoder.h"

namespace bh {

namespace {

// Its initialiser registers the loader during static initialisation, so no set-up call is needed;
// the value itself is not read.
[[maybe_unused]] const bool kLoaderRegistered = [] {
    Assets::RegisterLoader(Texture::kAssetType, [](const std::string& full, const std::string& file) {
        AssetLoadResult r;
        std::vector<uint8_t> bytes;
        if (!data_file::ReadBytes(full, &bytes)) {
            r.error = file + ": cannot open file";
            return r;
        }
        r.asset = Texture::FromFileBytes(file, bytes, &r.error);
        return r;
    });
    return true;
}();

}  // namespace

std::shared_ptr<Texture> Texture::Create(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    // A negative side becomes 0, so the byte count below cannot wrap to a huge size.
    t->width_ = width > 0 ? width : 0;
    t->height_ = height > 0 ? height : 0;
    size_t want = static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_) * 4;
    if (rgba.size() != want) {
        Log::Error("texture " + t->name_ + ": " + std::to_string(rgba.size()) + " bytes of pixels for " +
                   std::to_string(t->width_) + "x" + std::to_string(t->height_));
        // Cuts a buffer that is too long as well as padding a short one, so Texel can index by
        // width and height alone.
        rgba.resize(want, 0);
    }
    t->pixels_ = std::move(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::FromFileBytes(const std::string& file, const std::vector<uint8_t>& bytes,
                                                std::string* error) {
    DecodedImage image;
    std::string why;
    if (!DecodeImage(bytes.data(), bytes.size(), &image, &why)) {
        if (error) *error = file + ": " + why;
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name_ = std::filesystem::path(file).stem().string();
    t->width_ = image.width;
    t->height_ = image.height;
    t->pixels_ = std::move(image.rgba);
    return t;
}

Color Texture::Texel(int x, int y) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    x = Clamp(x, 0, width_ - 1);
    y = Clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Color Texture::Sample(Vector2 uv) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    // Keeps the fraction, so -0.25 becomes 0.75 and, in a picture 4 wide, column 3. Exactly 1
    // wraps to 0.
    float u = uv.x - std::floor(uv.x);
    float v = uv.y - std::floor(uv.y);
    int x = static_cast<int>(u * static_cast<float>(width_));
    int fromBottom = static_cast<int>(v * static_cast<float>(height_));
    // Rows are stored from the top but v counts from the bottom: in a picture 4 high, v = 0.1
    // gives row 0 from the bottom, stored row 3.
    return Texel(x, height_ - 1 - Clamp(fromBottom, 0, height_ - 1));
}

}  // namespace bh
