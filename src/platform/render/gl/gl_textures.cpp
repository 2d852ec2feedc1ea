/*
 * Uploads texture assets to GL and caches the results by asset address, with a weak pointer to
 * tell whether the asset still lives. For fills the cache while drawing and stamps each use with
 * the frame number; Purge and Release empty it.
 */
#include "platform/render/gl/gl_textures.h"

#include "platform/render/texture.h"

namespace bh::gl {

GLuint UploadTexture(const Api& api, const uint8_t* rgba, int w, int h) {
    GLuint id = 0;
    api.GenTextures(1, &id);
    api.BindTexture(GL_TEXTURE_2D, id);
    api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL's default minifying filter reads mipmaps, so without them the texture would be
    // incomplete.
    api.GenerateMipmap(GL_TEXTURE_2D);
    return id;
}

void TextureCache::Init(const Api& api) {
    api_ = &api;
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_ = UploadTexture(api, whitePixel, 1, 1);
}

void TextureCache::Release() {
    if (!api_) return;
    for (auto& [_, t] : textures_) api_->DeleteTextures(1, &t.id);
    textures_.clear();
    if (white_) api_->DeleteTextures(1, &white_);
    white_ = 0;
    api_ = nullptr;
}

// Binds a texture only when it uploads one, so the caller must bind the returned name itself.
GLuint TextureCache::For(const std::shared_ptr<const Texture>& texture, uint64_t frame) {
    const Texture* t = texture.get();
    if (!t || t->Width() <= 0 || t->Height() <= 0) return white_;
    auto it = textures_.find(t);
    if (it != textures_.end() && !it->second.owner.expired()) {
        it->second.lastUsed = frame;
        return it->second.id;
    }
    // The old asset died and a new one took its address, so the stale copy goes first.
    if (it != textures_.end()) {
        api_->DeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    Entry e;
    e.id = UploadTexture(*api_, t->Pixels().data(), t->Width(), t->Height());
    e.owner = texture;
    e.lastUsed = frame;
    textures_.emplace(t, e);
    return e.id;
}

void TextureCache::Purge(uint64_t frame) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // The subtraction is unsigned, so `frame` must not be behind lastUsed. A texture last used
        // at frame 100 goes at 701.
        if (it->second.owner.expired() || frame - it->second.lastUsed > 600) {
            api_->DeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bh::gl
