#include "main/play.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "main/args.h"
#include "main/frame_stats.h"
#include "main/options.h"
#include "platform/ads/advertising.h"
#include "platform/app/app.h"
#include "platform/app/frame_loop.h"
#include "platform/app/standard_services.h"
#include "platform/app/window.h"
#include "platform/audio/openal/openal_backend.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/snapshot.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace fs = std::filesystem;
using args::ResolveScene;

namespace {

// The scene to play, checked before any window opens: a registered name (loaded through the
// registry) or a scene file.
struct ScenePick {
    std::string registered;         // a registry name, or
    std::string full, shown, name;  // a file
};

bool PickScene(const std::string& arg, ScenePick* pick, std::string* error) {
    SceneRegistry::Load();
    std::string name = arg.empty() ? SceneRegistry::FirstScene() : arg;
    if (name.empty()) return *error = "the scene registry names no first scene", false;
    if (!SceneRegistry::FileOf(name).empty()) {
        std::string full;
        if (!ResolveContentPath(SceneRegistry::FileOf(name), &full, error)) return false;
        pick->registered = name;
        return true;
    }
    return ResolveScene(name, &pick->full, &pick->shown, &pick->name, error);
}

bool LoadPicked(SceneManager& scenes, const ScenePick& pick, std::string* error) {
    if (!pick.registered.empty()) {
        if (scenes.LoadSceneNow(pick.registered)) return true;
        return *error = "scene \"" + pick.registered + "\" could not be loaded (see the log above)", false;
    }
    if (scenes.LoadFileNow(pick.full, pick.shown, pick.name)) return true;
    return *error = pick.shown + " could not be loaded (see the log above)", false;
}

}  // namespace

bool CanOpenWindow() { return Window::DisplayAvailable(); }

double ClampFrameTime(double seconds, double maxStep) {
    if (!(seconds > 0)) return 0;
    return seconds > maxStep ? maxStep : seconds;
}

int RunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words{"play"};
    words.insert(words.end(), args.begin(), args.end());
    CommandChoice choice;
    if (std::optional<int> status = ParseCommandLine(words, &choice, out, err)) return *status;
    return RunPlay(choice.playOptions, out, err);
}

