/*
 * Runs one scene headless for a bounded number of frames, and checks the content folder. A run
 * refuses unusable arguments first, then sets up the log, ad faults and preferences store, loads
 * the scene into a fresh engine, steps it with a fixed time step and writes its figures,
 * screenshot and snapshot. Both commands work through the process-wide log: they turn its echo off
 * and clear it, so that the lines read back later belong to this command. In a run, status 2 means
 * an argument or scene that cannot be used, and 1 a store or picture or snapshot that failed.
 */
#include "main/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <optional>

#include "main/args.h"
#include "main/frame_stats.h"
#include "main/options.h"
#include "platform/ads/advertising.h"
#include "platform/app/app.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/snapshot.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/gl/screenshot.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/spawn_cycles.h"

namespace bh {
using args::FormatSeconds;
using args::PrefsFolderExists;
using args::ResolveScene;
namespace fs = std::filesystem;

namespace {

// Lines the log took while echo was off, written as the echo would have.
void Replay(const std::vector<LogLine>& lines, size_t from, std::ostream& err) {
    // A `from` at or past the end writes nothing.
    for (size_t i = from; i < lines.size(); ++i)
        err << (lines[i].level == LogLevel::Error ? "[error] " : "[info] ") << EscapeControls(lines[i].text) << "\n";
}

// Text of the earliest error at or after `from`. Empty when there is none, in which case
// RunHeadless puts a general message in its place.
std::string FirstError(const std::vector<LogLine>& lines, size_t from) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].level == LogLevel::Error) return lines[i].text;
    return "";
}

// The files under `dir` (recursively) with the given extension, sorted. Every query takes an
// error code: a folder that cannot be read or a name the file system refuses lists nothing.
std::vector<fs::path> FilesUnder(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> paths;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return paths;
    // A failed open sets `ec`, so the loop below never starts. A failed step sets it too and ends
    // the walk, keeping the paths found so far.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // A separate code, so that one file whose status cannot be read is skipped without ending
        // the walk through `ec`.
        std::error_code fileEc;
        // extension() is the last suffix only, so "run.clip.json" is listed under ".json" as well.
        if (it->is_regular_file(fileEc) && it->path().extension() == extension) paths.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the messages come out in the same order on
    // each run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Scene data a component needs that the file format cannot say: a gun without fire points
// spawns no bullet and never starts its cooldown, it only counts cartridges away.
int LintRequirements(const SceneDesc& desc, const std::string& shown, std::ostream& err) {
    int problems = 0;
    for (size_t i = 0; i < desc.objects.size(); ++i) {
        const std::vector<ComponentDesc>& components = desc.objects[i].components;
        for (size_t j = 0; j < components.size(); ++j) {
            // A component whose type is null is passed over before its name is read.
            if (!components[j].type || components[j].type->name != "Gun") continue;
            bool firePoint = false;
            // One entry that is not null is enough: [] and [null] count as no fire point, [null,
            // 3] counts as one.
            for (const auto& [field, value] : components[j].fields)
                if (field->name == "firePoints" && value.is_array())
                    for (const nlohmann::json& entry : value) firePoint = firePoint || !entry.is_null();
            if (firePoint) continue;
            // Indices count from zero, so the second component of the third object is reported as
            // /objects/2/components/1.
            DataError e{shown, "/objects/" + std::to_string(i) + "/components/" + std::to_string(j),
                        "a Gun needs at least one fire point in \"firePoints\", or it never fires"};
            err << EscapeControls(e.Text()) << "\n";
            ++problems;
        }
    }
    return problems;
}

}  // namespace

// Puts "run" back in front, since the command-line table expects the command's own word. A status
// from the parser means there is nothing to run, and it becomes the result.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words{"run"};
    words.insert(words.end(), args.begin(), args.end());
    CommandChoice choice;
    if (std::optional<int> status = ParseCommandLine(words, &choice, out, err)) return *status;
    return RunHeadless(choice.runOptions, out, err);
}

