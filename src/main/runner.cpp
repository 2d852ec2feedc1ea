#include "main/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <optional>

#include "main/args.h"
#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/gl/screenshot.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/snapshot.h"

namespace bh {
using args::ParseNumber;
using args::ParseWhole;
using args::ResolveScene;
namespace fs = std::filesystem;

namespace {

struct RunOptions {
    std::string scene;
    std::optional<long long> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    int width = 1920, height = 1080;
    std::string input, snapshot, prefs;
    std::string screenshot;                 // PNG of a frame drawn offscreen
    std::optional<double> screenshotAt;     // seconds of real time; default: the last frame
    bool quiet = false;
};

bool ParseRunArgs(const std::vector<std::string>& args, RunOptions* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        std::string v;
        long long n;
        double d;
        if (a == "--frames") {
            if (!value(&v) || !ParseWhole(v, 0, 100000000, &n)) return *error = error->empty() ? "--frames needs a whole number from 0" : *error, false;
            o->frames = n;
        } else if (a == "--seconds") {
            if (!value(&v) || !ParseNumber(v, &d) || d < 0) return *error = error->empty() ? "--seconds needs a number from 0" : *error, false;
            o->seconds = d;
        } else if (a == "--dt") {
            if (!value(&v) || !ParseNumber(v, &d) || d <= 0 || d > 10) return *error = error->empty() ? "--dt needs a number of seconds above 0" : *error, false;
            o->dt = d;
        } else if (a == "--seed") {
            if (!value(&v) || !ParseWhole(v, 0, INT64_MAX, &n)) return *error = error->empty() ? "--seed needs a whole number" : *error, false;
            o->seed = static_cast<uint64_t>(n);
        } else if (a == "--width" || a == "--height") {
            if (!value(&v) || !ParseWhole(v, 1, 65536, &n)) return *error = error->empty() ? a + " needs a whole number of pixels" : *error, false;
            (a == "--width" ? o->width : o->height) = static_cast<int>(n);
        } else if (a == "--input") {
            if (!value(&o->input)) return false;
        } else if (a == "--snapshot") {
            if (!value(&o->snapshot)) return false;
        } else if (a == "--screenshot") {
            if (!value(&o->screenshot)) return false;
        } else if (a == "--screenshot-at") {
            if (!value(&v) || !ParseNumber(v, &d) || d < 0) return *error = error->empty() ? "--screenshot-at needs a number of seconds from 0" : *error, false;
            o->screenshotAt = d;
        } else if (a == "--prefs") {
            if (!value(&o->prefs)) return false;
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else if (o->scene.empty()) {
            o->scene = a;
        } else {
            *error = "unexpected argument " + a;
            return false;
        }
    }
    if (o->scene.empty()) {
        *error = "run needs a scene name or a scene file";
        return false;
    }
    if (o->screenshotAt && o->screenshot.empty()) {
        *error = "--screenshot-at needs --screenshot OUT.png";
        return false;
    }
    if (o->frames && o->seconds) {
        *error = "give --frames or --seconds, not both";
        return false;
    }
    return true;
}

// The files under `dir` (recursively) with the given extension, sorted. Every query takes an
// error code: a folder that cannot be read or a name the file system refuses lists nothing.
std::vector<fs::path> FilesUnder(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> paths;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return paths;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && it->path().extension() == extension) paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunOptions o;
    std::string error;
    if (!ParseRunArgs(args, &o, &error)) {
        err << "bridgehead run: " << EscapeControls(error) << "\n";
        return 2;
    }
    std::string full, shown, name;
    if (!ResolveScene(o.scene, &full, &shown, &name, &error)) {
        err << "bridgehead run: " << EscapeControls(error) << "\n";
        return 2;
    }
    std::vector<TouchEvent> touches;
    if (!o.input.empty() && !Input::ReadScript(o.input, &touches, &error)) {
        err << "bridgehead run: " << EscapeControls(error) << "\n";
        return 2;
    }
    Log::SetEcho(!o.quiet);
    Log::Clear();
    // Headless runs use a fresh in-memory store unless told otherwise, so that the same
    // arguments give the same snapshot.
    if (o.prefs.empty()) Prefs::OpenInMemory();
    else if (!Prefs::Open(o.prefs)) {
        err << "bridgehead run: cannot open the preferences store " << EscapeControls(o.prefs) << "\n";
        return 2;
    }
    long long frames = o.frames ? *o.frames : o.seconds ? std::llround(*o.seconds / o.dt) : 600;

