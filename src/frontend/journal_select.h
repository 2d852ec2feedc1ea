#pragma once
// The campaign choice of "LevelSelect", on the scene's camera: a tap on the journal "Base Jo"
// or "Pro Jo" fades to that campaign's level select (`freePro` entry 0 or 1). Back from a won
// level (the stored "LevelType"), the stored campaign opens at once, before the first frame.
// Once a choice is under way further taps are ignored, so only one level select ever opens.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/gui/gui_style.h"
#include "platform/render/material.h"

namespace bh {

class JournalSelect : public Component {
    BH_COMPONENT(JournalSelect, Component)
public:
    std::vector<Ref<GameObject>> freePro;    // entry i: campaign i's level-select object
    std::vector<Ref<GameObject>> journals;   // hidden once a campaign is chosen
    std::vector<Ref<GameObject>> FrontBack;  // the book's covers: they take greyGold entry i
    std::vector<AssetRef<Material>> greyGold;
    AssetRef<GuiSkin> skin;    // style "Back"
    AssetRef<AudioClip> clip;  // the "Back" button's sound

    void OnStart() override;
    void OnFrame() override;
    void OnGui() override;

    // Opens campaign i (0 or 1): the screen fades to black over 0.5 s of game time, the chosen
    // level select comes on, and this object goes 0.5 s later.
    Routine FadeAndChange(int i);

    bool Showing() const { return show; }

private:
    // Hides the journals, dresses the covers, switches off this object's fade layer and
    // switches on campaign i's level select.
    void Open(int i);

    bool show = true;  // no campaign chosen yet: taps count and "Back" shows
};

}  // namespace bh
