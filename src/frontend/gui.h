#pragma once
// A picker that cycles a list of sky materials over a set of models: "Prev" / "Next" buttons,
// or, with "Toogle buttons" on, one button per material in two columns.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace bh {

class Gui : public Component {
    BH_COMPONENT(Gui, Component)
public:
    std::vector<AssetRef<Material>> mats;  // the sky materials to choose from (at least one)
    std::vector<Ref<GameObject>> models;   // objects whose renderer shows the chosen material

    void OnStart() override;
    // Every GUI pass: the label, the toggle and the buttons; a press changes and applies the sky.
    void OnGui() override;
    // Gives the renderer of every model (its own, else the first below it) the material at
    // `currentSky`. Absent models, models without a renderer and an absent material are skipped.
    void ApplyMaterial();

private:
    bool toggle = false;  // show one button per material instead of "Prev" / "Next"
    int currentSky = 0;   // index into mats of the chosen material
    std::string label_;   // reused text storage
};

}  // namespace bh
