#pragma once
// Small helpers shared by the loaders of data files (scenes, templates, controllers, materials,
// the quality table): reading, JSON syntax errors with their line and column, JSON pointers.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bh::data_file {

// The content-relative form of a full path under the content folder (the path itself otherwise).
std::string ContentRelative(const std::string& fullPath);
// Reads a whole file. False when it cannot be opened.
bool ReadText(const std::string& fullPath, std::string* text);
bool ReadBytes(const std::string& fullPath, std::vector<uint8_t>* bytes);
// Parses JSON text. False with "bad JSON at line L, column C" in `error` on a syntax error.
bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error);
// "file: /pointer: message", or "file: message" for an empty pointer.
std::string Where(const std::string& file, const std::string& pointer, const std::string& message);
// A JSON pointer token for a key ("~" and "/" escaped).
std::string PointerToken(const std::string& key);

}  // namespace bh::data_file
