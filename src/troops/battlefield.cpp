#include "troops/battlefield.h"

#include <algorithm>
#include <cmath>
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

Battlefield::TagPositions& Battlefield::Candidates(std::string_view tag) {
    TagPositions* entry = nullptr;
    for (TagPositions& t : tagPositions_)
        if (t.tag == tag) entry = &t;
    if (!entry) entry = &tagPositions_.emplace_back(TagPositions{std::string(tag)});
    // Membership, order and active flags change only with the scene-change and tag-change counts;
    // positions only with a new transform stamp (a move of the object or of any of its parents).
    const uint64_t changes = engine_.SceneChanges(), tags = engine_.TagChanges(), stamp = Transform::LastStamp();
    if (entry->known && entry->sceneChanges == changes && entry->tagChanges == tags && entry->stamp == stamp)
        return *entry;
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
    SortIntoCells(*entry);
    return *entry;
}

namespace {
// Fewer candidates than this are searched one by one.
constexpr size_t kCellsFrom = 64;
}  // namespace

void Battlefield::SortIntoCells(TagPositions& t) {
    t.columns = t.rows = 0;
    const std::vector<Candidate>& list = t.candidates;
    if (list.size() < kCellsFrom) return;
    float minX = list[0].position.x, maxX = minX, minZ = list[0].position.z, maxZ = minZ;
    for (const Candidate& c : list) {
        const Vector3 p = c.position;
        // Something far off or not a number: the one-by-one search, which handles anything.
        if (!(std::fabs(p.x) < 1e7f && std::fabs(p.y) < 1e7f && std::fabs(p.z) < 1e7f)) return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // About two candidates a cell, and never more cells than twice the candidates.
    const float n = static_cast<float>(list.size());
    const float width = maxX - minX, depth = maxZ - minZ;
    float cell = std::max({std::sqrt(width * depth * 2 / n), std::max(width, depth) * 2 / n, 0.5f});
    const size_t limit = 2 * list.size();
    auto count = [&](float extent) { return static_cast<size_t>(extent / cell) + 1; };
    while (count(width) * count(depth) > limit) cell *= 1.5f;
    t.cell = cell;
    t.left = minX;
    t.bottom = minZ;
    t.columns = static_cast<int>(count(width));
    t.rows = static_cast<int>(count(depth));
    const size_t cells = static_cast<size_t>(t.columns) * static_cast<size_t>(t.rows);
    // In the steps of the candidate list, so they grow only when it does.
    if (t.cellStart.capacity() < limit + 1) t.cellStart.reserve(std::max(limit, 2 * list.capacity()) + 1);
    if (t.order.capacity() < list.capacity()) t.order.reserve(list.capacity());
    t.cellStart.assign(cells + 1, 0);
    auto cellOf = [&](Vector3 p) {
        const int x = std::clamp(static_cast<int>((p.x - t.left) / cell), 0, t.columns - 1);
        const int z = std::clamp(static_cast<int>((p.z - t.bottom) / cell), 0, t.rows - 1);
        return static_cast<size_t>(z) * static_cast<size_t>(t.columns) + static_cast<size_t>(x);
    };
    for (const Candidate& c : list) ++t.cellStart[cellOf(c.position) + 1];
    for (size_t i = 1; i <= cells; ++i) t.cellStart[i] += t.cellStart[i - 1];
    t.order.assign(list.size(), 0);
    // Filled from each cell's start in candidate order, so each cell lists them ascending.
    std::vector<uint32_t>& next = t.cellStart;
    for (uint32_t i = 0; i < list.size(); ++i) t.order[next[cellOf(list[i].position)]++] = i;
    // `next` ran each cell's start up to the next cell's: shift back by one cell.
    for (size_t i = cells; i > 0; --i) t.cellStart[i] = t.cellStart[i - 1];
    t.cellStart[0] = 0;
}

GameObject* Battlefield::NearestInCells(const TagPositions& t, Vector3 from) {
    const std::vector<Candidate>& list = t.candidates;
    const float cell = t.cell;
    const int cx = std::clamp(static_cast<int>(std::floor((from.x - t.left) / cell)), 0, t.columns - 1);
    const int cz = std::clamp(static_cast<int>(std::floor((from.z - t.bottom) / cell)), 0, t.rows - 1);
    uint32_t best = 0;
    float bestDistance = 0;
    bool found = false;
    auto visit = [&](int x, int z) {
        const size_t c = static_cast<size_t>(z) * static_cast<size_t>(t.columns) + static_cast<size_t>(x);
        for (uint32_t k = t.cellStart[c]; k < t.cellStart[c + 1]; ++k) {
            const uint32_t i = t.order[k];
            const float d = (list[i].position - from).SqrMagnitude();
            // The same order as the one-by-one search: nearer, or as near and created earlier.
            if (!found || d < bestDistance || (d == bestDistance && i < best)) {
                best = i;
                bestDistance = d;
                found = true;
            }
        }
    };
    // Rings of cells round the searcher's own, until no cell left can hold anything as near.
    // The bound leaves a millimetre and a thousandth of a cell for rounding at the cell edges.
    const float slack = 1e-3f + cell * 1e-3f;
    for (int r = 0;; ++r) {
        const int x0 = cx - r, x1 = cx + r, z0 = cz - r, z1 = cz + r;
        for (int z = std::max(z0, 0); z <= std::min(z1, t.rows - 1); ++z) {
            const bool edgeRow = z == z0 || z == z1;
            for (int x = std::max(x0, 0); x <= std::min(x1, t.columns - 1); ++x)
                if (edgeRow || x == x0 || x == x1) visit(x, z);
        }
        const bool openLeft = x0 > 0, openRight = x1 < t.columns - 1, openBottom = z0 > 0, openTop = z1 < t.rows - 1;
        if (!openLeft && !openRight && !openBottom && !openTop) break;
        if (!found) continue;
        // How far the searcher is from the nearest side of the square searched that has cells
        // beyond it: nothing beyond is nearer than that across the ground, let alone in 3-D.
        float bound = 1e30f;
        if (openLeft) bound = std::min(bound, from.x - (t.left + static_cast<float>(x0) * cell));
        if (openRight) bound = std::min(bound, t.left + static_cast<float>(x1 + 1) * cell - from.x);
        if (openBottom) bound = std::min(bound, from.z - (t.bottom + static_cast<float>(z0) * cell));
        if (openTop) bound = std::min(bound, t.bottom + static_cast<float>(z1 + 1) * cell - from.z);
        bound -= slack;
        if (bound > 0 && bound * bound > bestDistance * (1 + 1e-5f)) break;
    }
    return found ? list[best].object : nullptr;
}

GameObject* Battlefield::NearestTagged(std::string_view tag, Vector3 from) {
    const TagPositions& t = Candidates(tag);
    const std::vector<Candidate>& list = t.candidates;
    if (list.empty()) return nullptr;
    if (t.columns > 0 && std::fabs(from.x) < 1e7f && std::fabs(from.z) < 1e7f && std::isfinite(from.y))
        return NearestInCells(t, from);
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
