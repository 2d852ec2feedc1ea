/*
 * Rebuilds the group's levels from the copy taken at creation, then overwrites the most detailed
 * ones according to the stored preference. Running it again is possible because it first restores
 * the levels and the extra objects.
 */
#include "frontend/detail_setting.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace bh {

BH_REGISTER(DetailSetting)
void DetailSetting::Reflect(TypeBuilder<DetailSetting>& t) {
    t.Field("LOD123", &DetailSetting::LOD123);
    t.Method("DoShit", &DetailSetting::DoShit);
}

void DetailSetting::OnCreate() {
    if (auto* group = gameObject()->GetComponent<LODGroup>()) startLOD = group->GetLevels();
}

void DetailSetting::OnStart() { DoShit(); }

void DetailSetting::DoShit() {
    auto setActive = [this](size_t i, bool on) {
        if (i < LOD123.size() && LOD123[i]) LOD123[i]->SetActive(on);
    };
    setActive(0, true);
    setActive(1, true);
    auto* group = gameObject()->GetComponent<LODGroup>();
    if (group) group->SetLevels(startLOD);
    if (!Prefs::HasKey("Detail")) return;
    std::string detail = Prefs::GetString("Detail");
    // A value other than "Med" or "Low" drops nothing, so the levels restored above stay in force.
    int dropped = detail == "Med" ? 1 : detail == "Low" ? 2 : 0;
    if (dropped == 0 || !group) return;
    LODs = group->GetLevels();
    // At least one level must remain as the source of the copy: "Low" reads index 2 and so needs
    // three levels.
    if (static_cast<int>(LODs.size()) <= dropped) {
        Log::Error("DetailSetting on \"" + gameObject()->Name() + "\": detail \"" + detail + "\" needs " +
                   std::to_string(dropped + 1) + " levels of detail, the group has " + std::to_string(LODs.size()));
        return;
    }
    std::vector<LOD> copy = LODs;
    for (int i = 0; i < dropped; ++i) {
        // For "Low", levels 0 and 1 both take the renderers and fade width of level 2; their other
        // values, such as the switching heights, are kept.
        copy[i].fadeTransitionWidth = LODs[dropped].fadeTransitionWidth;
        copy[i].renderers = LODs[dropped].renderers;
    }
    for (int i = 0; i < dropped; ++i) setActive(static_cast<size_t>(i), false);
    group->SetLevels(copy);
}

}  // namespace bh
