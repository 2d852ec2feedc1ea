/*
 * Plays a tap script against the sample scene and checks, at fixed moments of engine time, that
 * the label and the models' materials change together. The standard services must be added before
 * the script is set and the scene is loaded, as both go through them; after that, stepping alone
 * drives the taps.
 */
#include <gtest/gtest.h>

#include "frontend/fps_display.h"
#include "frontend/gui.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"

namespace bh {
namespace {

// The sample scene with its tap script, as `bridgehead run overlays --input ...` plays it:
// Next x3, Prev, the toggle, then the list button of the second sky.
TEST(OverlaysSceneTest, TheTapScriptCyclesTheSky) {
    Log::SetEcho(false);
    Log::Clear();
    Engine engine;
    engine.SetScreenSize(1920, 1080);
    Input& input = AddStandardServices(engine).input;
    std::vector<TouchEvent> taps;
    std::string error;
    ASSERT_TRUE(Input::ReadScript(std::string(BH_CONTENT_DIR) + "/input/overlays_taps.json", &taps, &error)) << error;
    input.SetScript(taps);
    ASSERT_TRUE(engine.Get<SceneManager>().LoadSceneNow("Overlays"));

    // Looks at the first object of that name, which must have a renderer with a material. A
    // missing object yields "?", which no expected name equals.
    auto skyOf = [&](const char* name) {
        for (GameObject* g : engine.Objects())
            if (g->Name() == name) return g->GetComponent<Renderer>()->SharedMaterial()->Name();
        return std::string("?");
    };
    auto shown = [&] {
        for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList())
            if (c.text.starts_with("Skysphere : ")) return c.text;
        return std::string();
    };
    // The skies run Day, Dusk, Night and start at Day: the third Next wraps from Night to Day, and
    // Prev wraps back to Night.
    const char* afterEachTap[] = {"Sky Dusk", "Sky Night", "Sky Day", "Sky Night"};
    // The fourth tap is checked once time reaches 0.75 + 0.5 * 3 = 2.25 s, so the script's taps
    // have to fall between these moments.
    for (int tap = 0; tap < 4; ++tap) {
        while (engine.RealTime() < 0.75 + 0.5 * tap) engine.Step(1.0 / 60);
        EXPECT_EQ(shown(), std::string("Skysphere : ") + afterEachTap[tap]) << "after tap " << tap + 1;
        EXPECT_EQ(skyOf("Sky Backdrop"), afterEachTap[tap]);
        EXPECT_EQ(skyOf("Preview Box"), afterEachTap[tap]);
    }
    while (engine.RealTime() < 4) engine.Step(1.0 / 60);
    EXPECT_EQ(shown(), "Skysphere : Sky Dusk");
    EXPECT_EQ(skyOf("Preview Ball"), "Sky Dusk");
    EXPECT_EQ(skyOf("Ground"), "Ground");  // not one of the models
    int buttons = 0;
    for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList())
        buttons += c.kind == GuiCommandKind::Button ? 1 : 0;
    // A closed list would give 2 here, for Prev and Next.
    EXPECT_EQ(buttons, 3);  // the list of skies is open
    for (const LogLine& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace bh