    int status = 0;
    {
        Engine engine(o.seed);
        engine.SetScreenSize(o.width, o.height);
        auto& input = engine.Get<Input>();
        input.SetScript(std::move(touches));
        auto& scenes = engine.Get<SceneManager>();
        if (!scenes.LoadFileNow(full, shown, name)) {
            // Quiet runs echo no log, so the reason goes on the runner's own line.
            std::string why;
            for (const LogLine& l : Log::Lines())
                if (l.level == LogLevel::Error) why = l.text;
            if (o.quiet && !why.empty()) err << "bridgehead run: " << EscapeControls(why) << "\n";
            else err << "bridgehead run: " << EscapeControls(shown) << " could not be loaded (see the log above)\n";
            Prefs::Close();
            return 2;
        }
        // The screenshot is drawn after its frame; drawing only reads the scene, and the
        // renderer's complaints go to standard error, not the log, so the snapshot is unchanged.
        bool shot = false;
        std::string shotError;
        DrawStats shotStats;
        double shotTime = 0;
        double shotWall = 0;  // kept out of the speed figure
        auto capture = [&] {
            auto began = std::chrono::steady_clock::now();
            shot = true;
            shotTime = engine.RealTime();
            auto s = Screenshotter::Create(&shotError, [&err](const std::string& m) { err << EscapeControls(m) << "\n"; });
            if (s && s->Capture(engine, o.screenshot, &shotError)) shotStats = s->LastFrame();
            else if (shotError.empty()) shotError = "not drawn";
            shotWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        App::ResetQuit();
        auto start = std::chrono::steady_clock::now();
        long long ran = 0;
        if (!o.screenshot.empty() && o.screenshotAt && *o.screenshotAt <= 0) capture();
        for (; ran < frames && !App::QuitRequested(); ++ran) {
            engine.Step(o.dt);
            if (!shot && !o.screenshot.empty() && o.screenshotAt && engine.RealTime() + 1e-9 >= *o.screenshotAt) capture();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - shotWall;
        if (!o.screenshot.empty() && !shot) capture();
        frames = ran;

        size_t active = 0;
        for (GameObject* g : engine.Objects()) active += g->ActiveInHierarchy() ? 1 : 0;
        size_t errors = 0;
        auto lines = Log::Lines();
        for (const LogLine& l : lines) errors += l.level == LogLevel::Error ? 1 : 0;
        out << "bridgehead: ran \"" << scenes.ActiveSceneName() << "\" for " << frames << " frames ("
            << std::fixed << std::setprecision(3) << engine.Time() << " s of game time)\n";
        out << "objects: " << engine.Objects().size() << " (" << active << " active)\n";
        out << "log: " << lines.size() << " lines (" << errors << " errors)\n";
        if (frames > 0)
            out << "speed: " << std::setprecision(4) << wall * 1000.0 / static_cast<double>(frames) << " ms per frame, "
                << std::setprecision(1) << (o.dt * static_cast<double>(frames)) / std::max(wall, 1e-9) << "x real time\n";
        if (!o.screenshot.empty()) {
            if (shotError.empty())
                out << "screenshot: " << o.screenshot << " (at " << std::setprecision(3) << shotTime << " s, "
                    << shotStats.drawCalls << " draw calls: " << shotStats.sceneDrawCalls << " scene, "
                    << shotStats.shadowDrawCalls << " shadow, " << shotStats.guiDrawCalls << " GUI)\n";
            else {
                err << "bridgehead run: no screenshot: " << EscapeControls(shotError) << "\n";
                status = 1;
            }
        }
        if (!o.snapshot.empty()) {
            if (Snapshot::Write(engine, scenes.ActiveSceneName(), o.snapshot)) {
                out << "snapshot: " << o.snapshot << "\n";
            } else {
                err << "bridgehead run: cannot write the snapshot " << EscapeControls(o.snapshot) << "\n";
                status = 2;
            }
        }
    }
    Prefs::Close();
    return status;
}

int RunLint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "bridgehead lint: takes no arguments\n";
        return 2;
    }
    Log::SetEcho(false);
    Log::Clear();
    int problems = 0, files = 0;
    fs::path root = ContentDir();
    std::error_code rootEc;
    if (!fs::is_directory(root, rootEc)) {
        err << "bridgehead lint: no content folder at " << EscapeControls(root.string()) << "\n";
        return 2;
    }
    auto check = [&](const fs::path& p, bool isTemplate) {
        ++files;
        std::string shown = p.lexically_relative(root).generic_string();
        SceneDesc desc;
        DataError e;
        if (!ParseSceneFile(p.string(), shown, isTemplate, &desc, &e)) {
            err << EscapeControls(e.Text()) << "\n";
            ++problems;
        }
    };
    for (const char* dir : {"scenes", "templates"}) {
        for (auto& p : FilesUnder(root / dir, ".json"))
            if (p.filename() != "registry.json") check(p, std::string(dir) == "templates");
    }
    // Assets: every file of the asset folders must load.
    struct AssetFolder {
        const char* dir;
        const char* extension;
        const char* type;
    };
    const AssetFolder kAssetFolders[] = {
        {"materials", ".json", "Material"},      {"controllers", ".json", "AnimatorController"},
        {"skins", ".json", "GuiSkin"},           {"textures", ".png", "Texture"},
        {"sounds", ".wav", "AudioClip"},        {"models", ".gltf", "Model"},
        {"models", ".glb", "Model"},
    };
    for (const AssetFolder& folder : kAssetFolders) {
        for (auto& p : FilesUnder(root / folder.dir, folder.extension)) {
            std::string shown = p.lexically_relative(root).generic_string();
            // Clip files live beside the controllers that name them.
            const char* type = shown.ends_with(".clip.json") ? "AnimationClip" : folder.type;
            ++files;
            std::string e;
            if (!Assets::Load(type, shown, &e)) {
                err << EscapeControls(e.empty() ? shown + ": cannot load" : e) << "\n";
                ++problems;
            }
        }
    }
    for (const std::string& n : SceneRegistry::Names()) {
        std::string full, e;
        const std::string file = SceneRegistry::FileOf(n);
        if (!ResolveContentPath(file, &full, &e) || !IsRegularFile(full)) {
            err << EscapeControls("scenes/registry.json: /scenes/" + n + ": no such scene file " + file) << "\n";
            ++problems;
            continue;
        }
        // A scene the game can open must show something: without a camera it draws black.
        SceneDesc desc;
        DataError parseError;
        if (!ParseSceneFile(full, file, false, &desc, &parseError)) continue;  // reported above
        bool camera = false;
        for (const ObjectDesc& object : desc.objects)
            for (const ComponentDesc& component : object.components)
                camera = camera || (component.type && component.type->name == "Camera");
        if (!camera) {
            err << EscapeControls("scenes/registry.json: /scenes/" + n + ": " + file + " has no Camera, so it shows nothing") << "\n";
            ++problems;
        }
    }
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error) {
            err << EscapeControls(l.text) << "\n";
            ++problems;
        }
    out << "bridgehead lint: " << files << " files, " << problems << " problems\n";
    return problems ? 1 : 0;
}

}  // namespace bh
