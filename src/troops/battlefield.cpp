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

const std::vector<Battlefield::Candidate>& Battlefield::Candidates(std::string_view tag) {
    TagPositions* entry = nullptr;
    for (TagPositions& t : tagPositions_)
        if (t.tag == tag) entry = &t;
    if (!entry) entry = &tagPositions_.emplace_back(TagPositions{std::string(tag), 0, 0, 0, false, {}});
    // Membership, order and active flags change only with the scene-change and tag-change counts;
    // positions only with a new transform stamp (a move of the object or of any of its parents).
    const uint64_t changes = engine_.SceneChanges(), tags = engine_.TagChanges(), stamp = Transform::LastStamp();
    if (entry->known && entry->sceneChanges == changes && entry->tagChanges == tags && entry->stamp == stamp)
        return entry->candidates;
    scratch_.clear();
    engine_.FindAllWithTag(tag, scratch_);
    std::vector<Candidate>& list = entry->candidates;
    list.clear();
    // In the steps of the tag's list, as the scratch list grows.
    if (list.capacity() < scratch_.capacity()) list.reserve(scratch_.capacity());
    for (GameObject* g : scratch_) list.push_back({g->transform()->Position(), g});
    entry->sceneChanges = changes;
    entry->tagChanges = tags;
    entry->stamp = stamp;
    entry->known = true;
    return list;
}

GameObject* Battlefield::NearestTagged(std::string_view tag, Vector3 from) {
    const std::vector<Candidate>& list = Candidates(tag);
    if (list.empty()) return nullptr;
    // Strictly nearer only: of equally near ones the first in the list (the first created) stays.
    size_t best = 0;
    float bestDistance = (list[0].position - from).SqrMagnitude();
    for (size_t i = 1; i < list.size(); ++i) {
        const float d = (list[i].position - from).SqrMagnitude();
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return list[best].object;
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
