// The image backend: PNG and JPEG decoding through stb_image. The only file that includes it.
#include <climits>

#include "platform/render/image_decoder.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wduplicated-branches"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace bh {

namespace {
// Pictures larger than this on a side are refused: a damaged header must not make us
// allocate gigabytes.
constexpr int kMaxSide = 16384;
}  // namespace

// Checks the size and the header before decoding, so a refused picture costs no pixel memory.
// `out` is written only on success; `error` is written on every failure and must not be null.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out, std::string* error) {
    if (size == 0) {
        *error = "empty file";
        return false;
    }
    // stb_image takes the length as an int, so a longer file could not be passed on whole.
    if (size > static_cast<size_t>(INT_MAX)) {
        *error = "file too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the header, which gives the sides to test against kMaxSide before pixels are
    // allocated.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        *error = std::string("not a PNG or JPEG picture") + (why ? std::string(" (") + why + ")" : "");
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        *error = "picture size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
        return false;
    }
    // The last argument asks for 4 channels whatever the file has, so the copy below can count on
    // 4 bytes per pixel. At the limit that is 16384 x 16384 x 4 bytes, 1 GiB.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        *error = std::string("cannot decode picture") + (why ? std::string(" (") + why + ")" : "");
        return false;
    }
    out->width = w;
    out->height = h;
    out->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace bh
