#pragma once
// The GL copies of texture assets: uploaded (with mipmaps) the first time a frame draws them,
// freed when their asset is gone or nothing has drawn them for 600 frames.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/gl/gl_api.h"

namespace bh {
class Texture;
}

namespace bh::gl {

// Uploads RGBA8 pixels (top row first) as a new mipmapped texture.
GLuint UploadTexture(const Api& api, const uint8_t* rgba, int width, int height);

class TextureCache {
public:
    // Makes the plain white texture; called once the API is loaded.
    void Init(const Api& api);
    // Frees every texture; later calls do nothing.
    void Release();

    // The texture that draws plain colour (what a null or empty texture draws).
    GLuint White() const { return white_; }
    // The GL texture of a texture asset at `frame`, uploaded on first use. An asset freed and
    // another made at the same address is not mistaken for the old one.
    GLuint For(const std::shared_ptr<const Texture>& texture, uint64_t frame);
    // Frees textures whose asset is gone or that were last drawn more than 600 frames ago.
    void Purge(uint64_t frame);

private:
    struct Entry {
        GLuint id = 0;
        std::weak_ptr<const Texture> owner;
        uint64_t lastUsed = 0;
    };
    const Api* api_ = nullptr;
    GLuint white_ = 0;
    std::unordered_map<const Texture*, Entry> textures_;
};

}  // namespace bh::gl
