#pragma once
// Writing pictures as PNG files (stb_image_write, in png_writer.cpp only).
#include <cstdint>
#include <string>
#include <vector>

namespace bh {

// Writes width x height RGBA8 pixels (top row first) to `path`. False with the reason in `error`
// when the pixels do not match the size or the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error);

}  // namespace bh
