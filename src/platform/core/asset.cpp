/*
 * Finds the content folder and loads files from it, sharing each result. A Load turns the relative
 * path into a full one, looks in the cache, and on a miss runs the loader registered for the type
 * and stores what it returns, so a type's loader must be registered before its first Load.
 * Loaders, cache and folder sit in one static state behind one mutex. That mutex is not recursive,
 * so functions that lock it may not call each other while holding it.
 */
#include "platform/core/asset.h"

#include <cstdlib>
#include <filesystem>

namespace bh {
namespace {
struct AssetState {
    std::mutex mutex;
    std::unordered_map<std::string, Assets::Loader> loaders;
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;  // key: type + '\n' + path
    std::string contentDir;
};
AssetState& State() {
    static AssetState s;
    return s;
}
}  // namespace

const std::string& ContentDir() {
    AssetState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.contentDir.empty()) {
        // A variable that is set but empty counts as unset. The answer is kept until
        // SetContentDir, and setting an empty folder there makes this search run again.
        const char* env = std::getenv("BRIDGEHEAD_CONTENT");
        s.contentDir = env && *env ? std::string(env) : FindContentDir(ExecutableDir());
    }
    return s.contentDir;
}

std::string ExecutableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string FindContentDir(const std::string& exeDir) {
    if (!exeDir.empty()) {
        const std::filesystem::path dir(exeDir);
        for (const std::filesystem::path& candidate :
             {dir / "content", dir / ".." / "share" / "bridgehead" / "content"}) {
            std::error_code ec;
            if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal().string();
        }
    }
    return "content";
}

void SetContentDir(std::string dir) {
    AssetState& s = State();
    std::lock_guard lock(s.mutex);
    s.contentDir = std::move(dir);
    // Keys hold relative paths, which may now mean other files; assets still referenced elsewhere
    // live on.
    s.cache.clear();
}

bool ResolveContentPath(std::string_view relative, std::string* full, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = std::string(why) + ": \"" + std::string(relative) + "\"";
        return false;
    };
    if (relative.empty()) return fail("empty asset path");
    if (relative.front() == '/' || relative.front() == '\\') return fail("absolute paths are not allowed");
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        // Compares whole parts, so "a/../b" is refused while "a..b" is allowed.
        if (part == "..") return fail("paths may not leave the content folder");
        if (part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos)
            return fail("bad character in path");
        start = end + 1;
    }
    *full = ContentDir() + "/" + std::string(relative);
    return true;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void Assets::RegisterLoader(std::string_view assetType, Loader loader) {
    AssetState& s = State();
    std::lock_guard lock(s.mutex);
    // A later loader for the same type replaces the earlier one.
    s.loaders[std::string(assetType)] = std::move(loader);
}

std::shared_ptr<Asset> Assets::Load(std::string_view assetType, std::string_view path, std::string* error) {
    std::string full;
    // Done before the lock below, since it calls ContentDir, which takes the same mutex.
    if (!ResolveContentPath(path, &full, error)) return nullptr;
    AssetState& s = State();
    std::string key = std::string(assetType) + '\n' + std::string(path);
    Loader loader;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.cache.find(key);
        if (it != s.cache.end()) return it->second;
        auto l = s.loaders.find(std::string(assetType));
        if (l == s.loaders.end()) {
            if (error) *error = "no loader for asset type " + std::string(assetType);
            return nullptr;
        }
        // Copied so that it runs without the lock: other threads go on meanwhile, and a loader may
        // itself call Load for assets it needs.
        loader = l->second;
    }
    AssetLoadResult r = loader(full, std::string(path));
    // A failure is not cached, so the next Load tries again.
    if (!r.asset) {
        if (error) *error = r.error.empty() ? "cannot load " + std::string(path) : r.error;
        return nullptr;
    }
    r.asset->path_ = std::string(path);
    std::lock_guard lock(s.mutex);
    auto [it, inserted] = s.cache.emplace(key, r.asset);
    return it->second;  // another thread may have loaded it first: keep one copy
}

void Assets::Clear() {
    AssetState& s = State();
    std::lock_guard lock(s.mutex);
    s.cache.clear();
}

}  // namespace bh
