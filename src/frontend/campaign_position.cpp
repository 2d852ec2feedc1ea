/*
 * Builds a line of text from the stored progress at start and draws it in a label covering the
 * whole screen. Preferences changed after the start do not alter the line.
 */
#include "frontend/campaign_position.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "platform/prefs/prefs.h"

namespace bh {

BH_REGISTER(CampaignPosition)
void CampaignPosition::Reflect(TypeBuilder<CampaignPosition>& t) { t.Field("text", &CampaignPosition::text); }

void CampaignPosition::OnStart() {
    std::string type = Prefs::GetString("LevelType");
    // "LevelNum" is the 0-based index of the level the campaign reopens at; levels are named from 1.
    text = type.empty() ? "No level won yet"
                        : type + " campaign: level " + std::to_string(Prefs::GetInt("LevelNum") + 1) + " next";
}

void CampaignPosition::OnGui() {
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    GuiStyle style;
    style.alignment = TextAnchor::MiddleCenter;
    // The size follows the screen height with a floor of 12: 1080 pixels give 90, while 120 would
    // give 10 and is raised to 12.
    style.fontSize = std::max(12, h / 12);
    style.normal.textColor = Color(0.95f, 0.92f, 0.8f, 1);
    GUI::Label(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), text, style);
}

}  // namespace bh
