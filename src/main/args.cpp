/*
 * Checks and resolves what the command line names before a session starts. ResolveScene tries the
 * scene registry first, then a path, then a plain stem under the content folder, and fills its
 * outputs on success or the error text on failure.
 */
#include "main/args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/asset.h"
#include "platform/scene/scene_manager.h"

namespace bh::args {
namespace fs = std::filesystem;

std::string FormatSeconds(double seconds) {
    std::ostringstream s;
    // Fifteen digits print 0.1 as 0.1, where seventeen would show its binary rounding.
    s.precision(15);
    s << seconds;
    return s.str();
}

bool PrefsFolderExists(const std::string& file, std::string* error) {
    // A bare file name such as "prefs.db" has no parent and means the current folder.
    const fs::path folder = fs::path(file).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    *error = "--prefs " + file + ": no folder " + folder.string();
    return false;
}

namespace {
bool PlainName(const std::string& s) {
    if (s.empty()) return false;
    // isalnum is undefined for negative values, hence the cast.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

bool ResolveScene(const std::string& arg, std::string* full, std::string* shown, std::string* name,
                  std::string* error) {
    std::string file = SceneRegistry::FileOf(arg);
    if (!file.empty()) {
        std::string e;
        if (!ResolveContentPath(file, full, &e)) return *error = e, false;
        *shown = file;
        *name = arg;
        return true;
    }
    fs::path p;
    std::error_code ec;
    if (arg.find('/') != std::string::npos || arg.ends_with(".json")) {
        p = arg;
        std::string inContent, ignored;
        if (!fs::is_regular_file(p, ec) && p.is_relative() && ResolveContentPath(arg, &inContent, &ignored))
            p = inContent;
    } else if (PlainName(arg)) {
        p = fs::path(ContentDir()) / "scenes" / (arg + ".json");
    }
    // p is still empty when the argument is neither path-like nor a plain name.
    if (p.empty() || !fs::is_regular_file(p, ec)) {
        *error = "unknown scene \"" + arg + "\"";
        return false;
    }
    *full = p.string();
    // For a file inside the content folder this gives a form like scenes/range.json, which is also
    // what the registry lookup below is asked for.
    fs::path rel = fs::relative(fs::weakly_canonical(p, ec), fs::weakly_canonical(ContentDir(), ec), ec);
    std::string relText = rel.generic_string();
    *shown = !ec && !relText.starts_with("..") ? relText : p.string();
    std::string registered = SceneRegistry::NameOf(*shown);
    *name = registered.empty() ? p.stem().string() : registered;
    return true;
}

}  // namespace bh::args
