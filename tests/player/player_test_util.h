#pragma once
// The player fixture: the real player template on a floor, touches fed through the Input
// service frame by frame, and helpers to find the HUD's draw commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/support.h"
#include "combat/gun.h"
#include "platform/animation/animator.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene_file.h"
#include "player/player_controller.h"

namespace bh::test {

inline TemplateRef LoadStored(const std::string& path) {
    std::string error;
    TemplateRef t;
    t.stored = LoadTemplate(path, &error);
    EXPECT_TRUE(t.stored) << error;
    return t;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Prefs::OpenInMemory();
        ProcessState::ResetAll();
    }
    void TearDown() override {
        Prefs::OpenInMemory();
        ProcessState::ResetAll();
    }

    // A floor, then the player template at the origin facing +z, on a W x H screen, with the
    // standard services (input and the GUI) as the game sets them up.
    PlayerController* SpawnPlayer(int width = 1920, int height = 1080) {
        engine.SetScreenSize(width, height);
        AddStandardServices(engine);
        GameObject* floor = engine.CreateObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->transform()->SetLocalScale({60, 1, 60});
        floor->AddComponent<BoxCollider>();
        GameObject* p = engine.Spawn(LoadStored("templates/player/player.json"), {0, 0.05f, 0});
        EXPECT_TRUE(p);
        player = p ? p->GetComponent<PlayerController>() : nullptr;
        EXPECT_TRUE(player);
        return player;
    }

    Gun* GunNamed(const std::string& name) {
        for (const Ref<Gun>& g : player->possibleGuns)
            if (g && g->gameObject()->Name() == name) return g.Get();
        return nullptr;
    }
    // Makes `name` the gun in hand at once (as a finished weapon change leaves it).
    Gun* Hold(const std::string& name) {
        for (const Ref<Gun>& g : player->possibleGuns) g->gameObject()->SetActive(g->gameObject()->Name() == name);
        player->currentGun = GunNamed(name);
        return player->currentGun.Get();
    }

    // Queues a touch event for the next frame.
    void Touch(int id, TouchPhase phase, float x, float y) {
        TouchEvent e;
        e.id = id;
        e.phase = phase;
        e.position = {x, y};
        AddStandardServices(engine).input.Feed(e);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }
    // Touch and run the frame that sees it.
    void Began(int id, float x, float y) {
        Touch(id, TouchPhase::Began, x, y);
        Step();
    }
    void Moved(int id, float x, float y) {
        Touch(id, TouchPhase::Moved, x, y);
        Step();
    }
    void Ended(int id, float x, float y) {
        Touch(id, TouchPhase::Ended, x, y);
        Step();
    }
    // Down and up in one frame (four GUI passes) and one frame to settle.
    void Tap(int id, Vector2 p) {
        Touch(id, TouchPhase::Began, p.x, p.y);
        Touch(id, TouchPhase::Ended, p.x, p.y);
        Step(2);
    }
    // The centre of a GUI rectangle in touch coordinates.
    Vector2 Centre(const Rect& guiRect) const {
        return {guiRect.x + guiRect.width / 2,
                static_cast<float>(engine.ScreenHeight()) - (guiRect.y + guiRect.height / 2)};
    }

    // The last drawn command with this style (null when none).
    const GuiDrawCommand* Drawn(std::string_view style) {
        const GuiDrawCommand* found = nullptr;
        for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList())
            if (c.style == style) found = &c;
        return found;
    }
    std::vector<const GuiDrawCommand*> AllDrawn(std::string_view style) {
        std::vector<const GuiDrawCommand*> out;
        for (const GuiDrawCommand& c : engine.Get<GuiSystem>().DrawList())
            if (c.style == style) out.push_back(&c);
        return out;
    }
    Animator* Hands() { return player->handAnim.Get(); }

    Engine engine{7};
    PlayerController* player = nullptr;
};

}  // namespace bh::test
