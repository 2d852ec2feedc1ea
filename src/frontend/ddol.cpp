/*
 * Settles at creation which music object stays, then lets the survivor follow the active scene,
 * switching its source off and on. The duplicate flag keeps a rejected object out of the later
 * steps.
 */
#include "frontend/ddol.h"

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_manager.h"

namespace bh {

float DDOL::time = 0;

namespace {
[[maybe_unused]] const bool kReset = [] {
    // The position is static and no object's creation resets it, so a reset is registered during
    // static initialization.
    ProcessState::RegisterReset([] { DDOL::time = 0; });
    return true;
}();
}  // namespace

BH_REGISTER(DDOL)
void DDOL::Reflect(TypeBuilder<DDOL>& t) { t.Private("duplicate", &DDOL::duplicate_); }

void DDOL::OnCreate() {
    std::vector<DDOL*> all;
    engine().FindAll(all);
    for (DDOL* other : all) {
        // Objects already on their way out do not count; yielding to one of them would leave no
        // music at all.
        if (other == this || other->duplicate_ || other->gameObject()->DestroyPending()) continue;
        duplicate_ = true;
        if (auto* source = gameObject()->GetComponent<AudioSource>()) source->SetEnabled(false);
        engine().Destroy(gameObject());
        return;
    }
}

void DDOL::OnStart() {
    if (duplicate_) return;
    engine().KeepAcrossLoads(gameObject());
    if (time > 0)
        if (auto* source = gameObject()->GetComponent<AudioSource>()) source->SetTime(time);
}

void DDOL::OnFrame() {
    if (duplicate_) return;
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) return;
    const std::string& scene = engine().Get<SceneManager>().ActiveSceneName();
    if (scene != "MainMenu" && scene != "LevelSelect") {
        if (source->Enabled()) {
            // Read only while the source is still enabled, so later frames of the level do not
            // overwrite the remembered position.
            time = source->Time();
            source->SetEnabled(false);
        }
        return;
    }
    if (!source->Enabled()) {
        if (time > 0) source->SetTime(time);
        source->SetEnabled(true);
    }
}

}  // namespace bh
