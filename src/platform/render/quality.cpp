#include "platform/render/quality.h"

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/data_file.h"

namespace bh {

using nlohmann::json;
using data_file::Where;

namespace {

constexpr const char* kFile = "quality.json";

struct QualityState {
    bool loaded = false;
    std::vector<QualityLevel> levels;
    int level = 0;
    int applied = 0;
    uint64_t generation = 0;
};

std::vector<QualityLevel> BuiltInLevels() {
    return {{"High", 2.0f, true, 0, 4}, {"Medium", 1.0f, true, 0, 2}, {"Low", 0.5f, false, 1, 0}};
}

QualityState& RawState() {
    static QualityState s;
    return s;
}

QualityState& State() {
    QualityState& s = RawState();
    if (!s.loaded) Quality::Load();
    return s;
}

[[maybe_unused]] const bool kResetRegistered = [] {
    ProcessState::RegisterReset([] { RawState() = QualityState{}; });
    return true;
}();

bool ParseTable(const std::string& text, const std::string& file, std::vector<QualityLevel>* levels,
                int* defaultLevel, std::string* error) {
    auto fail = [&](const std::string& pointer, const std::string& message) {
        *error = Where(file, pointer, message);
        return false;
    };
    json doc;
    std::string why;
    if (!data_file::ParseJson(text, &doc, &why)) return fail("", why);
    if (!doc.is_object()) return fail("", "expected a JSON object at the top");
    *defaultLevel = 0;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "levels" && it.key() != "default" && it.key() != "comment")
            return fail("/" + data_file::PointerToken(it.key()), "unknown field \"" + it.key() + "\" of the quality table");
    if (!doc.contains("levels") || !doc["levels"].is_array()) return fail("/levels", "expected an array of levels");
    const json& list = doc["levels"];
    if (list.size() < 3)
        return fail("/levels", "needs at least 3 levels, has " + std::to_string(list.size()));
    levels->clear();
    for (size_t i = 0; i < list.size(); ++i) {
        std::string at = "/levels/" + std::to_string(i);
        const json& l = list[i];
        if (!l.is_object()) return fail(at, std::string("expected an object, found ") + l.type_name());
        QualityLevel q;
        for (auto it = l.begin(); it != l.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            std::string p = at + "/" + data_file::PointerToken(k);
            auto wrong = [&](const char* what) { return fail(p, std::string("expected ") + what + ", found " + v.type_name()); };
            if (k == "name") {
                if (!v.is_string()) return wrong("a text");
                q.name = v.get<std::string>();
            } else if (k == "lodBias") {
                if (!v.is_number()) return wrong("a number");
                q.lodBias = v.get<float>();
                if (!(q.lodBias > 0)) return fail(p, "lodBias must be greater than 0");
            } else if (k == "shadows") {
                if (!v.is_boolean()) return wrong("a boolean");
                q.shadows = v.get<bool>();
            } else if (k == "textureQuality") {
                if (!v.is_number_integer()) return wrong("a whole number");
                q.textureQuality = v.get<int>();
                if (q.textureQuality < 0 || q.textureQuality > 3) return fail(p, "textureQuality must be 0..3");
            } else if (k == "antiAliasing") {
                if (!v.is_number_integer()) return wrong("a whole number");
                q.antiAliasing = v.get<int>();
                if (q.antiAliasing != 0 && q.antiAliasing != 2 && q.antiAliasing != 4 && q.antiAliasing != 8)
                    return fail(p, "antiAliasing must be 0, 2, 4 or 8");
            } else if (k != "comment") {
                return fail(p, "unknown field \"" + k + "\" of a quality level");
            }
        }
        if (q.name.empty()) return fail(at + "/name", "every level needs a name");
        levels->push_back(std::move(q));
    }
    if (doc.contains("default")) {
        const json& d = doc["default"];
        if (!d.is_number_integer()) return fail("/default", std::string("expected a whole number, found ") + d.type_name());
        long long v = d.get<long long>();
        if (v < 0 || v >= static_cast<long long>(levels->size()))
            return fail("/default", "no level " + std::to_string(v) + " (the table has " +
                                        std::to_string(levels->size()) + ")");
        *defaultLevel = static_cast<int>(v);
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
    QualityState& s = RawState();
    s.loaded = true;
    s.levels = std::move(levels);
    s.level = def;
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
        if (!error.empty()) Log::Error(error + " (using the built-in quality levels)");
        s.levels = BuiltInLevels();
        s.level = s.applied = 0;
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

const QualityLevel& Quality::Current() { return State().levels[static_cast<size_t>(State().level)]; }

const QualityLevel& Quality::At(int index) {
    QualityState& s = State();
    return s.levels[static_cast<size_t>(Clamp(index, 0, static_cast<int>(s.levels.size()) - 1))];
}

}  // namespace bh
