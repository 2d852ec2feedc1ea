#include "troops/battlefield.h"

#include <algorithm>
#include <map>

#include "platform/core/game_object.h"
#include "platform/data/snapshot.h"
#include "troops/ai.h"
#include "troops/medic.h"

namespace bh {

namespace {

// The snapshot's "troops" section: the shared troop state, the tally of the fight, and the
// troops standing, lying injured and healed at the moment of the snapshot.
void WriteTally(SnapshotWriter& out, const Battlefield::Tally& tally) {
    out.BeginObject();
    out.Key("falls").Int(tally.falls);
    out.Key("injuries").Int(tally.injuries);
    out.Key("heals").Int(tally.heals);
    out.Key("deaths").Int(tally.deaths);
    out.Key("bleedOuts").Int(tally.bleedOuts);
    out.Key("weaponDrops").Int(tally.weaponDrops);
    out.Key("spawnerSpawns").Int(tally.spawnerSpawns);
    out.Key("randomSpawns").Int(tally.randomSpawns);
    out.Key("explosions").Int(tally.explosions);
    out.EndObject();
}

void TroopsSection(Engine& engine, SnapshotWriter& out) {
    out.Key("following").Bool(AI::following);
    out.Key("number").Int(AI::number);
    if (AI::objectives) {
        out.Key("objectives").BeginArray();
        for (const Ref<Transform>& t : *AI::objectives) {
            if (t) out.Int(static_cast<int64_t>(t->gameObject()->Id()));
            else out.Null();
        }
        out.EndArray();
    } else {
        out.Key("objectives").Null();
    }
    Battlefield* field = engine.Find<Battlefield>();
    out.Key("tally");
    WriteTally(out, field ? field->tally : Battlefield::Tally{});
    out.Key("tallyBySide").BeginObject();
    if (field)
        for (const auto& [side, tally] : field->Sides()) {
            out.Key(side);
            WriteTally(out, tally);
        }
    out.EndObject();
    struct Alive {
        int standing = 0;
        int injured = 0;
        int beingHealed = 0;
    };
    std::map<std::string, Alive> sides;
    std::vector<AI*> troops;
    engine.FindAll(troops);
    for (AI* troop : troops) {
        if (troop->dead) continue;
        std::string side = troop->gameObject()->Tag();
        if (troop->injured && side.size() > 7 && side.ends_with("Injured")) side.resize(side.size() - 7);
        Alive& entry = sides[side];
        if (troop->injured) ++entry.injured;
        else ++entry.standing;
        if (troop->beingHealed) ++entry.beingHealed;
    }
    out.Key("alive").BeginObject();
    for (const auto& [side, alive] : sides) {
        out.Key(side).BeginObject();
        out.Key("standing").Int(alive.standing);
        out.Key("injured").Int(alive.injured);
        out.Key("beingHealed").Int(alive.beingHealed);
        out.EndObject();
    }
    out.EndObject();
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
