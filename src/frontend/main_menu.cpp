/*
 * Draws the main menu and its options page and hands over to the loading screen. OnGui has three
 * views: the loading screen alone while `loading` is set, else the background with either MainList
 * or OptionsPage in one layout area, as showingOptions decides. The buttons act within the pass:
 * they open a link, quit, store a setting or begin a load through the `loading` functions, which
 * are handed this object. OnStart resets the mute flag, the volume and the stored campaign
 * position.
 */
#include "frontend/main_menu.h"

#include <vector>

#include "frontend/detail_setting.h"
#include "mission/loading.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality.h"

namespace bh {

BH_REGISTER(MainMenu)
void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    t.Field("background", &MainMenu::background);
    t.Field("skin", &MainMenu::skin);
    t.Field("levelBackgrounds", &MainMenu::levelBackgrounds);
    t.Field("levelToLoad", &MainMenu::levelToLoad);
    t.Field("loading", &MainMenu::loading);
    t.Field("loadingWords", &MainMenu::loadingWords);
    t.Field("loadingInt", &MainMenu::loadingInt);
    t.Private("loadBarLength", &MainMenu::loadBarLength);
    t.Private("loadBarProg", &MainMenu::loadBarProg);
    t.Private("showingOptions", &MainMenu::showingOptions);
    t.Field("mainSide", &MainMenu::mainSide);
    t.Field("inviteLink", &MainMenu::inviteLink);
    t.Field("communityLink", &MainMenu::communityLink);
    t.Method("ChangeLoading", &MainMenu::ChangeLoading);
}

void MainMenu::OnCreate() { loadBarLength = loading::BarLength(engine()); }

void MainMenu::OnStart() {
    // The flag and the volume are separate states and must change together: the pause menu picks
    // its mute button from the flag alone, so a flag left set at full volume would show the wrong
    // one.
    BoolPrefs::SetBool("Muted", false);
    Audio::SetMasterVolume(1);
    Prefs::SetString("LevelType", "");
    Prefs::SetInt("LevelNum", 0);
}

// A plain function that passes on the shared routine, not a coroutine itself; `scon` comes by
// value so that it can be moved along.
Routine MainMenu::LoadLevelWithRealProgress(std::string scon) {
    return loading::LoadLevelWithRealProgress(this, std::move(scon));
}
void MainMenu::ChangeLoading() { loading::ChangeLoading(this); }
void MainMenu::ShowLoading() { loading::ShowLoading(this); }

void MainMenu::PlaySide(size_t i) {
    // A clip list that is too short means silence, and the button still does its work.
    if (i >= mainSide.size()) return;
    if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(mainSide[i]);
}

void MainMenu::OpenLink(const std::string& address) {
    if (!address.empty()) App::OpenURL(address);
}

void MainMenu::OnGui() {
    GUI::SetSkin(skin);
    const int W = engine().ScreenWidth(), H = engine().ScreenHeight();
    const float h = static_cast<float>(H);
    if (loading) {
        // With levelToLoad outside the list, `back` is null and the loading screen is drawn
        // without a picture.
        const AssetRef<Texture>* back = levelToLoad >= 0 && levelToLoad < static_cast<int>(levelBackgrounds.size())
                                            ? &levelBackgrounds[levelToLoad]
                                            : nullptr;
        if (back) GUI::DrawTexture(Rect(0, 0, static_cast<float>(W), h), *back);
        loading::DrawLoadingScreen(this);
        return;
    }
    constexpr float K = 1.294382f;
    // h / K is the width of the menu picture, S two thirds of it and P a third of S. At H = 1080
    // these are about 834, 556 and 185 pixels.
    const float S = h / K / 1.5f, P = S / 3;
    // Placed in the screen's bottom left corner, outside the layout area, so it shows beside the
    // options page as well.
    if (GUI::Button(Rect(0, h - S * 0.5f, S * 0.5f, S * 0.5f), {}, "Facebook")) OpenLink(inviteLink);
    // Centres the picture by stepping back half its width: at 1920 by 1080, 960 - 417 gives a left
    // edge near 543.
    const float left = static_cast<float>(W / 2) + (h / K) * -0.5f;
    GUI::DrawTexture(Rect(left, 0, h / K, h), background);
    // The area is exactly S wide, which is why both pages can size their rows in fractions of S
    // and P.
    GuiLayout::BeginArea(Rect(left + (h / K) / 7.5f, h / 2.6f, h / K / 1.5f, h / 1.6457143f));
    if (!showingOptions) MainList(S, P);
    else OptionsPage(H, S, P);
    GuiLayout::EndArea();
}

