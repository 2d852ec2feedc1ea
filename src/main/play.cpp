#include "main/play.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "main/args.h"
#include "platform/app/app.h"
#include "platform/app/standard_services.h"
#include "platform/app/window.h"
#include "platform/audio/openal/openal_backend.h"
#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace fs = std::filesystem;
using args::ParseNumber;
using args::ParseWhole;
using args::ResolveScene;

namespace {

struct PlayOptions {
    std::string scene;
    WindowOptions window;
    std::string prefs;
    uint64_t seed = 1;
    std::optional<double> seconds;
};

bool ParsePlayArgs(const std::vector<std::string>& args, PlayOptions* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        long long n = 0;
        if (a == "--fullscreen") {
            o->window.fullscreen = true;
        } else if (a == "--width" || a == "--height") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseWhole(*v, 1, 16384, &n)) return *error = a + " needs a whole number of pixels", false;
            (a == "--width" ? o->window.width : o->window.height) = static_cast<int>(n);
        } else if (a == "--prefs") {
            const std::string* v = value();
            if (!v) return false;
            o->prefs = *v;
        } else if (a == "--seed") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseWhole(*v, 0, INT64_MAX, &n)) return *error = "--seed needs a whole number", false;
            o->seed = static_cast<uint64_t>(n);
        } else if (a == "--seconds") {
            const std::string* v = value();
            if (!v) return false;
            double d = 0;
            if (!ParseNumber(*v, &d) || !(d > 0)) return *error = "--seconds needs a number above 0", false;
            o->seconds = d;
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
    return true;
}

bool LoadFirstScene(SceneManager& scenes, const std::string& arg, std::string* error) {
    SceneRegistry::Load();
    std::string name = arg.empty() ? SceneRegistry::FirstScene() : arg;
    if (name.empty()) return *error = "the scene registry names no first scene", false;
    if (!SceneRegistry::FileOf(name).empty()) {
        if (scenes.LoadSceneNow(name)) return true;
        return *error = "scene \"" + name + "\" could not be loaded (see the log above)", false;
    }
    std::string full, shown, sceneName;
    if (!ResolveScene(name, &full, &shown, &sceneName, error)) return false;
    if (scenes.LoadFileNow(full, shown, sceneName)) return true;
    return *error = shown + " could not be loaded (see the log above)", false;
}

}  // namespace

bool CanOpenWindow() { return Window::DisplayAvailable(); }

double ClampFrameTime(double seconds, double maxStep) {
    if (!(seconds > 0)) return 0;
    return seconds > maxStep ? maxStep : seconds;
}

int RunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PlayOptions o;
    std::string error;
    if (!ParsePlayArgs(args, &o, &error)) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 2;
    }
    std::unique_ptr<Window> window = Window::Open(o.window, &error);
    if (!window) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 1;
    }
    Window* win = window.get();
    auto renderer = GlRenderer::Create([win](const char* name) { return win->GetProcAddress(name); }, false, &error);
    if (!renderer) {
        err << "bridgehead play: " << EscapeControls(error) << "\n";
        return 1;
    }
    Log::SetEcho(true);
    fs::path prefsPath = o.prefs.empty() ? Prefs::DefaultPath() : fs::path(o.prefs);
    if (prefsPath.empty()) Prefs::OpenInMemory();
    else Prefs::Open(prefsPath);  // on failure it logs and goes on in memory
    App::ResetQuit();
    App::UseSystemBrowser();

    int status = 0;
    {
        Engine engine(o.seed);
        engine.SetScreenSize(window->PixelWidth(), window->PixelHeight());
        Input& input = AddStandardServices(engine).input;
        InstallDeviceAudio(engine);
        auto& scenes = engine.Get<SceneManager>();
        if (!LoadFirstScene(scenes, o.scene, &error)) {
            err << "bridgehead play: " << EscapeControls(error) << "\n";
            status = 2;
        } else {
            out << "bridgehead: playing \"" << scenes.ActiveSceneName() << "\" (" << renderer->ContextDescription() << ")\n";
            double last = window->Seconds(), began = last;
            while (!window->CloseRequested() && !App::QuitRequested()) {
                window->PollEvents(input);
                double now = window->Seconds();
                double step = ClampFrameTime(now - last);
                last = now;
                if (o.seconds && now - began >= *o.seconds) break;
                // A minimised or hidden window stops the game: no frame is stepped, and the
                // window's clock leaves the time away out, so coming back is an ordinary frame.
                if (window->Hidden()) {
                    window->WaitForEvents(0.05);
                    continue;
                }
                engine.SetScreenSize(window->PixelWidth(), window->PixelHeight());
                engine.Step(step);
                renderer->DrawFrame(engine, engine.ScreenWidth(), engine.ScreenHeight());
                renderer->PresentTo(0);
                window->SwapBuffers();
            }
        }
    }
    renderer.reset();
    window.reset();
    Prefs::Close();
    App::SetLauncher({});
    return status;
}

}  // namespace bh
