/*
 * Turns a tap on one of two named objects, or a stored campaign, into an opened level select.
 * OnStart looks at the stored "LevelType" first and, on a match, opens that campaign and destroys
 * this object; otherwise OnFrame casts a ray through the tap and starts FadeAndChange. Both paths
 * clear `show`, which ends taps and the "Back" button, and then go through Open.
 */
#include "frontend/journal_select.h"

#include "mission/fade_gui.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "player/fade.h"

namespace bh {

BH_REGISTER(JournalSelect)
void JournalSelect::Reflect(TypeBuilder<JournalSelect>& t) {
    t.Field("freePro", &JournalSelect::freePro);
    t.Field("journals", &JournalSelect::journals);
    t.Field("FrontBack", &JournalSelect::FrontBack);
    t.Field("greyGold", &JournalSelect::greyGold);
    t.Field("skin", &JournalSelect::skin);
    t.Field("clip", &JournalSelect::clip);
    t.Private("show", &JournalSelect::show);
}

// Each list is checked against its own length, so a short greyGold leaves the covers as they are
// but still lets the level select come on.
void JournalSelect::Open(int i) {
    for (const Ref<GameObject>& j : journals)
        if (j) j->SetActive(false);
    if (i >= 0 && i < static_cast<int>(greyGold.size()))
        for (const Ref<GameObject>& cover : FrontBack)
            if (cover)
                if (auto* r = cover->GetComponent<Renderer>()) r->SetSharedMaterial(greyGold[i]);
    if (auto* fade = gameObject()->GetComponent<FadeGUI>()) fade->SetEnabled(false);
    if (i >= 0 && i < static_cast<int>(freePro.size()) && freePro[i]) freePro[i]->SetActive(true);
}

void JournalSelect::OnStart() {
    std::string type = Prefs::GetString("LevelType");
    // A substring is enough for a match, and "Normal Level" wins if both occur; text with neither
    // gives -1 and leaves the journals up for a choice.
    int i = type.find("Normal Level") != std::string::npos ? 0 : type.find("Pro Level") != std::string::npos ? 1 : -1;
    if (i < 0) return;
    show = false;
    // No fade runs on this path: the alpha jumps straight to 1, the value FadeAndChange fades to.
    Fade::alphaVal = 1;
    Audio::SetMasterVolume(0);
    Open(i);
    engine().Destroy(gameObject());
}

void JournalSelect::OnFrame() {
    if (!show) return;  // a campaign is opening: one choice only
    Input& input = engine().Get<Input>();
    if (!input.PrimaryWentDown()) return;
    auto* camera = gameObject()->GetComponent<Camera>();
    if (!camera) return;
    Ray ray = camera->ScreenPointToRay(input.PrimaryPosition());
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, &hit) || !hit.gameObject()) return;
    const std::string& name = hit.gameObject()->Name();
    if (name == "Base Jo") StartRoutine(FadeAndChange(0));
    else if (name == "Pro Jo") StartRoutine(FadeAndChange(1));
}

Routine JournalSelect::FadeAndChange(int i) {
    // Cleared before the first wait, so a second tap during the fade starts no second routine.
    show = false;
    StartRoutine(Fade::FadeScreen(1, 0.5f));
    // As long as the fade started above, so the objects are swapped once the screen is covered.
    co_await WaitSeconds{0.5};
    Open(i);
    co_await WaitSeconds{0.5};
    engine().Destroy(gameObject());
}

void JournalSelect::OnGui() {
    GUI::SetSkin(skin);
    if (!show) return;
    const int H = engine().ScreenHeight();
    // Dividing the height by a fixed ratio keeps the button's shape: at H = 1080 it is 180 high
    // and about 370 wide.
    if (GUI::Button(
            Rect(0, static_cast<float>(H - H / 5), static_cast<float>(H / 6) / 0.48594376f, static_cast<float>(H / 6)),
            {}, "Back")) {
        if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(clip);
        Prefs::SetString("LevelType", "");
        Prefs::SetInt("LevelNum", 0);
        engine().Get<SceneManager>().LoadScene("MainMenu");
    }
}

}  // namespace bh
