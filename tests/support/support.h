#pragma once
// What every test may use: frame lengths, stepping the engine, counting objects, touches and
// taps on the GUI, the log, temporary folders, and templates and controllers made from text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/animation/animator.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/scene_file.h"

namespace bh::test {

// ---------------------------------------------------------------- frames

// The game's usual frame: 60 a second.
inline constexpr double kFrame = 1.0 / 60;
// A frame length that adds up exactly in binary, so times like 0.25 s land on frame ends.
inline constexpr double kAnimFrame = 1.0 / 64;
// One physics step a frame, so that every frame sees its physics events.
inline constexpr double kPhysicsFrame = 0.02;

inline void StepFrames(Engine& engine, int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
}
// As many whole frames as come nearest to `seconds`.
inline void StepSeconds(Engine& engine, double seconds, double dt = kFrame) {
    StepFrames(engine, static_cast<int>(std::lround(seconds / dt)), dt);
}

// ---------------------------------------------------------------- objects

// Objects with this name that are not on their way out.
inline int CountNamed(Engine& engine, std::string_view name) {
    int n = 0;
    for (GameObject* g : engine.Objects()) n += g->Name() == name && !g->DestroyPending() ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- touches

// A touch for the next frame at a GUI point (pixels, top-left origin; input has its origin
// at the bottom left).
inline void Touch(Engine& engine, int id, TouchPhase phase, float x, float y) {
    AddStandardServices(engine).input.Feed({0, id, phase, {x, static_cast<float>(engine.ScreenHeight()) - y}});
}
// A press and release at a GUI point within one frame, and that frame.
inline void Tap(Engine& engine, float x, float y, int id = 1) {
    Touch(engine, id, TouchPhase::Began, x, y);
    Touch(engine, id, TouchPhase::Ended, x, y);
    engine.Step(kFrame);
}

// ---------------------------------------------------------------- the log

// Starts each test with a quiet, empty log.
class QuietLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
};

inline bool HasErrorContaining(std::string_view text) {
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
}

inline int CountLogLines(std::string_view part, LogLevel level) {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == level && l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// Every line of the log, one per line, for failure messages.
inline std::string LogDump() {
    std::string out;
    for (const LogLine& l : Log::Lines()) out += (l.level == LogLevel::Error ? "[error] " : "[info] ") + l.text + "\n";
    return out;
}

// ---------------------------------------------------------------- files

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "bh-test") {
        static std::atomic<int> serial{0};
        std::string pattern =
            (std::filesystem::temp_directory_path() /
             (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "-XXXXXX"))
                .string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---------------------------------------------------------------- data from text

// A template from the text of a template file.
inline TemplateRef TemplateFromText(const std::string& text, const std::string& name = "test-template") {
    SceneDesc desc;
    DataError e;
    bool ok = ParseSceneText(text, name, true, &desc, &e);
    EXPECT_TRUE(ok) << e.Text();
    TemplateRef t;
    if (ok) t.stored = std::make_shared<FileTemplate>(std::move(desc));
    return t;
}

// A marker template: one object with the given name and tag.
inline TemplateRef Marker(const std::string& name, const std::string& tag = "Untagged") {
    return TemplateFromText(R"({ "objects": [ { "id": 1, "name": ")" + name + R"(", "tag": ")" + tag + R"(" } ] })",
                            name);
}

// A controller held only by the returned reference (no cache, no path).
inline AssetRef<AnimatorController> ControllerFromText(const std::string& text) {
    auto c = std::make_shared<AnimatorController>();
    DataError e;
    EXPECT_TRUE(ParseAnimatorController(text, "inline.json", c.get(), &e)) << e.Text();
    return AssetRef<AnimatorController>(c);
}

}  // namespace bh::test
