#include "troops/battlefield.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/data/snapshot.h"
#include "troops/ai.h"
#include "troops/medic.h"

namespace bh {

namespace {

// The snapshot's "troops" section: the shared troop state, the tally of the fight, and the
// troops standing, lying injured and healed at the moment of the snapshot.
nlohmann::json TroopsSection(Engine& engine) {
    nlohmann::json s;
    s["following"] = AI::following;
    s["number"] = AI::number;
    if (AI::objectives) {
        nlohmann::json list = nlohmann::json::array();
        for (const Ref<Transform>& t : *AI::objectives) {
            if (t) list.push_back(t->gameObject()->Id());
            else list.push_back(nullptr);
        }
        s["objectives"] = list;
    } else {
        s["objectives"] = nullptr;
    }
    Battlefield* field = engine.Find<Battlefield>();
    auto tallyJson = [](const Battlefield::Tally& tally) {
        return nlohmann::json{
            {"falls", tally.falls},
            {"injuries", tally.injuries},
            {"heals", tally.heals},
            {"deaths", tally.deaths},
            {"bleedOuts", tally.bleedOuts},
            {"weaponDrops", tally.weaponDrops},
            {"spawnerSpawns", tally.spawnerSpawns},
            {"randomSpawns", tally.randomSpawns},
            {"explosions", tally.explosions},
        };
    };
    s["tally"] = tallyJson(field ? field->tally : Battlefield::Tally{});
    nlohmann::json bySide = nlohmann::json::object();
    if (field)
        for (const auto& [side, tally] : field->Sides()) bySide[side] = tallyJson(tally);
    s["tallyBySide"] = bySide;
    std::vector<AI*> troops;
    engine.FindAll(troops);
    nlohmann::json sides = nlohmann::json::object();
    for (AI* troop : troops) {
        if (troop->dead) continue;
        std::string side = troop->gameObject()->Tag();
        if (troop->injured && side.size() > 7 && side.ends_with("Injured")) side.resize(side.size() - 7);
        nlohmann::json& entry = sides[side];
        if (!entry.is_object()) entry = {{"standing", 0}, {"injured", 0}, {"beingHealed", 0}};
        if (troop->injured) entry["injured"] = entry["injured"].get<int>() + 1;
        else entry["standing"] = entry["standing"].get<int>() + 1;
        if (troop->beingHealed) entry["beingHealed"] = entry["beingHealed"].get<int>() + 1;
    }
    s["alive"] = sides;
    return s;
}

}  // namespace

Battlefield::Battlefield(Engine& engine) : engine_(engine) { Snapshot::AddSection("troops", TroopsSection); }

Battlefield::~Battlefield() = default;

GameObject* Battlefield::NearestTagged(std::string_view tag, Vector3 from) {
    scratch_.clear();
    engine_.FindAllWithTag(tag, scratch_);
    GameObject* best = nullptr;
    float bestDistance = 0;
    for (GameObject* g : scratch_) {
        float d = (g->transform()->Position() - from).SqrMagnitude();
        if (!best || d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

Battlefield::Tally& Battlefield::SideTally(std::string_view tag) {
    if (tag.ends_with("Injured")) tag.remove_suffix(7);
    for (auto& [side, tally] : sides_)
        if (side == tag) return tally;
    sides_.emplace_back(std::string(tag), Tally{});
    return sides_.back().second;
}

void Battlefield::AddMedic(Medic* medic) {
    if (std::find(medics_.begin(), medics_.end(), medic) == medics_.end()) medics_.push_back(medic);
}

void Battlefield::RemoveMedic(Medic* medic) { std::erase(medics_, medic); }

}  // namespace bh
