#pragma once
// The graphics quality level: an index into the project's quality table, content/quality.json,
// index 0 the highest. The level is the platform's own setting for the whole process (it is
// not stored in the preferences and survives scene changes).
//
//   { "default": 0,
//     "levels": [ { "name": "High", "lodBias": 2, "shadows": true, "textureQuality": 0, "antiAliasing": 4,
//                   "shadowSoftness": 2 },
//                 ... ] }
//
// The table needs at least three levels. A broken table logs one error naming the file and the
// place, and the built-in table (High, Medium, Low) is used instead; so is a content folder
// without a table (no error: the built-in table is a complete one).
#include <cstdint>
#include <string>
#include <vector>

namespace bh {

struct QualityLevel {
    std::string name;
    float lodBias = 1;       // multiplies screen-relative heights in the level-of-detail choice
    bool shadows = true;     // directional-light shadows drawn
    int textureQuality = 0;  // 0 full-size textures, 1 half, 2 quarter, 3 eighth
    int antiAliasing = 0;    // multisample count: 0, 2, 4 or 8 (an expensive change)
    int shadowSoftness = 1;  // shadow edges: 0 hard, 1 a small filter, 2 wide and soft
};

class Quality {
public:
    // The current level's index.
    static int Level();
    // Sets the level. An index outside 0..Count()-1 is clamped, with an error line. The cheap
    // settings take effect at once; the expensive ones (antiAliasing: the drawing surface is
    // rebuilt) only when `applyExpensiveChanges`, else they wait for a later call that applies.
    // Setting the current level again changes nothing, unless it applies pending changes.
    static void SetLevel(int index, bool applyExpensiveChanges);
    static int Count();
    // The levels' names, index 0 first.
    static std::vector<std::string> Names();
    // The current level's settings.
    static const QualityLevel& Current();
    static const QualityLevel& At(int index);  // clamped
    // The level whose expensive settings are in force.
    static int AppliedExpensiveLevel();
    // Goes up whenever the level or the applied expensive settings change.
    static uint64_t Generation();

    // (Re)reads content/quality.json and goes to its default level. False when the file is
    // broken (with an error line) or absent; the built-in table is used then.
    static bool Load();
    // Reads a table from text; `file` names it in errors. False leaves the table as it was.
    static bool LoadText(const std::string& text, const std::string& file, std::string* error);
};

}  // namespace bh
