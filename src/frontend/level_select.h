#pragma once
// A campaign's level select: an open book whose two pages picture the chosen level, with
// "Left"/"Right" to turn the pages, "Play" to load the level behind the loading screen and
// "Back" to the journals. In a level scene it waits hidden (`showing` false) until the hands'
// ActivateLevelSelect event shows it.
//
// `levels` holds the page pictures: entry 0 is never shown, level k (from 0) pictures entries
// 2k + 1 (left page) and 2k + 2 (right page), and an odd last entry without a partner is dropped.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/gui/gui_style.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"

namespace bh {

// A level's two page pictures: left, right.
struct TexturePair {
    AssetRef<Texture> left, right;
};

class LevelSelect : public Component {
    BH_COMPONENT(LevelSelect, Component)
public:
    AssetRef<GuiSkin> skin;                           // "Right", "Left", "Play", "Back" and the loading styles
    bool showing = false;                             // the controls are drawn
    std::vector<Ref<GameObject>> leftRight;           // the left page, the right page
    std::vector<AssetRef<Texture>> levels;            // the page pictures (see above)
    std::vector<TexturePair> levelList;               // one pair per level, built before the first frame
    std::vector<AssetRef<Texture>> levelBackgrounds;  // entry 0: the loading-screen picture
    int levelSelected = 0;                            // the level shown, 0-based; kept inside levelList
    std::shared_ptr<SceneLoad> ao;
    float loadBarLength = 0;
    float loadBarProg = 0;
    bool loading = false;
    std::vector<std::string> loadingWords;
    int loadingInt = 0;
    bool proCam = false;                        // this book serves the "Pro Level " campaign
    std::vector<AssetRef<AudioClip>> mainSide;  // 0: "Play"; 1: "Left", "Right", "Back"

    void OnCreate() override;
    void OnStart() override;
    void OnGui() override;

    // Turns `change` levels on (+1 or -1) behind a quarter-second fade; past either end nothing
    // changes. The first step runs inside the call.
    Routine ChangeLevel(int change);
    // Loads level index i of this campaign behind the loading screen. An index outside the list
    // does nothing.
    void PlayLevel(int i);
    Routine LoadLevelWithRealProgress(std::string scon);
    void ChangeLoading();
    void ShowLoading();
    // The scene of level index i: "Level 3", "Pro Level 1".
    std::string SceneNameOf(int i) const;

    bool Changing() const { return changing; }

private:
    void ShowPair();
    void PlaySide(size_t i);

    TexturePair boi;        // the pair being filled while levelList is built
    bool changing = false;  // a page turn is under way
};

}  // namespace bh
