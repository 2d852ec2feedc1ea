#pragma once
// Command-line helpers shared by `bridgehead run` and `bridgehead play`.
#include <string>

namespace bh::args {

// A number as messages show it (no trailing zeros).
std::string FormatSeconds(double seconds);
// A preferences file named on the command line must be in a folder that exists: the game
// creates the folder tree of its own default store only. False with the reason otherwise.
bool PrefsFolderExists(const std::string& file, std::string* error);
// A scene argument: a registered scene name, a path to a scene file, or the stem of a file in
// content/scenes/. A relative path that names no file where the user stands is looked up in the
// content folder too (`scenes/range.json`), never outside it. Fills the full path, the name
// errors show (content-relative where it can) and the scene's name (the registered name of its
// file, else the file's stem).
bool ResolveScene(const std::string& arg, std::string* full, std::string* shown, std::string* name, std::string* error);

}  // namespace bh::args
