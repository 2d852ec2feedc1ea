/*
 * Keeps the table of registered scene names and carries out the switch from one scene to the next.
 * A name is looked up in the registry, its file is parsed into a description, and Activate turns
 * that description into live objects. Immediate loads call Activate directly, while deferred and
 * background loads leave their description for EndOfFrame. Parsing comes before the old objects
 * are destroyed, so a file that fails to parse leaves the current scene in place. Background steps
 * hand their results over through the atomics of SceneLoad.
 */
#include "platform/scene/scene_manager.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"
#include "platform/scene/scene_file.h"

namespace bh {

// ---------------------------------------------------------------- registry

namespace {
struct RegistryState {
    std::mutex mutex;
    bool loaded = false;
    std::string first;
    // The transparent comparator lets FileOf search with a string_view without building a string.
    std::map<std::string, std::string, std::less<>> files;
};
RegistryState& Registry() {
    static RegistryState r;
    return r;
}
}  // namespace

void SceneRegistry::Load() {
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    // Set before reading, so a missing or broken registry is not read again on each lookup. The
    // table then stays empty until Load is called explicitly.
    r.loaded = true;
    r.files.clear();
    r.first.clear();
    const std::string file = "scenes/registry.json";
    std::string text;
    if (!data_file::ReadText(ContentDir() + "/" + file, &text)) {
        Log::Error(file + ": cannot read the scene registry");
        return;
    }
    // A broken entry is reported and skipped; the others still load.
    DataError e;
    DataReader reader(file, &e);
    DataValue root = reader.Root();
    if (!reader.Parse(text) || !root.ExpectObject({"first", "scenes"}, "the scene registry") ||
        !root.Require("scenes", "the scene registry") || !root["scenes"].ExpectObject()) {
        Log::Error(e.Text());
        return;
    }
    if (!root.Get("first", &r.first)) Log::Error(e.Text());
    root["scenes"].EachMember([&](const std::string& name, const DataValue& v) {
        std::string full, error;
        if (!v.IsText() || !ResolveContentPath(v.Raw().get<std::string>(), &full, &error)) {
            Log::Error(data_file::Where(file, v.Pointer(), "expected a content-relative path"));
            return true;
        }
        // Stores the path as written in the file, not the resolved one; loading resolves it again
        // against the content folder.
        r.files[name] = v.Raw().get<std::string>();
        return true;
    });
}

std::string SceneRegistry::FileOf(std::string_view name) {
    RegistryState& r = Registry();
    // Load locks the same non-recursive mutex, so it has to be called before the lock below is
    // taken.
    if (!r.loaded) Load();
    std::lock_guard lock(r.mutex);
    auto it = r.files.find(name);
    return it == r.files.end() ? std::string() : it->second;
}

std::string SceneRegistry::NameOf(std::string_view file) {
    RegistryState& r = Registry();
    if (!r.loaded) Load();
    std::lock_guard lock(r.mutex);
    // Compares the exact text of the path. The map is sorted by name, so if "a" and "b" share a
    // file, the answer is "a".
    for (auto& [n, f] : r.files)
        if (f == file) return n;
    return {};
}

std::string SceneRegistry::FirstScene() {
    RegistryState& r = Registry();
    if (!r.loaded) Load();
    std::lock_guard lock(r.mutex);
    return r.first;
}

std::vector<std::string> SceneRegistry::Names() {
    RegistryState& r = Registry();
    if (!r.loaded) Load();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (auto& [n, f] : r.files) names.push_back(n);
    return names;
}

// ---------------------------------------------------------------- loads

SceneLoad::~SceneLoad() {
    // Destroying a joinable std::thread ends the program, and the worker still writes to this
    // object's members until it finishes.
    if (worker_.joinable()) worker_.join();
}

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    // After the engine's own end of frame (destructions), so the old scene goes cleanly.
    engine_.AddPhaseHandler(FramePhase::EndOfFrame, 100, [this] { EndOfFrame(); });
}

SceneManager::~SceneManager() {
    for (auto& l : loads_)
        if (l->worker_.joinable()) l->worker_.join();
}

void SceneManager::AddLoadedHandler(std::function<void(const std::string&)> handler) {
    loaded_.push_back(std::move(handler));
}

