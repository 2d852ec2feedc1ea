/*
 * Turns the text of an animator controller into an AnimatorController and answers its lookups by
 * name, id and handle. Reading runs in one order: parameters, clips, states, entry, transitions,
 * because conditions refer to parameters, states to clips, and the entry and transitions to
 * states. References are stored as indexes into the parameter and state lists, and Index()
 * rebuilds the lookup maps and each state's transition lists from those lists between the steps
 * and at the end. The asset loaders and the file check both go through the same two parse
 * functions, and the loaders are registered during static initialization.
 */
#include "platform/animation/animator_controller.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/animation/animation_clip_reader.h"
#include "platform/data/data_file.h"
#include "platform/data/data_reader.h"

namespace bh {

const char* AnimatorParameterKindName(AnimatorParameterKind kind) {
    switch (kind) {
        case AnimatorParameterKind::Bool: return "bool";
        case AnimatorParameterKind::Trigger: return "trigger";
        case AnimatorParameterKind::Int: return "int";
        case AnimatorParameterKind::Float: return "float";
    }
    // Reached only by a value outside the four kinds, so message text can be built from the result
    // without a null check.
    return "?";
}

// Linear interpolation between the two keys around `time`, held flat before the first key and
// after the last. The keys must be non-empty and sorted by time. With keys at 1 s (x = 0) and 3 s
// (x = 4), time 1.5 gives f = 0.5 / 2 = 0.25 and x = 1.
Vector3 AnimationTrack::Sample(const std::vector<AnimationKey>& keys, float time) {
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key strictly later than `time`. The two returns above leave `time` strictly
    // between the first and last key, so `next` is neither the beginning nor the end and `next -
    // 1` exists. Two keys at the same time make a step: with keys at 0, 1, 1 and 2, time 1 starts
    // from the second of the pair, while a moment earlier heads for the first.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    float span = b.time - a.time;
    // Keeps the division below from a zero span.
    if (span <= 0) return b.value;
    float f = (time - a.time) / span;
    return a.value + (b.value - a.value) * f;
}

// The result is a position in `parameters`, or -1 when the name is absent.
int AnimatorController::FindParameter(std::string_view name) const {
    auto it = parameterIndex_.find(name);
    return it == parameterIndex_.end() ? -1 : it->second;
}

// Gives each distinct name one id for the whole process, so two handles made from the same text
// compare and index alike in every controller.
AnimParam::AnimParam(std::string_view name) {
    // Names are never removed, and a map's keys stay where they are as it grows.
    static std::mutex lock;
    static TextMap<uint32_t> ids;
    // Held across the search and the insertion together: two threads adding names at once could
    // otherwise hand out the same id.
    std::lock_guard<std::mutex> hold(lock);
    auto it = ids.find(name);
    // The size is taken before the insertion, so ids run 0, 1, 2 without gaps in order of first
    // use. That density is what lets a controller use an id as a vector index.
    if (it == ids.end()) it = ids.emplace(std::string(name), static_cast<uint32_t>(ids.size())).first;
    name_ = it->first;
    id_ = it->second;
}

// Looks a handle up by name the first time this controller meets it and keeps the answer in
// byParam_, indexed by the handle's id. The returned reference points into that vector, so it
// holds only until a later handle makes it grow or Index() clears it.
const AnimatorController::ByParam& AnimatorController::Resolve(const AnimParam& param) const {
    const size_t id = param.Id();
    // Grows just far enough for this id: id 5 on an empty table makes six entries, and the other
    // new ones wait for their own first lookup.
    if (id >= byParam_.size()) byParam_.resize(id + 1);
    ByParam& entry = byParam_[id];
    if (entry.index == kUnresolved) {
        entry.index = FindParameter(param.Name());
        // One bit per kind, in the 1 << kind form that callers pass as a mask of accepted kinds. A
        // missing parameter gets 0, which matches no mask.
        entry.kinds = entry.index >= 0 ? 1u << static_cast<unsigned>(parameters[static_cast<size_t>(entry.index)].kind) : 0;
    }
    return entry;
}

// Tells only whether the name exists, whatever the parameter's kind.
int AnimatorController::FindParameter(const AnimParam& param) const { return Resolve(param).index; }

int AnimatorController::FindState(std::string_view name) const {
    auto it = stateIndex_.find(name);
    return it == stateIndex_.end() ? -1 : it->second;
}

// An id is the number written in the file, not a position: with states of ids 10 and 20, id 20
// gives index 1.
int AnimatorController::FindStateById(int id) const {
    auto it = stateById_.find(id);
    return it == stateById_.end() ? -1 : it->second;
}

// Rebuilds every lookup map and transition list from `parameters`, `states` and `transitions`;
// call it after changing any of them. Everything derived is cleared first, so repeated calls give
// the same result. Each transition's `from` must be negative or a valid index into `states`, since
// it is used here without a check.
void AnimatorController::Index() {
    parameterIndex_.clear();
    // Handles resolved earlier hold indexes into the old parameter list, so they must be looked up
    // again.
    byParam_.clear();
    stateIndex_.clear();
    stateById_.clear();
    // emplace keeps the first entry for a repeated key, so a duplicate would be unreachable by
    // name. ReadParameter and ReadState refuse duplicates for controllers read from text.
    for (size_t i = 0; i < parameters.size(); ++i) parameterIndex_.emplace(parameters[i].name, static_cast<int>(i));
    for (size_t i = 0; i < states.size(); ++i) {
        stateIndex_.emplace(states[i].name, static_cast<int>(i));
        stateById_.emplace(states[i].id, static_cast<int>(i));
        states[i].transitions.clear();
    }
    anyStateTransitions.clear();
    for (size_t i = 0; i < transitions.size(); ++i) {
        int from = transitions[i].from;
        // A negative `from` means the transition may leave any state; it is listed once for the
        // controller and not in each state.
        if (from < 0) anyStateTransitions.push_back(static_cast<int>(i));
        else states[static_cast<size_t>(from)].transitions.push_back(static_cast<int>(i));
    }
    // Collects, for each state, the transitions with an exit time that can leave it: those from
    // any state first, then its own, each group in file order. If transition 0 is A to B with an
    // exit time, 1 is any state to C with one, and 2 is A to C without, A's list is {1, 0}.
    for (AnimatorState& state : states) {
        state.exitTransitions.clear();
        for (int ti : anyStateTransitions)
            if (transitions[static_cast<size_t>(ti)].hasExitTime) state.exitTransitions.push_back(ti);
        for (int ti : state.transitions)
            if (transitions[static_cast<size_t>(ti)].hasExitTime) state.exitTransitions.push_back(ti);
    }
}

namespace {

// Reserved word for a transition's "from"; ReadState refuses it as a state's name so the two can't
// be confused.
constexpr const char* kAnyState = "any state";
constexpr std::string_view kClipSuffix = ".clip.json";

// Reads one condition. The parameter is looked up first because its kind decides which tests are
// allowed and which threshold field is filled. The controller's parameters must already be
// indexed.
bool ReadCondition(const DataValue& c, const AnimatorController& ctl, AnimatorCondition* out) {
    if (!c.ExpectObject({"parameter", "is", "greater", "less", "equals", "notEquals"}, "a condition") ||
        !c.Require("parameter", "a condition"))
        return false;
    std::string name;
    if (!c["parameter"].Read(&name)) return false;
    out->parameter = ctl.FindParameter(name);
    if (out->parameter < 0) return c["parameter"].Fail("no parameter named \"" + name + "\"");
    AnimatorParameterKind kind = ctl.parameters[static_cast<size_t>(out->parameter)].kind;
    // The two arrays are read with the same index, so their entries must stay in the same order.
    const char* comparisons[] = {"greater", "less", "equals", "notEquals"};
    const AnimatorCondition::Mode modes[] = {AnimatorCondition::Mode::Greater, AnimatorCondition::Mode::Less,
                                             AnimatorCondition::Mode::Equals, AnimatorCondition::Mode::NotEquals};
    const char* given = nullptr;
    for (size_t i = 0; i < 4; ++i)
        if (c.Has(comparisons[i])) {
            // `given` remembers the comparison already found, so "greater" together with "less" is
            // refused; a range takes two conditions.
            if (given) return c.Fail("a condition takes one comparison");
            given = comparisons[i];
            out->mode = modes[i];
        }
    std::string kindText = std::string("\"") + name + "\" is a " + AnimatorParameterKindName(kind);
    switch (kind) {
        case AnimatorParameterKind::Bool: {
            if (given) return c[given].Fail(kindText + ": test it with \"is\": true or false");
            if (!c.Has("is")) return c.Fail(kindText + ": test it with \"is\": true or false");
            if (!c["is"].Raw().is_boolean()) return c["is"].Fail(kindText + ": test it with \"is\": true or false");
            out->mode = c["is"].Raw().get<bool>() ? AnimatorCondition::Mode::True : AnimatorCondition::Mode::False;
            return true;
        }
        case AnimatorParameterKind::Trigger: {
            if (given) return c[given].Fail(kindText + ": it can only be tested as set");
            // "is" may be left out for a trigger, as being set is the only test it has.
            if (c.Has("is") && c["is"].Raw() != "set")
                return c["is"].Fail(kindText + ": it can only be tested as \"set\"");
            out->mode = AnimatorCondition::Mode::Set;
            return true;
        }
        case AnimatorParameterKind::Int:
        case AnimatorParameterKind::Float: {
            if (c.Has("is")) return c["is"].Fail(kindText + ": compare it with greater, less, equals or notEquals");
            if (!given) return c.Fail(kindText + ": compare it with greater, less, equals or notEquals");
            // An int threshold goes to its own field, so it is read as an integer and not by way
            // of a float.
            if (kind == AnimatorParameterKind::Int) return c[given].Read(&out->intThreshold);
            return c[given].Read(&out->threshold);
        }
    }
    return true;
}

// Reads one parameter without adding it to the controller. The duplicate check walks the list
// directly, which works because the caller appends each parameter before reading the next and the
// name map is not built yet.
bool ReadParameter(const DataValue& v, const AnimatorController& ctl, AnimatorParameter* param) {
    if (!v.ExpectObject({"name", "kind", "default"}, "a parameter") || !v.Require("name", "a parameter") ||
        !v["name"].Read(&param->name))
        return false;
    if (param->name.empty()) return v["name"].Fail("a parameter's name is empty");
    for (const AnimatorParameter& other : ctl.parameters)
        if (other.name == param->name) return v["name"].Fail("duplicate parameter \"" + param->name + "\"");
    std::string kind;
    if (!v.Require("kind", "a parameter") || !v["kind"].Read(&kind)) return false;
    if (kind == "bool") param->kind = AnimatorParameterKind::Bool;
    else if (kind == "trigger") param->kind = AnimatorParameterKind::Trigger;
    else if (kind == "int") param->kind = AnimatorParameterKind::Int;
    else if (kind == "float") param->kind = AnimatorParameterKind::Float;
    else return v["kind"].Fail("unknown kind \"" + kind + "\" (bool, trigger, int or float)");
    // Without a default, the parameter keeps the initial value its type gives it.
    if (!v.Has("default")) return true;
    DataValue d = v["default"];
    switch (param->kind) {
        case AnimatorParameterKind::Bool: return d.Read(&param->boolDefault);
        case AnimatorParameterKind::Trigger:
            // Only an explicit false is accepted, and nothing needs storing for it.
            if (!d.Raw().is_boolean() || d.Raw().get<bool>()) return d.Fail("a trigger always starts unset");
            return true;
        case AnimatorParameterKind::Int: return d.Read(&param->intDefault);
        case AnimatorParameterKind::Float: return d.Read(&param->floatDefault);
    }
    return true;
}

// Reads one state. Its clip may be an object written in place, a name from the controller's
// "clips", a model clip reference, or a clip file's path, tried in that order. A name in "clips"
// therefore wins over a file or reference spelled the same way.
bool ReadState(const DataValue& v, const AnimatorController& ctl,
               const TextMap<std::shared_ptr<const AnimationClip>>& clips, AnimatorState* state) {
    if (!v.ExpectObject({"name", "id", "clip", "speed"}, "a state") || !v.Require("name", "a state") ||
        !v["name"].Read(&state->name))
        return false;
    if (state->name.empty()) return v["name"].Fail("a state's name is empty");
    if (state->name == kAnyState) return v["name"].Fail("\"any state\" is not a state's name");
    if (!v.Require("id", "a state") || !v["id"].Read(&state->id)) return false;
    // Names and ids must both be unique, because transitions find states by name and Play can find
    // them by id.
    for (const AnimatorState& other : ctl.states) {
        if (other.name == state->name) return v["name"].Fail("duplicate state \"" + state->name + "\"");
        if (other.id == state->id)
            return v["id"].Fail("state id " + std::to_string(state->id) + " is also \"" + other.name + "\"'s");
    }
    if (v.Has("speed") && !v["speed"].ReadAtLeast(&state->speed, 0)) return false;
    // A state without a clip is valid; its clip pointer stays null, so code using it must allow
    // for that.
    if (!v.Has("clip") || v["clip"].IsNull()) return true;
    DataValue c = v["clip"];
    if (c.IsObject()) {
        auto clip = std::make_shared<AnimationClip>();
        // A clip written inside a state has no name of its own and takes the state's.
        clip->name = state->name;
        if (!ReadAnimationClip(c, clip.get())) return false;
        state->clip = std::move(clip);
        return true;
    }
    if (!c.IsText()) return c.Expected("a clip's name, a clip file's path or a clip object");
    std::string name = c.Raw().get<std::string>();
    auto it = clips.find(name);
    if (it != clips.end()) {
        state->clip = it->second;
        return true;
    }
    if (IsClipSourceReference(name)) return ResolveClipSourceReference(c, &state->clip);
    if (!std::string_view(name).ends_with(kClipSuffix))
        return c.Fail("no clip named \"" + name +
                      "\" in \"clips\" (clip files end in .clip.json, a model's clips "
                      "are \"FILE#CLIP\")");
    std::string e;
    auto a = Assets::Load(AnimationClip::kAssetType, name, &e);
    if (!a) return c.Fail("cannot load the clip file: " + e);
    state->clip = std::dynamic_pointer_cast<const AnimationClip>(a);
    return true;
}

// Reads one transition, turning its state names into indexes. States and parameters must be
// complete and indexed before this runs, so a transition can name a state that appears anywhere in
// the list.
bool ReadTransition(const DataValue& v, const AnimatorController& ctl, AnimatorTransition* t) {
    if (!v.ExpectObject({"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"}, "a transition"))
        return false;
    std::string from, to;
    if (!v.Require("from", "a transition") || !v["from"].Read(&from)) return false;
    if (from == kAnyState) {
        t->from = -1;
    } else {
        t->from = ctl.FindState(from);
        if (t->from < 0) return v["from"].Fail("no state named \"" + from + "\"");
    }
    if (!v.Require("to", "a transition") || !v["to"].Read(&to)) return false;
    t->to = ctl.FindState(to);
    if (t->to < 0) return v["to"].Fail("no state named \"" + to + "\"");
    if (v.Has("conditions")) {
        DataValue cs = v["conditions"];
        if (!cs.ExpectArray(0, "an array of conditions")) return false;
        bool ok = cs.EachElement([&](size_t, const DataValue& c) {
            AnimatorCondition condition;
            if (!ReadCondition(c, ctl, &condition)) return false;
            t->conditions.push_back(condition);
            return true;
        });
        if (!ok) return false;
    }
    if (v.Has("exitTime") && !v["exitTime"].IsNull()) {
        if (!v["exitTime"].ReadAtLeast(&t->exitTime, 0)) return false;
        // A separate flag, because 0 is a valid exit time and must differ from an absent or null
        // one.
        t->hasExitTime = true;
    }
    if (v.Has("duration") && !v["duration"].ReadAtLeast(&t->duration, 0)) return false;
    if (v.Has("canTransitionToSelf")) {
        // Refused even when the value is false: merely giving the member on a transition from a
        // named state is an error.
        if (t->from >= 0) return v["canTransitionToSelf"].Fail("only transitions from \"any state\" take this");
        if (!v["canTransitionToSelf"].Read(&t->canTransitionToSelf)) return false;
    }
    // With neither, nothing would decide when the transition is taken. An exit time alone is
    // enough.
    if (t->conditions.empty() && !t->hasExitTime) return v.Fail("a transition needs conditions or an exit time");
    return true;
}

// Reads the whole document into `out`, which should start empty since parameters, states and
// transitions are appended. On failure `out` keeps what was read so far, so callers should discard
// it.
bool ReadController(const DataValue& doc, AnimatorController* out) {
    if (!doc.ExpectObject({"parameters", "clips", "states", "entry", "transitions"}, "a controller file")) return false;

    if (doc.Has("parameters")) {
        DataValue ps = doc["parameters"];
        if (!ps.ExpectArray(0, "an array of parameters")) return false;
        bool ok = ps.EachElement([&](size_t, const DataValue& v) {
            AnimatorParameter param;
            if (!ReadParameter(v, *out, &param)) return false;
            out->parameters.push_back(std::move(param));
            return true;
        });
        if (!ok) return false;
    }
    out->Index();

    // Inline clips, by name.
    TextMap<std::shared_ptr<const AnimationClip>> clips;
    if (doc.Has("clips")) {
        DataValue cs = doc["clips"];
        if (!cs.ExpectObject()) return false;
        bool ok = cs.EachMember([&](const std::string& name, const DataValue& v) {
            // A member called "comment" is a note and is skipped, so no clip can have that name.
            if (name == "comment") return true;
            auto clip = std::make_shared<AnimationClip>();
            clip->name = name;
            // A model's clip with events of its own, or a clip written out here.
            const bool derived = v.IsObject() && v.Has("from");
            if (!(derived ? ReadDerivedClip(v, clip.get()) : ReadAnimationClip(v, clip.get()))) return false;
            clips.emplace(name, std::move(clip));
            return true;
        });
        if (!ok) return false;
    }

    if (!doc.Require("states", "a controller")) return false;
    DataValue ss = doc["states"];
    if (!ss.ExpectArray(1, "an array of states")) return false;
    bool ok = ss.EachElement([&](size_t, const DataValue& v) {
        AnimatorState state;
        if (!ReadState(v, *out, clips, &state)) return false;
        out->states.push_back(std::move(state));
        return true;
    });
    if (!ok) return false;
    // The entry and the transitions below find states, and conditions find parameters, through the
    // maps built here. The transition lists come out empty for now.
    out->Index();

    if (doc.Has("entry")) {
        std::string entry;
        if (!doc["entry"].Read(&entry)) return false;
        // Without "entry", the field keeps the value the controller was created with.
        out->entry = out->FindState(entry);
        if (out->entry < 0) return doc["entry"].Fail("no state named \"" + entry + "\"");
    }

    if (doc.Has("transitions")) {
        DataValue ts = doc["transitions"];
        if (!ts.ExpectArray(0, "an array of transitions")) return false;
        ok = ts.EachElement([&](size_t, const DataValue& v) {
            AnimatorTransition t;
            if (!ReadTransition(v, *out, &t)) return false;
            out->transitions.push_back(std::move(t));
            return true;
        });
        if (!ok) return false;
    }
    // Sorts the transitions just read into their states' lists; until this call those lists are
    // empty.
    out->Index();
    return true;
}

// Shared body of both loaders: `full` is the path opened, `shown` the one used in messages. The
// result carries an asset on success and an error text on failure, so a half-read object never
// leaves this function.
template <class T, class ParseFn>
AssetLoadResult LoadAsset(const std::string& full, const std::string& shown, ParseFn parse) {
    AssetLoadResult r;
    std::string text;
    if (!data_file::ReadText(full, &text)) {
        r.error = shown + ": cannot read the file";
        return r;
    }
    auto asset = std::make_shared<T>();
    DataError e;
    if (!parse(text, shown, asset.get(), &e)) {
        r.error = e.Text();
        return r;
    }
    r.asset = std::move(asset);
    return r;
}

}  // namespace

bool ParseAnimatorController(const std::string& text, const std::string& file, AnimatorController* out,
                             DataError* error) {
    DataReader reader(file, error);
    return reader.Parse(text) && ReadController(reader.Root(), out);
}

// Checks a file by parsing it as the loaders do and dropping the result. A controller that names
// clip files also loads those, so a broken clip file fails the controller's check too.
bool CheckAnimationFile(const std::string& fullPath, const std::string& displayName, DataError* error) {
    std::string text;
    if (!data_file::ReadText(fullPath, &text)) {
        *error = {displayName, "", "cannot read the file"};
        return false;
    }
    // The display name, not the full path, picks the parser: "walk.clip.json" is read as a clip,
    // "walk.json" as a controller.
    if (std::string_view(displayName).ends_with(kClipSuffix)) {
        AnimationClip clip;
        return ParseAnimationClip(text, displayName, &clip, error);
    }
    AnimatorController controller;
    return ParseAnimatorController(text, displayName, &controller, error);
}

// Can be called more than once and from several threads; the loaders are registered the first time
// only. Code that loads animation assets during its own static initialization can call it first,
// since the order between source files is not fixed.
void RegisterAnimationLoaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader(AnimationClip::kAssetType, [](const std::string& full, const std::string& shown) {
            return LoadAsset<AnimationClip>(full, shown, ParseAnimationClip);
        });
        Assets::RegisterLoader(AnimatorController::kAssetType, [](const std::string& full, const std::string& shown) {
            return LoadAsset<AnimatorController>(full, shown, ParseAnimatorController);
        });
    });
}

namespace {
// Scene files name controllers as asset fields, so the loaders must exist before any scene loads.
[[maybe_unused]] const bool kLoadersRegistered = (RegisterAnimationLoaders(), true);
}  // namespace

}  // namespace bh
