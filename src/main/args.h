#pragma once
// Command-line helpers shared by `bridgehead run` and `bridgehead play`.
#include <string>

namespace bh::args {

// A finite number, the whole text. False for anything else.
bool ParseNumber(const std::string& text, double* out);
// A whole number from lo to hi, the whole text. False for anything else.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out);
// A scene argument: a registered scene name, a path to a scene file, or the stem of a file in
// content/scenes/. Fills the full path, the name errors show (content-relative where it can)
// and the scene's name (the registered name of its file, else the file's stem).
bool ResolveScene(const std::string& arg, std::string* full, std::string* shown, std::string* name, std::string* error);

}  // namespace bh::args