namespace {
bool ParseRegistered(std::string_view name, SceneDesc* desc, std::string* file) {
    *file = SceneRegistry::FileOf(name);
    if (file->empty()) {
        Log::Error("unknown scene \"" + std::string(name) + "\"");
        return false;
    }
    std::string full, error;
    if (!ResolveContentPath(*file, &full, &error)) {
        Log::Error(*file + ": " + error);
        return false;
    }
    DataError e;
    if (!ParseSceneFile(full, *file, false, desc, &e)) {
        Log::Error(e.Text());
        return false;
    }
    return true;
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
    auto desc = std::make_unique<SceneDesc>();
    std::string file;
    if (!ParseRegistered(name, desc.get(), &file)) return false;
    // Replaced only after a successful parse: a failed call keeps an earlier pending scene, while
    // a second success in the same frame overrides the first.
    pending_ = std::move(desc);
    pendingName_ = std::string(name);
    return true;
}

bool SceneManager::LoadSceneNow(std::string_view name) {
    SceneDesc desc;
    std::string file;
    if (!ParseRegistered(name, &desc, &file)) return false;
    Activate(desc, std::string(name));
    return true;
}

bool SceneManager::LoadFileNow(const std::string& fullPath, const std::string& displayName, const std::string& name) {
    SceneDesc desc;
    DataError e;
    if (!ParseSceneFile(fullPath, displayName, false, &desc, &e)) {
        Log::Error(e.Text());
        return false;
    }
    Activate(desc, name);
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
    std::string file = SceneRegistry::FileOf(name);
    if (file.empty()) {
        Log::Error("unknown scene \"" + std::string(name) + "\"");
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->name_ = std::string(name);
    load->file_ = file;
    load->desc_ = std::make_unique<SceneDesc>();
    // Fills desc_ or error_ first and stores parsed_ last. EndOfFrame checks parsed_ before
    // touching either, so it never sees them half written.
    auto read = [](SceneLoad* l) {
        std::string full, error;
        DataError e;
        bool ok = ResolveContentPath(l->file_, &full, &error);
        if (!ok) e = {l->file_, "", error};
        else
            ok = ParseSceneFile(full, l->file_, false, l->desc_.get(), &e,
                                [l](float f) { l->progress_.store(0.9f * f < 0.9f ? 0.9f * f : 0.9f); });
        if (!ok) {
            l->error_ = e.Text();
            l->failed_.store(true);
        } else {
            l->progress_.store(0.9f);
        }
        l->parsed_.store(true);
    };
    if (executor_) {
        // The step keeps its load alive: an executor may run it after everyone else let go.
        executor_([load, read] { read(load.get()); });
    } else {
        SceneLoad* raw = load.get();  // joined by the load's destructor, so it outlives the thread
        load->worker_ = std::thread([raw, read] { read(raw); });
    }
    // The manager keeps its own reference, so the switch still happens if the caller drops the
    // returned pointer.
    loads_.push_back(load);
    return load;
}

void SceneManager::EndOfFrame() {
    // Background loads: a parsed and released scene replaces the current one.
    for (size_t i = 0; i < loads_.size(); ++i) {
        // A copy of the pointer, which keeps the load alive after it is erased from the list.
        auto load = loads_[i];
        if (!load->parsed_.load()) continue;
        if (load->worker_.joinable()) load->worker_.join();
        if (load->failed_.load()) {
            Log::Error(load->error_);
            // Stepping back makes the loop visit the element that moved into this slot. At index 0
            // the unsigned value wraps round, and the loop's increment brings it back to 0.
            loads_.erase(loads_.begin() + static_cast<long>(i--));
            continue;
        }
        if (!load->allow_.load()) continue;  // held at 0.9
        // Erased before Activate, because creation steps run inside it and may start another load,
        // which appends to this list.
        loads_.erase(loads_.begin() + static_cast<long>(i--));
        Activate(*load->desc_, load->name_);
        load->desc_.reset();
        load->progress_.store(1.0f);
        load->done_.store(true);
        // Returning here also leaves a pending LoadScene for the next frame, when it can replace
        // the scene just activated.
        return;  // one switch per frame
    }
    if (pending_) {
        // Moving the description out empties pending_, so the same scene is not built again next
        // frame.
        auto desc = std::move(pending_);
        Activate(*desc, pendingName_);
    }
}

void SceneManager::Activate(SceneDesc& desc, const std::string& name) {
    engine_.DestroySceneObjects();
    // Set before the objects are built, so their creation steps already see the new name. Handlers
    // run last, when the objects exist.
    activeName_ = name;
    Instantiate(engine_, desc);
    for (auto& h : loaded_) h(name);
}

const std::string& ActiveSceneName(const Engine& engine) {
    // Static, so the returned reference stays valid when the engine has no SceneManager.
    static const std::string none;
    const SceneManager* scenes = engine.Find<SceneManager>();
    return scenes ? scenes->ActiveSceneName() : none;
}

}  // namespace bh
