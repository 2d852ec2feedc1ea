/*
 * Checks a picture's size against its pixel data and writes it out as an RGBA PNG, turning
 * failures into a message that starts with the path.
 */
#include "platform/render/gl/png_writer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstring>

namespace bh {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    // Widening before multiplying keeps large sizes from overflowing int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        *error = path + ": the picture's pixels do not match its size";
        return false;
    }
    // Cleared so that a failure does not report a stale error from earlier.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        *error = path + ": cannot write the picture" + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
        return false;
    }
    return true;
}

}  // namespace bh
