/*
 * Keeps one process-wide quality table with the chosen level and the level whose expensive
 * settings are applied. The public getters and SetLevel go through State(), which loads the table
 * on first use, while the loading code works on RawState(). Text is parsed into local values and
 * replaces the table only when all of it is valid. Changes raise a generation count that callers
 * can compare with one they kept.
 */
#include "platform/render/quality.h"

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"

namespace bh {

using data_file::Where;

namespace {

constexpr const char* kFile = "quality.json";

struct QualityState {
    bool loaded = false;
    std::vector<QualityLevel> levels;
    int level = 0;
    // Trails `level` while an expensive change waits to be applied.
    int applied = 0;
    uint64_t generation = 0;
};

std::vector<QualityLevel> BuiltInLevels() {
    // Values follow the field order of QualityLevel, so reordering that struct changes their
    // meaning. "Low" has a bias of 0.5, no shadows, half-size textures, no multisampling and hard
    // shadow edges.
    return {{"High", 2.0f, true, 0, 4, 2}, {"Medium", 1.0f, true, 0, 2, 1}, {"Low", 0.5f, false, 1, 0, 0}};
}

QualityState& RawState() {
    static QualityState s;
    return s;
}

QualityState& State() {
    QualityState& s = RawState();
    // Load() must use RawState(): `loaded` is still false while it runs, so calling State() from
    // there would recurse without end.
    if (!s.loaded) Quality::Load();
    return s;
}

[[maybe_unused]] const bool kResetRegistered = [] {
    // The fresh state has `loaded` false, so the next use reads the table again.
    ProcessState::RegisterReset([] { RawState() = QualityState{}; });
    return true;
}();

bool ParseTable(const std::string& text, const std::string& file, std::vector<QualityLevel>* levels, int* defaultLevel,
                std::string* error) {
    DataError e;
    DataReader reader(file, &e);
    auto read = [&] {
        if (!reader.Parse(text)) return false;
        DataValue root = reader.Root();
        *defaultLevel = 0;
        if (!root.ExpectObject({"levels", "default"}, "the quality table")) return false;
        DataValue list = root["levels"];
        if (!list.ExpectArray(0, "an array of levels")) return false;
        if (list.Size() < 3) return list.Fail("needs at least 3 levels, has " + std::to_string(list.Size()));
        levels->clear();
        bool ok = list.EachElement([&](size_t, const DataValue& l) {
            QualityLevel q;
            if (!l.ExpectObject({"name", "lodBias", "shadows", "textureQuality", "antiAliasing", "shadowSoftness"},
                                "a quality level") ||
                !l.Get("name", &q.name) || !l.Get("lodBias", &q.lodBias) || !l.Get("shadows", &q.shadows) ||
                !l.Get("textureQuality", &q.textureQuality, 0, 3) || !l.Get("antiAliasing", &q.antiAliasing) ||
                !l.Get("shadowSoftness", &q.shadowSoftness, 0, 2))
                return false;
            // Written as a negation so that NaN, which fails every comparison, is refused as well.
            if (!(q.lodBias > 0)) return l["lodBias"].Fail("expected a number above 0");
            if (q.antiAliasing != 0 && q.antiAliasing != 2 && q.antiAliasing != 4 && q.antiAliasing != 8)
                return l["antiAliasing"].Fail("expected 0, 2, 4 or 8, found " + std::to_string(q.antiAliasing));
            if (q.name.empty()) return l["name"].Fail("every level needs a name");
            levels->push_back(std::move(q));
            return true;
        });
        if (!ok) return false;
        // Has to come after the levels, since their number sets the upper bound: three levels
        // allow a default of 0 to 2.
        return root.Get("default", defaultLevel, 0, static_cast<int>(levels->size()) - 1);
    };
    if (!read()) {
        *error = e.Text();
        return false;
    }
    return true;
}

}  // namespace

bool Quality::LoadText(const std::string& text, const std::string& file, std::string* error) {
    std::vector<QualityLevel> levels;
    int def = 0;
    std::string e;
    if (!ParseTable(text, file, &levels, &def, &e)) {
        if (error) *error = e;
        return false;
    }
    // Nothing shared has been touched up to here, which is how a failed parse leaves the old table
    // in force.
    QualityState& s = RawState();
    s.loaded = true;
    s.levels = std::move(levels);
    s.level = def;
    // A newly loaded table starts with no expensive change pending.
    s.applied = def;
    ++s.generation;
    return true;
}

bool Quality::Load() {
    QualityState& s = RawState();
    std::string full, error, text;
    bool ok = false;
    if (!ResolveContentPath(kFile, &full, &error)) {
        error = Where(kFile, "", error);
    } else if (!data_file::ReadText(full, &text)) {
        // No table at all (a test's own content folder): the built-in one, without complaint.
        error.clear();
    } else {
        ok = LoadText(text, kFile, &error);
    }
    if (!ok) {
        // An empty error means that the file could not be read, which is not reported; path and
        // parse failures arrive with text.
        if (!error.empty()) Log::Error(error + " (using the built-in quality levels)");
        s.levels = BuiltInLevels();
        s.level = s.applied = 0;
        // Set on failure too, or each later State() call would try the file again.
        s.loaded = true;
        ++s.generation;
    }
    return ok;
}

int Quality::Level() { return State().level; }
int Quality::Count() { return static_cast<int>(State().levels.size()); }
int Quality::AppliedExpensiveLevel() { return State().applied; }
uint64_t Quality::Generation() { return State().generation; }

void Quality::SetLevel(int index, bool applyExpensiveChanges) {
    QualityState& s = State();
    int last = static_cast<int>(s.levels.size()) - 1;
    if (index < 0 || index > last) {
        int clamped = Clamp(index, 0, last);
        Log::Error("quality level " + std::to_string(index) + " does not exist (0.." + std::to_string(last) +
                   "); using " + std::to_string(clamped));
        index = clamped;
    }
    bool changed = index != s.level;
    s.level = index;
    // From level 0 with 0 applied, SetLevel(2, false) gives level 2, applied 0. SetLevel(2, true)
    // then leaves the level alone but moves applied to 2, and still counts as a change.
    if (applyExpensiveChanges && s.applied != index) {
        s.applied = index;
        changed = true;
    }
    if (changed) ++s.generation;
}

std::vector<std::string> Quality::Names() {
    std::vector<std::string> out;
    for (const QualityLevel& l : State().levels) out.push_back(l.name);
    return out;
}

// Follows the chosen level, not the applied one, so antiAliasing here can differ from what is in
// force. The reference points into the table and ends when a table is loaded again.
const QualityLevel& Quality::Current() { return State().levels[static_cast<size_t>(State().level)]; }

const QualityLevel& Quality::At(int index) {
    QualityState& s = State();
    // Clamps without the error line that SetLevel writes.
    return s.levels[static_cast<size_t>(Clamp(index, 0, static_cast<int>(s.levels.size()) - 1))];
}

}  // namespace bh
