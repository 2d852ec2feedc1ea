#pragma once
// What every fuzz target shares: the content folder the inputs' paths resolve in, a quiet log,
// and a scratch file for readers that take a path.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bh::fuzz {

// Once per process: content folder, log echo off.
void Init();
// The input as text.
std::string Text(const uint8_t* data, size_t size);
// Writes the bytes to this process's scratch file and returns its path.
const std::string& ScratchFile(const uint8_t* data, size_t size, const char* extension);

}  // namespace bh::fuzz