int RunPlay(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    std::string error;
    ScenePick pick;
    std::vector<TouchEvent> script;
    if (!PickScene(o.scene.value_or(""), &pick, &error) || (o.prefs && !args::PrefsFolderExists(*o.prefs, &error)) ||
        (o.input && !Input::ReadScript(*o.input, &script, &error))) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 2;
    }
    WindowOptions windowOptions;
    windowOptions.fullscreen = o.fullscreen;
    if (o.width) windowOptions.width = static_cast<int>(*o.width);
    if (o.height) windowOptions.height = static_cast<int>(*o.height);
    std::unique_ptr<Window> window = Window::Open(windowOptions, &error);
    if (!window) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 1;
    }
    Window* win = window.get();
    auto renderer =
        GlRenderer::Create([win](const char* name) { return win->GetProcAddress(name); }, win->OpenGlEs(), &error);
    if (!renderer) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 1;
    }
    Log::SetEcho(true);
    fs::path prefsPath = o.prefs ? fs::path(*o.prefs) : Prefs::DefaultPath();
    if (prefsPath.empty()) Prefs::OpenInMemory();
    else Prefs::Open(prefsPath);  // on failure it logs and goes on in memory
    App::ResetQuit();
    App::UseSystemBrowser();
    std::optional<AdsFaults> adFaults;  // else BRIDGEHEAD_ADS, if set
    if (o.ads) {
        std::string ignored;  // checked when the command line was read
        AdsFaults::Parse(*o.ads, &adFaults.emplace(), &ignored);
    }
    Advertising::SetDefaultFaults(adFaults);

    // Everything the frames use lives in the session: in a browser the loop outlives this call.
    struct Session {
        std::unique_ptr<Window> window;
        std::unique_ptr<GlRenderer> renderer;
        std::unique_ptr<Engine> engine;
        Input* input = nullptr;
        double last = 0, began = 0;
        std::optional<double> seconds;
        std::optional<double> fixedStep;
        std::optional<long long> frames;  // frames left to step
        std::optional<FrameTimeLog> times;
        std::ostream* out = nullptr;
        std::vector<std::function<void()>> deferred;  // scene reads waiting for the next frame
    };
    auto session = std::make_shared<Session>();
    session->window = std::move(window);
    session->renderer = std::move(renderer);
    session->seconds = o.seconds;
    session->fixedStep = o.dt;
    session->frames = o.frames;
    if (o.frameTimes) session->times.emplace();
    session->out = &out;
    auto teardown = [](Session& s) {
        SetSnapshotHook({});
        s.engine.reset();
        s.renderer.reset();
        s.window.reset();
        Prefs::Close();
        App::SetLauncher({});
    };
    session->engine = std::make_unique<Engine>(static_cast<uint64_t>(o.seed.value_or(1)));
    Engine& engine = *session->engine;
    engine.SetScreenSize(win->PixelWidth(), win->PixelHeight());
    session->input = &AddStandardServices(engine).input;
    // A script's touches are timed from the start of the game and come beside the screen's own
    // (give them ids the fingers will not take, such as 10 and up, to keep them apart).
    session->input->SetScript(std::move(script));
    InstallDeviceAudio(engine);
    auto& scenes = engine.Get<SceneManager>();
    // Without threads a background scene load reads its file on the game thread, at the start
    // of the frame after it was asked for, so the frame that asked (a loading screen) is drawn
    // first. That frame's step takes as long as the read.
    if (!BackgroundThreadsAvailable()) {
        Session* raw = session.get();
        scenes.SetLoadExecutor([raw](std::function<void()> read) { raw->deferred.push_back(std::move(read)); });
    }
    if (!LoadPicked(scenes, pick, &error)) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        teardown(*session);
        return 2;
    }
    out << "bridgehead: playing \"" << scenes.ActiveSceneName() << "\" (" << session->renderer->ContextDescription()
        << ")\n";
    SetSnapshotHook([raw = session.get()](const std::string& path) {
        return raw->engine && Snapshot::Write(*raw->engine, raw->engine->Get<SceneManager>().ActiveSceneName(), path);
    });
    session->last = session->began = win->Seconds();
    auto frame = [session]() {
        Session& s = *session;
        Window& window = *s.window;
        if (window.CloseRequested() || App::QuitRequested() || (s.frames && *s.frames <= 0)) return false;
        window.PollEvents(*s.input);
        std::vector<std::function<void()>> reads;
        reads.swap(s.deferred);
        for (auto& read : reads) read();
        double now = window.Seconds();
        // A fixed step plays a script as the headless runner does, however slowly the frames come.
        double step = s.fixedStep ? *s.fixedStep : ClampFrameTime(now - s.last);
        s.last = now;
        if (s.seconds && now - s.began >= *s.seconds) return false;
        // A minimised or hidden window stops the game: no frame is stepped, and the
        // window's clock leaves the time away out, so coming back is an ordinary frame.
        if (window.Hidden()) {
            window.WaitForEvents(0.05);
            return true;
        }
        using Clock = std::chrono::steady_clock;
        s.engine->SetScreenSize(window.PixelWidth(), window.PixelHeight());
        const Clock::time_point began = Clock::now();
        s.engine->Step(step);
        const Clock::time_point stepped = Clock::now();
        s.renderer->DrawFrame(*s.engine, s.engine->ScreenWidth(), s.engine->ScreenHeight());
        s.renderer->PresentTo(0);
        window.SwapBuffers();
        const FrameTimes times{step, std::chrono::duration<double>(stepped - began).count(),
                               std::chrono::duration<double>(Clock::now() - stepped).count()};
        PublishFrameTimes(times);
        if (s.times) s.times->Add(times.logic, times.draw);
        if (s.frames) --*s.frames;
        return true;
    };
    RunFrameLoop(frame, [session, teardown] {
        // In a browser `out` is the page's console, which outlives the frames.
        if (session->times) *session->out << session->times->Line(true) << "\n" << std::flush;
        teardown(*session);
    });
    return 0;
}

}  // namespace bh
