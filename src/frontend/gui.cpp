/*
 * Lets the user pick one material from a list and puts it on the renderers of a set of models. The
 * GUI pass draws the current choice and then either one button per material or a previous/next
 * pair. A press stores the new index first and then calls ApplyMaterial, which reads it back from
 * the field. OnStart applies nothing, so the models keep their own look until ApplyMaterial runs.
 */
#include "frontend/gui.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/render/renderer.h"

namespace bh {

BH_REGISTER(Gui)
void Gui::Reflect(TypeBuilder<Gui>& t) {
    t.Field("mats", &Gui::mats);
    t.Field("models", &Gui::models);
    t.Private("toggle", &Gui::toggle);
    t.Private("currentSky", &Gui::currentSky);
    t.Method("ApplyMaterial", &Gui::ApplyMaterial);
}

namespace {
// An absent material gives an empty name, so its button still draws; the static string makes it
// possible to return a reference in that case too.
const std::string& NameOf(const AssetRef<Material>& m) {
    static const std::string none;
    return m ? m->Name() : none;
}
}  // namespace

void Gui::OnStart() {
    if (mats.empty()) Log::Error("Gui on " + gameObject()->Name() + ": mats is empty, there is no sky to choose");
}

void Gui::ApplyMaterial() {
    if (currentSky < 0 || static_cast<size_t>(currentSky) >= mats.size() || !mats[static_cast<size_t>(currentSky)])
        return;
    const AssetRef<Material>& chosen = mats[static_cast<size_t>(currentSky)];
    for (const Ref<GameObject>& model : models) {
        GameObject* g = model.Get();
        if (!g) continue;
        Renderer* r = g->GetComponent<Renderer>();
        if (!r) r = g->GetComponentInChildren<Renderer>(true);
        if (r) r->SetSharedMaterial(chosen);
    }
}

void Gui::OnGui() {
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    int n = static_cast<int>(mats.size());
    GUI::SetColor(Color(1, 1, 1, 1));
    label_ = "Skysphere : ";
    if (currentSky >= 0 && currentSky < n) label_ += NameOf(mats[static_cast<size_t>(currentSky)]);
    GUI::Label(Rect(static_cast<float>(w / 2 - 75), 10, 200, 30), label_);
    toggle = GUI::Toggle(Rect(static_cast<float>(w / 2 - 50), static_cast<float>(h - 30), 200, 30), toggle,
                         "Toogle buttons");
    // Below here n is at least 1; with n = 0, "Prev" would compute the index -1.
    if (n == 0) return;
    if (toggle) {
        // The right column takes the odd one: with 5 materials, 0 and 1 go left, 2 to 4 go right.
        int half = n / 2;
        for (int i = 0; i < half; ++i) {
            GUI::SetColor(Color(1, 0.75f, 0.5f, 1));
            if (GUI::Button(Rect(10, static_cast<float>(10 + 30 * i), 110, 20), NameOf(mats[static_cast<size_t>(i)]))) {
                currentSky = i;
                ApplyMaterial();
            }
        }
        for (int j = half; j < n; ++j) {
            GUI::SetColor(Color(1, 0.75f, 0.5f, 1));
            if (GUI::Button(Rect(static_cast<float>(w - 120), static_cast<float>(10 + 30 * (j - half)), 110, 20),
                            NameOf(mats[static_cast<size_t>(j)]))) {
                currentSky = j;
                ApplyMaterial();
            }
        }
    } else {
        if (GUI::Button(Rect(5, 5, 50, 30), "Prev")) {
            // Wraps round: with 4 materials, "Prev" from 0 goes to 3, and "Next" from 3 goes to 0.
            currentSky = currentSky - 1 < 0 ? n - 1 : currentSky - 1;
            ApplyMaterial();
        }
        if (GUI::Button(Rect(static_cast<float>(w - 55), 5, 50, 30), "Next")) {
            currentSky = currentSky + 1 > n - 1 ? 0 : currentSky + 1;
            ApplyMaterial();
        }
    }
}

}  // namespace bh
