#pragma once
// Scenes by name: the registry that maps scene names to files (a name never becomes a path),
// loading at once or in the background with a held activation, and the active scene's name.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/engine.h"

namespace bh {

struct SceneDesc;

// The scene registry: content/scenes/registry.json, {"first": NAME, "scenes": {NAME: PATH}}.
class SceneRegistry {
public:
    // Reads the registry file of the content folder; errors are logged. Safe to call again.
    static void Load();
    // Content-relative file of a registered scene, or "" for an unknown name.
    static std::string FileOf(std::string_view name);
    // The registered name of a content-relative file, or "".
    static std::string NameOf(std::string_view file);
    static std::string FirstScene();
    static std::vector<std::string> Names();
};

// A background load. Progress runs from 0 to 1 and stops at exactly 0.9 while the scene is
// loaded but held; releasing the hold lets it replace the old scene at the end of a frame,
// after which Done() is true.
class SceneLoad {
public:
    ~SceneLoad();
    float Progress() const { return progress_.load(); }
    bool Done() const { return done_.load(); }
    bool Failed() const { return failed_.load(); }
    const std::string& Error() const { return error_; }  // once Failed()
    const std::string& SceneName() const { return name_; }
    // While false, a loaded scene waits at progress 0.9.
    bool AllowActivation() const { return allow_.load(); }
    void SetAllowActivation(bool allow) { allow_.store(allow); }

private:
    friend class SceneManager;
    std::string name_, file_;
    std::atomic<float> progress_{0};
    std::atomic<bool> allow_{true};
    std::atomic<bool> parsed_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> done_{false};
    std::string error_;
    std::unique_ptr<SceneDesc> desc_;
    std::thread worker_;
};

class SceneManager final : public Service {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;

    // The name of the active scene ("" before the first load).
    const std::string& ActiveSceneName() const { return activeName_; }

    // Loads a registered scene; it replaces the old one at the end of this frame (the current
    // call and frame finish first). False, with an error line, for an unknown name or a broken file.
    bool LoadScene(std::string_view name);
    // Starts a background load of a registered scene: parsing and checking run off the game
    // thread, the objects are made on the game thread. Null, with an error line, for an unknown name.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
    // Replaces the scene now, from a file given by full path (tools, tests, the runner).
    // `name` becomes the active scene's name. False, with an error line, for a broken file.
    bool LoadFileNow(const std::string& fullPath, const std::string& displayName, const std::string& name);
    // Replaces the scene now with a registered one.
    bool LoadSceneNow(std::string_view name);

    // Called after each scene switch (navigation bakes its mesh, ...).
    void AddLoadedHandler(std::function<void(const std::string& name)> handler);

    // Runs the reading step of a background load somewhere off the game thread. By default each
    // load reads on a thread of its own; a test hands in an executor that runs the step when it
    // chooses, so it can watch every stage of a load without waiting on a clock. Null: the default.
    using LoadExecutor = std::function<void(std::function<void()> read)>;
    void SetLoadExecutor(LoadExecutor executor) { executor_ = std::move(executor); }

private:
    void EndOfFrame();
    void Activate(SceneDesc& desc, const std::string& name);

    Engine& engine_;
    std::string activeName_;
    std::unique_ptr<SceneDesc> pending_;  // a synchronous load due at the end of the frame
    std::string pendingName_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;
    std::vector<std::function<void(const std::string&)>> loaded_;
    LoadExecutor executor_;
};

// The name of the engine's active scene: "" for an engine without scenes or before the first load.
const std::string& ActiveSceneName(const Engine& engine);

}  // namespace bh
