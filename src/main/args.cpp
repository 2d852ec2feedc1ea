#include "main/args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/asset.h"
#include "platform/scene/scene_manager.h"

namespace bh::args {
namespace fs = std::filesystem;

bool ParseNumber(const std::string& text, double* out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

namespace {
bool PlainName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

bool ResolveScene(const std::string& arg, std::string* full, std::string* shown, std::string* name, std::string* error) {
    std::string file = SceneRegistry::FileOf(arg);
    if (!file.empty()) {
        std::string e;
        if (!ResolveContentPath(file, full, &e)) return *error = e, false;
        *shown = file;
        *name = arg;
        return true;
    }
    fs::path p;
    if (arg.find('/') != std::string::npos || arg.ends_with(".json")) p = arg;
    else if (PlainName(arg)) p = fs::path(ContentDir()) / "scenes" / (arg + ".json");
    if (p.empty() || !IsRegularFile(p.string())) {
        *error = "unknown scene \"" + arg + "\"";
        return false;
    }
    *full = p.string();
    std::error_code ec;
    fs::path rel = fs::relative(fs::weakly_canonical(p, ec), fs::weakly_canonical(ContentDir(), ec), ec);
    std::string relText = rel.generic_string();
    *shown = !ec && !relText.starts_with("..") ? relText : p.string();
    std::string registered = SceneRegistry::NameOf(*shown);
    *name = registered.empty() ? p.stem().string() : registered;
    return true;
}

}  // namespace bh::args
