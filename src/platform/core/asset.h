#pragma once
// Assets: read-only data loaded from files under content/ (skins, materials, clips, controllers,
// textures), shared by everything that names the same path. Loaders register per asset type.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bh {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& Path() const { return path_; }

private:
    friend class Assets;
    std::string path_;
};

// A shared reference to an asset of type T (T derives from Asset and names kAssetType).
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::shared_ptr<T> p) : ptr_(std::move(p)) {}
    T* Get() const { return static_cast<T*>(ptr_.get()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return ptr_ != nullptr; }
    const std::shared_ptr<Asset>& Shared() const { return ptr_; }
    // Used by the scene loader, which has checked the asset's type.
    void SetShared(std::shared_ptr<Asset> p) { ptr_ = std::move(p); }

private:
    // Held as the base for every T, so that type-erased code can copy any AssetRef.
    std::shared_ptr<Asset> ptr_;
};

struct AssetLoadResult {
    std::shared_ptr<Asset> asset;
    std::string error;  // empty on success
};

// The asset cache. Thread-safe: background scene loads read assets off the game thread.
class Assets {
public:
    // Called with the file's full path and its content-relative path (the one errors name).
    using Loader = std::function<AssetLoadResult(const std::string& fullPath, const std::string& path)>;
    static void RegisterLoader(std::string_view assetType, Loader loader);
    // Loads (or returns the cached) asset at a path relative to the content folder. On failure
    // returns null and fills `error`. A path that leaves the content folder is refused.
    static std::shared_ptr<Asset> Load(std::string_view assetType, std::string_view path, std::string* error);
    template <class T>
    static AssetRef<T> Get(std::string_view path, std::string* error = nullptr) {
        std::string e;
        auto a = Load(T::kAssetType, path, &e);
        if (error) *error = e;
        return AssetRef<T>(std::dynamic_pointer_cast<T>(a));
    }
    // Drops every cached asset (tests; a content reload).
    static void Clear();
};

// The content folder: $BRIDGEHEAD_CONTENT, else the one found beside the running executable
// (FindContentDir), so that a build tree and an installed game both find their own.
const std::string& ContentDir();
// The content folder found relative to the executable in `exeDir`: `exeDir`/content (a build
// tree, where the build links it in) or `exeDir`/../share/bridgehead/content (an installed game).
// "content" (relative to the working folder) when neither is a folder.
std::string FindContentDir(const std::string& exeDir);
// The folder of the running executable ("" when the system cannot tell).
std::string ExecutableDir();
void SetContentDir(std::string dir);
// Turns a content-relative path into a full path. False (and an error) for absolute paths,
// paths with "..", or empty paths: a name from data never escapes the content folder.
bool ResolveContentPath(std::string_view relative, std::string* full, std::string* error);
// Whether a regular file is at `path`. Any failure of the query (a name longer than the file
// system allows, a folder that cannot be searched) counts as no file, never an exception.
bool IsRegularFile(const std::string& path);

}  // namespace bh