void MainMenu::MainList(float S, float P) {
    const int H = engine().ScreenHeight();
    if (GuiLayout::Button({}, "Campaign", GuiLayoutOptions{S, S * 0.25f})) {
        PlaySide(0);
        loading::StartLoading(this, "LevelSelect");
    }
    GuiLayout::Space(static_cast<float>(H / 50));
    GuiLayout::BeginHorizontal();
    // S / 6 before a button of S / 1.5 centres it, since 1/6 + 2/3 leaves 1/6 on the right.
    GuiLayout::Space(S / 6);
    if (GuiLayout::Button({}, "Options", GuiLayoutOptions{S / 1.5f, S / 5})) {
        PlaySide(1);
        // OnGui has already picked its page for this pass, so the rest of the main list is still
        // drawn and the options appear in the next one.
        showingOptions = true;
    }
    GuiLayout::EndHorizontal();
    GuiLayout::Space(static_cast<float>(H / 50));
    if (GuiLayout::Button({}, "Community", GuiLayoutOptions{S, S * 0.25f})) {
        PlaySide(0);
        OpenLink(communityLink);
    }
    GuiLayout::Space(static_cast<float>(H / 50));
    GuiLayout::BeginHorizontal();
    // The row is three P wide, so one P of space puts a button of width P in the middle.
    GuiLayout::Space(P);
    if (GuiLayout::Button({}, "Exit", GuiLayoutOptions{P, S / 5})) {
        PlaySide(0);
        App::Quit();
    }
    GuiLayout::EndHorizontal();
}

void MainMenu::OptionsPage(int H, float S, float P) {
    // Writes to the current skin, so it relies on OnGui having called SetSkin first. At H = 1080
    // the font size is 45.
    GUI::Skin().box.fontSize = H / 24;
    GUI::Skin().button.fontSize = H / 24;
    GuiLayout::BeginHorizontal();
    GuiLayout::Space(P);
    GuiLayout::Box({}, "Detail", GuiLayoutOptions{P, static_cast<float>(H / 20)});
    GuiLayout::EndHorizontal();

    const bool hasDetail = Prefs::HasKey("Detail");
    const std::string detail = Prefs::GetString("Detail");
    struct Choice {
        const char* light;
        const char* dark;
        const char* value;
        bool current;
    };
    // The stored text for the middle choice is "Med", while its styles are named "Medium". With no
    // "Detail" key stored, "High" is marked as current.
    const Choice details[] = {{"Low", "Low Dark", "Low", detail == "Low"},
                              {"Medium", "Medium Dark", "Med", detail == "Med"},
                              {"High", "High Dark", "High", detail == "High" || !hasDetail}};
    const float row = static_cast<float>(H / 10);
    GuiLayout::BeginHorizontal();
    for (const Choice& c : details) {
        // The dark style marks the current choice. `current` was worked out before the loop, so a
        // press moves the mark only in the next pass.
        if (GuiLayout::Button({}, c.current ? c.dark : c.light, GuiLayout::Height(row))) {
            PlaySide(1);
            Prefs::SetString("Detail", c.value);
            std::vector<DetailSetting*> models;
            // The preference is stored before the models are called, so one that reads it gets the
            // new value.
            engine().FindAll(models);
            for (DetailSetting* d : models) d->DoShit();
        }
    }
    GuiLayout::EndHorizontal();
    GuiLayout::Space(static_cast<float>(H / 20));
    GuiLayout::BeginHorizontal();
    GuiLayout::Space(S / 3.75f);
    GuiLayout::Box({}, "Textures", GuiLayoutOptions{S / 2.25f, static_cast<float>(H / 20)});
    GuiLayout::EndHorizontal();

    const int quality = Quality::Level();
    // Quality levels run against the button order, 0 being "High" and 2 "Low". `value` stays null
    // because the loop below does not read it.
    const Choice qualities[] = {{"Low", "Low Dark", nullptr, quality == 2},
                                {"Medium", "Medium Dark", nullptr, quality == 1},
                                {"High", "High Dark", nullptr, quality == 0}};
    GuiLayout::BeginHorizontal();
    for (int i = 0; i < 3; ++i) {
        if (GuiLayout::Button({}, qualities[i].current ? qualities[i].dark : qualities[i].light,
                              GuiLayout::Height(row))) {
            PlaySide(1);
            // Mirrors the table above: button 0, "Low", sets level 2, and button 2, "High", sets
            // level 0.
            Quality::SetLevel(2 - i, true);
        }
    }
    GuiLayout::EndHorizontal();
    GuiLayout::Space(static_cast<float>(H / 20));
    GuiLayout::BeginHorizontal();
    GuiLayout::Space(P);
    if (GuiLayout::Button({}, "Back", GuiLayoutOptions{P, row})) {
        PlaySide(1);
        showingOptions = false;
    }
    GuiLayout::EndHorizontal();
}

}  // namespace bh
