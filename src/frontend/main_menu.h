#pragma once
// The main menu: "Campaign" (the loading screen to "LevelSelect"), the options page with the
// model detail and graphics quality, the two web links and "Exit". The layout is sized from the
// screen height alone and centred, so a wide screen shows the same menu with room either side.
//
// Its start un-mutes: "Muted" := 0 with the master volume back at 1 (a muted pause or a death
// menu's fade may have left it at 0), and the campaign position is forgotten.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/gui/gui_style.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"

namespace bh {

class MainMenu : public Component {
    BH_COMPONENT(MainMenu, Component)
public:
    AssetRef<Texture> background;
    AssetRef<GuiSkin> skin;                           // every menu style and the loading styles
    std::vector<AssetRef<Texture>> levelBackgrounds;  // loading-screen pictures
    int levelToLoad = 0;                              // which of them the loading screen shows
    bool loading = false;
    std::vector<std::string> loadingWords;
    int loadingInt = 0;
    std::shared_ptr<SceneLoad> ao;
    float loadBarLength = 0;  // pixels: W / 1.1 when the menu was made
    float loadBarProg = 0;
    std::vector<AssetRef<AudioClip>> mainSide;  // 0: Campaign, Community, Exit; 1: Options and its page
    // The web pages of the two link buttons: https addresses, or empty (the button does nothing).
    std::string inviteLink;     // the "Facebook" button: the chat-server invite
    std::string communityLink;  // the "Community" button

    void OnCreate() override;
    void OnStart() override;
    void OnGui() override;

    Routine LoadLevelWithRealProgress(std::string scon);
    void ChangeLoading();
    void ShowLoading();

    bool ShowingOptions() const { return showingOptions; }

private:
    void MainList(float S, float P);
    void OptionsPage(int H, float S, float P);
    void PlaySide(size_t i);
    void OpenLink(const std::string& address);

    bool showingOptions = false;
};

}  // namespace bh
