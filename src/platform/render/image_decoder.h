#pragma once
// Decoding of picture files (PNG, JPEG) into RGBA8 pixels. Implemented by the image backend
// (render/stb/texture_stb.cpp), the only file that knows the decoding library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bh {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Decodes a whole file held in memory. False with a reason in `error` for data that is not a
// picture the backend reads. Safe off the game thread.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out, std::string* error);

}  // namespace bh