// The refusals up to the screenshot's size check come before the echo is turned off and the store
// opened, so they can simply return. A return after that point has to undo both itself, as the two
// failure paths below do.
int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
    auto fail = [&err](int status, const std::string& why) {
        err << "bridgehead run: " << EscapeControls(why) << "\n";
        return status;
    };
    std::string error;
    const double dt = o.dt.value_or(1.0 / 60.0);
    // Both bounded, so the quotient is a real frame count (1e300 seconds is no "0 frames").
    const double wanted = o.seconds ? std::round(*o.seconds / dt) : 0;
    // Compared as a double, before the cast to an integer further down, because casting a value
    // out of range is undefined. For example, 10 s at 1/60 gives 600 frames.
    if (o.seconds && wanted > static_cast<double>(kMaxFrames))
        return fail(2, "--seconds " + FormatSeconds(*o.seconds) + " at --dt " + FormatSeconds(dt) + " is more than " +
                           std::to_string(kMaxFrames) + " frames");
    SceneRegistry::Load();
    std::string sceneArg = o.scene.value_or("");
    if (sceneArg.empty()) sceneArg = SceneRegistry::FirstScene();
    if (sceneArg.empty()) return fail(2, "the scene registry names no first scene");
    std::string full, shown, name;
    if (!ResolveScene(sceneArg, &full, &shown, &name, &error)) return fail(2, error);
    std::vector<TouchEvent> touches;
    if (o.input && !Input::ReadScript(*o.input, &touches, &error)) return fail(2, error);
    if (o.prefs && !PrefsFolderExists(*o.prefs, &error)) return fail(2, error);
    const int width = static_cast<int>(o.width.value_or(1920)), height = static_cast<int>(o.height.value_or(1080));
    // The screenshot's context is made first, so a size the driver cannot hold is refused
    // before a frame runs.
    std::unique_ptr<Screenshotter> shooter;
    if (o.screenshot) {
        shooter = Screenshotter::Create(&error, [&err, quiet = o.quiet](const std::string& m) {
            if (!quiet) err << EscapeControls(m) << "\n";
        });
        if (!shooter) return fail(1, "no screenshot: " + error);
        // A size that cannot be drawn is a bad argument (2), while having no context to draw with
        // is a failed run (1).
        if (!shooter->CanDraw(width, height, &error)) return fail(2, error);
    }
    // From here the log is silent and empty, so the lines read after the load come from this run's
    // setup and load.
    Log::SetEcho(false);
    Log::Clear();
    // Headless runs use a fresh in-memory store unless told otherwise, so that the same
    // arguments give the same snapshot.
    std::optional<AdsFaults> adFaults;  // else BRIDGEHEAD_ADS, if set
    if (o.ads) {
        std::string ignored;  // checked when the command line was read
        // emplace() fills the optional before Parse writes into it. Without the option it stays
        // empty.
        AdsFaults::Parse(*o.ads, &adFaults.emplace(), &ignored);
    }
    // Set on every run, even when empty, so faults given to an earlier run in this process do not
    // carry over.
    Advertising::SetDefaultFaults(adFaults);
    if (!o.prefs) Prefs::OpenInMemory();
    else if (!Prefs::Open(*o.prefs)) {
        Log::SetEcho(true);
        return fail(1, "cannot open the preferences store " + *o.prefs);
    }
    // An explicit frame count wins over seconds, and 600 is used when neither is given: 10 s at
    // the default step. `wanted` was bounded above, so the cast fits.
    long long frames = o.frames ? *o.frames : o.seconds ? static_cast<long long>(wanted) : 600;

    // The block below limits the engine's life: on the normal path it is destroyed before the
    // screenshotter is released and the store is closed.
    int status = 0;
    {
        Engine engine(static_cast<uint64_t>(o.seed.value_or(1)));
        // Must come before the load, because components may read the size as they are made:
        // FadeGUI::OnCreate fixes its bar length from the width.
        engine.SetScreenSize(width, height);
        auto& input = AddStandardServices(engine).input;
        input.SetScript(std::move(touches));
        auto& scenes = engine.Get<SceneManager>();
        // A background load reads its file within the frame that begins it, so a run that
        // changes scenes behind a loading screen changes at the same frame every time.
        scenes.SetLoadExecutor([](std::function<void()> read) { read(); });
        // The load's complaints become the one error line; when it loads, they are echoed as
        // the log would have.
        const bool loaded = scenes.LoadFileNow(full, shown, name);
        // A copy taken now, so that lines logged during the frames are not mixed with the load's.
        const std::vector<LogLine> loadLines = Log::Lines();
        // This return skips the cleanup at the end, so it closes the store and restores the echo
        // itself.
        if (!loaded) {
            Prefs::Close();
            Log::SetEcho(true);
            const std::string why = FirstError(loadLines, 0);
            return fail(2, why.empty() ? shown + " could not be loaded" : why);
        }
        if (!o.quiet) Replay(loadLines, 0, err);
        // Turned on only after the replay, so the load's lines come first and are not written
        // twice.
        Log::SetEcho(!o.quiet);
        // The screenshot is drawn after its frame; drawing only reads the scene, and the
        // renderer's complaints go to standard error, not the log, so the snapshot is unchanged.
        bool shot = false;
        std::string shotError;
        DrawStats shotStats;
        double shotTime = 0;
        double shotWall = 0;  // kept out of the speed figure
        // Takes the one picture of the run. `shot` is set before drawing, so a failed attempt is
        // not repeated on the next frame. The report below reads an empty `shotError` as success,
        // which is why a failure without a message gets "not drawn".
        auto capture = [&] {
            auto began = std::chrono::steady_clock::now();
            shot = true;
            shotTime = engine.RealTime();
            if (shooter->Capture(engine, *o.screenshot, &shotError)) shotStats = shooter->LastFrame();
            else if (shotError.empty()) shotError = "not drawn";
            shotWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        // Drops a quit request made before this point, which would otherwise end the loop before
        // its first frame.
        App::ResetQuit();
        auto start = std::chrono::steady_clock::now();
        long long ran = 0;
        // A requested time of 0 shows the scene as loaded, before any step.
        if (shooter && o.screenshotAt && *o.screenshotAt <= 0) capture();
        FrameTimeLog times;
        for (; ran < frames && !App::QuitRequested(); ++ran) {
            // The clock is read around each step only when frame times were asked for.
            if (o.frameTimes) {
                const auto before = std::chrono::steady_clock::now();
                engine.Step(dt);
                times.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0);
            } else {
                engine.Step(dt);
            }
            // Ten steps of 0.1 add up to 0.9999999999999999 in doubles. The 1e-9 lets a picture
            // asked for at 1 s be taken after that step instead of one frame late.
            if (!shot && shooter && o.screenshotAt && engine.RealTime() + 1e-9 >= *o.screenshotAt) capture();
        }
        // Worked out before the capture below, so `shotWall` holds only pictures taken inside the
        // timed span. Subtracting a later one would make the speed look too good.
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - shotWall;
        // Reached when no time was given, or when the run ended before that time: the picture then
        // shows the last frame.
        if (shooter && !shot) capture();
        // The frames really run, fewer than asked when the game quit. The figures below divide by
        // this count.
        frames = ran;

        size_t active = 0;
        for (GameObject* g : engine.Objects()) active += g->ActiveInHierarchy() ? 1 : 0;
        size_t errors = 0;
        // The log was not cleared after the load, so both totals include the load's lines.
        auto lines = Log::Lines();
        for (const LogLine& l : lines) errors += l.level == LogLevel::Error ? 1 : 0;
        // std::fixed stays set on `out`, so the later lines change only the precision.
        out << "bridgehead: ran \"" << scenes.ActiveSceneName() << "\" for " << frames << " frames (" << std::fixed
            << std::setprecision(3) << engine.Time() << " s of game time)\n";
        if (App::QuitRequested()) out << "quit: the game asked to end in frame " << frames << "\n";
        out << "objects: " << engine.Objects().size() << " (" << active << " active)\n";
        out << "log: " << lines.size() << " lines (" << errors << " errors)\n";
        // No frames means nothing to divide by. For example, 600 frames at 1/60 in 2 s of wall
        // time print 3.3333 ms per frame and 5.0x real time.
        if (frames > 0)
            out << "speed: " << std::setprecision(4) << wall * 1000.0 / static_cast<double>(frames) << " ms per frame, "
                << std::setprecision(1) << (dt * static_cast<double>(frames)) / std::max(wall, 1e-9) << "x real time\n";
        if (o.frameTimes) out << times.Line(false) << "\n";
        if (shooter) {
            if (shotError.empty())
                out << "screenshot: " << *o.screenshot << " (at " << std::setprecision(3) << shotTime << " s, "
                    << shotStats.drawCalls << " draw calls: " << shotStats.sceneDrawCalls << " scene, "
                    << shotStats.shadowDrawCalls << " shadow, " << shotStats.guiDrawCalls << " GUI)\n";
            else {
                err << "bridgehead run: no screenshot: " << EscapeControls(shotError) << "\n";
                // A missing picture fails the run but does not stop the snapshot from being
                // written.
                status = 1;
            }
        }
        if (o.snapshot) {
            if (Snapshot::Write(engine, scenes.ActiveSceneName(), *o.snapshot)) {
                out << "snapshot: " << *o.snapshot << "\n";
            } else {
                err << "bridgehead run: cannot write the snapshot " << EscapeControls(*o.snapshot) << "\n";
                status = 1;
            }
        }
    }
    shooter.reset();
    Prefs::Close();
    Log::SetEcho(true);
    return status;
}

