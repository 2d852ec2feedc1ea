#pragma once
// The battlefield service: what troops, movers and spawners ask of the scene as a whole — the
// nearest object of a tag, the medics on the field — and the running tally of the fight that
// the headless snapshot shows (section "troops").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace bh {

class Medic;

class Battlefield final : public Service {
public:
    explicit Battlefield(Engine& engine);
    ~Battlefield() override;

    // The active object tagged `tag` nearest to `from` (straight-line, all three axes); of equally
    // near ones the first created. Null when there is none. Searches read a list of the tag's
    // active objects and their positions, taken again only once something in the scene moved or
    // an object came, went, was switched on or off or changed its tag: the troops' searches in one
    // frame share it.
    GameObject* NearestTagged(std::string_view tag, Vector3 from);

    // Medics register while they exist, in creation order. Adding twice is once.
    void AddMedic(Medic* medic);
    void RemoveMedic(Medic* medic);
    // Every existing medic, active or not; callers skip inactive ones.
    const std::vector<Medic*>& Medics() const { return medics_; }

    // The tally of the fight since the engine started.
    struct Tally {
        int falls = 0;          // troops whose health ran out while on their feet
        int injuries = 0;       // falls that left the troop injured
        int heals = 0;          // injured troops healed by a medic
        int deaths = 0;         // troops killed outright by a fall
        int bleedOuts = 0;      // injured troops that died unhealed
        int weaponDrops = 0;    // weapon pickups left by the dead
        int spawnerSpawns = 0;  // copies sent by Spawners
        int randomSpawns = 0;   // copies sent by RandomSpawners
        int explosions = 0;     // air-strike explosions switched on
    };
    Tally tally;
    // The part of the tally of one side: troops tagged `tag` (its "Injured" suffix dropped).
    Tally& SideTally(std::string_view tag);
    const std::vector<std::pair<std::string, Tally>>& Sides() const { return sides_; }

private:
    struct Candidate {
        Vector3 position;
        GameObject* object;
    };
    // The active objects of one tag in creation order, as they were when the figures below were
    // those of the engine and the transforms; with many of them, also sorted into square cells
    // of the ground (x and z), so a search looks only at the cells near it.
    struct TagPositions {
        std::string tag;
        uint64_t sceneChanges = 0;
        uint64_t tagChanges = 0;
        uint64_t stamp = 0;
        bool known = false;
        std::vector<Candidate> candidates;
        // The cells: none while `columns` is 0. Cell (x, z) holds the candidates whose indices are
        // order[cellStart[z * columns + x] .. cellStart[z * columns + x + 1]), ascending.
        float cell = 0, left = 0, bottom = 0;
        int columns = 0, rows = 0;
        std::vector<uint32_t> cellStart;
        std::vector<uint32_t> order;
    };
    TagPositions& Candidates(std::string_view tag);
    static void SortIntoCells(TagPositions& t);
    static GameObject* NearestInCells(const TagPositions& t, Vector3 from);

    Engine& engine_;
    std::vector<Medic*> medics_;
    std::vector<GameObject*> scratch_;
    std::vector<TagPositions> tagPositions_;
    std::vector<std::pair<std::string, Tally>> sides_;
};

}  // namespace bh