// Goes through scenes and templates, then assets, then the registry, and last the errors those
// steps logged. A problem does not stop the check, so one call reports them all. Warnings are
// counted apart and leave the status at 0; a missing content folder returns 2.
int RunLint(std::ostream& out, std::ostream& err) {
    Log::SetEcho(false);
    Log::Clear();
    int problems = 0, files = 0, warnings = 0;
    fs::path root = ContentDir();
    std::error_code rootEc;
    if (!fs::is_directory(root, rootEc)) {
        err << "bridgehead lint: no content folder at " << EscapeControls(root.string()) << "\n";
        return 2;
    }
    // Checks one scene or template. A file that does not parse counts as one problem and gets no
    // further checks, as its description cannot be relied on.
    auto check = [&](const fs::path& p, bool isTemplate) {
        ++files;
        std::string shown = p.lexically_relative(root).generic_string();
        SceneDesc desc;
        DataError e;
        if (!ParseSceneFile(p.string(), shown, isTemplate, &desc, &e)) {
            err << EscapeControls(e.Text()) << "\n";
            ++problems;
            return;
        }
        for (const DataError& w : FindSelfSpawns(desc)) {
            err << EscapeControls(w.Text()) << "\n";
            ++warnings;
        }
        problems += LintRequirements(desc, shown, err);
    };
    for (const char* dir : {"scenes", "templates"}) {
        // registry.json lies among the scenes but is the list of them, so it is not parsed as one.
        for (auto& p : FilesUnder(root / dir, ".json"))
            if (p.filename() != "registry.json") check(p, std::string(dir) == "templates");
    }
    // Assets: every file of the asset folders must load.
    struct AssetFolder {
        const char* dir;
        const char* extension;
        const char* type;
    };
    // A folder with two extensions takes two rows, as with models, because FilesUnder matches one
    // extension at a time.
    const AssetFolder kAssetFolders[] = {
        {"materials", ".json", "Material"}, {"controllers", ".json", "AnimatorController"},
        {"skins", ".json", "GuiSkin"},      {"textures", ".png", "Texture"},
        {"sounds", ".wav", "AudioClip"},    {"models", ".gltf", "Model"},
        {"models", ".glb", "Model"},
    };
    for (const AssetFolder& folder : kAssetFolders) {
        for (auto& p : FilesUnder(root / folder.dir, folder.extension)) {
            std::string shown = p.lexically_relative(root).generic_string();
            // Clip files live beside the controllers that name them.
            const char* type = shown.ends_with(".clip.json") ? "AnimationClip" : folder.type;
            ++files;
            std::string e;
            // Loading is the whole test: only success or failure is used.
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
        // Any Camera on any object will do; whether the object is active is not considered.
        bool camera = false;
        for (const ObjectDesc& object : desc.objects)
            for (const ComponentDesc& component : object.components)
                camera = camera || (component.type && component.type->name == "Camera");
        if (!camera) {
            err << EscapeControls("scenes/registry.json: /scenes/" + n + ": " + file +
                                  " has no Camera, so it shows nothing")
                << "\n";
            ++problems;
        }
    }
    // Must stay last: it picks up errors the loaders wrote to the log while its echo was off.
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error) {
            err << EscapeControls(l.text) << "\n";
            ++problems;
        }
    out << "bridgehead lint: " << files << " files, " << problems << " problems";
    if (warnings) out << ", " << warnings << " warnings";
    out << "\n";
    return problems ? 1 : 0;
}

}  // namespace bh
