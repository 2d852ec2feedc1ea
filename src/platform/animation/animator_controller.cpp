#include "platform/animation/animator_controller.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"

namespace bh {

using nlohmann::json;

const char* AnimatorParameterKindName(AnimatorParameterKind kind) {
    switch (kind) {
        case AnimatorParameterKind::Bool: return "bool";
        case AnimatorParameterKind::Trigger: return "trigger";
        case AnimatorParameterKind::Int: return "int";
        case AnimatorParameterKind::Float: return "float";
    }
    return "?";
}

Vector3 AnimationTrack::Sample(const std::vector<AnimationKey>& keys, float time) {
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    float span = b.time - a.time;
    if (span <= 0) return b.value;
    float f = (time - a.time) / span;
    return a.value + (b.value - a.value) * f;
}

int AnimatorController::FindParameter(std::string_view name) const {
    auto it = parameterIndex_.find(name);
    return it == parameterIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindState(std::string_view name) const {
    auto it = stateIndex_.find(name);
    return it == stateIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindStateById(int id) const {
    auto it = stateById_.find(id);
    return it == stateById_.end() ? -1 : it->second;
}

void AnimatorController::Index() {
    parameterIndex_.clear();
    stateIndex_.clear();
    stateById_.clear();
    for (size_t i = 0; i < parameters.size(); ++i) parameterIndex_.emplace(parameters[i].name, static_cast<int>(i));
    for (size_t i = 0; i < states.size(); ++i) {
        stateIndex_.emplace(states[i].name, static_cast<int>(i));
        stateById_.emplace(states[i].id, static_cast<int>(i));
        states[i].transitions.clear();
    }
    anyStateTransitions.clear();
    for (size_t i = 0; i < transitions.size(); ++i) {
        int from = transitions[i].from;
        if (from < 0) anyStateTransitions.push_back(static_cast<int>(i));
        else states[static_cast<size_t>(from)].transitions.push_back(static_cast<int>(i));
    }
}

namespace {

constexpr const char* kAnyState = "any state";
constexpr std::string_view kClipSuffix = ".clip.json";

std::string Escape(const std::string& key) { return data_file::PointerToken(key); }

std::string KindOf(const json& v) { return v.type_name(); }

struct Reader {
    const std::string& file;
    DataError* error;

    bool Fail(const std::string& pointer, std::string message) {
        error->file = file;
        error->pointer = pointer;
        error->message = std::move(message);
        return false;
    }

    // Every key of `o` must be one of `known` (plus "comment").
    bool KnownKeys(const json& o, const std::string& ptr, std::initializer_list<const char*> known, const char* what) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == "comment") continue;
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) return Fail(ptr + "/" + Escape(it.key()), "unknown field \"" + it.key() + "\" of " + what);
        }
        return true;
    }

    bool Number(const json& v, const std::string& ptr, float* out) {
        if (!v.is_number()) return Fail(ptr, "expected a number, found " + KindOf(v));
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return Fail(ptr, "number out of range");
        *out = static_cast<float>(d);
        return true;
    }

    bool NonNegative(const json& v, const std::string& ptr, float* out) {
        if (!Number(v, ptr, out)) return false;
        if (*out < 0) return Fail(ptr, "expected a number of at least 0");
        return true;
    }

    bool Whole(const json& v, const std::string& ptr, int* out) {
        if (!v.is_number_integer()) {
            if (v.is_number()) return Fail(ptr, "expected a whole number");
            return Fail(ptr, "expected a whole number, found " + KindOf(v));
        }
        long long n = v.is_number_unsigned() && v.get<unsigned long long>() > LLONG_MAX ? LLONG_MAX : v.get<long long>();
        if (n < INT_MIN || n > INT_MAX) return Fail(ptr, "whole number out of range");
        *out = static_cast<int>(n);
        return true;
    }

    bool Text(const json& v, const std::string& ptr, std::string* out) {
        if (!v.is_string()) return Fail(ptr, "expected a text, found " + KindOf(v));
        *out = v.get<std::string>();
        return true;
    }

    bool Bool(const json& v, const std::string& ptr, bool* out) {
        if (!v.is_boolean()) return Fail(ptr, "expected a boolean, found " + KindOf(v));
        *out = v.get<bool>();
        return true;
    }

    bool Keys(const json& v, const std::string& ptr, float length, std::vector<AnimationKey>* out) {
        if (!v.is_array() || v.empty()) return Fail(ptr, "expected a non-empty array of keys");
        for (size_t i = 0; i < v.size(); ++i) {
            std::string kp = ptr + "/" + std::to_string(i);
            const json& k = v[i];
            if (!k.is_object()) return Fail(kp, "expected a key {\"time\": s, \"value\": [x, y, z]}");
            if (!KnownKeys(k, kp, {"time", "value"}, "a key")) return false;
            if (!k.contains("time")) return Fail(kp, "a key needs a \"time\"");
            if (!k.contains("value")) return Fail(kp, "a key needs a \"value\"");
            AnimationKey key;
            if (!NonNegative(k["time"], kp + "/time", &key.time)) return false;
            if (key.time > length) return Fail(kp + "/time", "key time is past the clip's length");
            if (!out->empty() && key.time <= out->back().time)
                return Fail(kp + "/time", "key times must increase");
            const json& val = k["value"];
            if (!val.is_array() || val.size() != 3) return Fail(kp + "/value", "expected an array of 3 numbers");
            float c[3];
            for (size_t j = 0; j < 3; ++j)
                if (!Number(val[j], kp + "/value/" + std::to_string(j), &c[j])) return false;
            key.value = {c[0], c[1], c[2]};
            out->push_back(key);
        }
        return true;
    }

    bool Clip(const json& v, const std::string& ptr, AnimationClip* out) {
        if (!v.is_object()) return Fail(ptr, "expected a clip object");
        if (!KnownKeys(v, ptr, {"length", "loop", "events", "tracks"}, "a clip")) return false;
        if (!v.contains("length")) return Fail(ptr, "a clip needs a \"length\" in seconds");
        if (!Number(v["length"], ptr + "/length", &out->length)) return false;
        if (out->length <= 0) return Fail(ptr + "/length", "a clip's length must be more than 0 seconds");
        if (v.contains("loop") && !Bool(v["loop"], ptr + "/loop", &out->loop)) return false;
        if (v.contains("events")) {
            const json& ev = v["events"];
            std::string ep = ptr + "/events";
            if (!ev.is_array()) return Fail(ep, "expected an array of events");
            for (size_t i = 0; i < ev.size(); ++i) {
                std::string p = ep + "/" + std::to_string(i);
                const json& e = ev[i];
                if (!e.is_object()) return Fail(p, "expected an event object");
                if (!KnownKeys(e, p, {"time", "call", "float", "int", "text"}, "an event")) return false;
                AnimationEvent event;
                if (!e.contains("time")) return Fail(p, "an event needs a \"time\"");
                if (!NonNegative(e["time"], p + "/time", &event.time)) return false;
                if (event.time > out->length) return Fail(p + "/time", "event time is past the clip's length");
                if (!e.contains("call")) return Fail(p, "an event needs a \"call\" (the operation's name)");
                if (!Text(e["call"], p + "/call", &event.call)) return false;
                if (event.call.empty()) return Fail(p + "/call", "the operation's name is empty");
                int args = 0;
                if (e.contains("float")) {
                    ++args;
                    if (!Number(e["float"], p + "/float", &event.arg.f)) return false;
                    event.arg.kind = CallArg::Kind::Float;
                    event.arg.i = std::fabs(event.arg.f) < 2.0e9f ? static_cast<int>(event.arg.f) : 0;
                }
                if (e.contains("int")) {
                    ++args;
                    if (!Whole(e["int"], p + "/int", &event.arg.i)) return false;
                    event.arg.kind = CallArg::Kind::Int;
                    event.arg.f = static_cast<float>(event.arg.i);
                }
                if (e.contains("text")) {
                    ++args;
                    if (!Text(e["text"], p + "/text", &event.arg.s)) return false;
                    event.arg.kind = CallArg::Kind::Text;
                }
                if (args > 1) return Fail(p, "an event takes at most one of \"float\", \"int\" and \"text\"");
                out->events.push_back(std::move(event));
            }
            std::stable_sort(out->events.begin(), out->events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        if (v.contains("tracks")) {
            const json& tr = v["tracks"];
            std::string tp = ptr + "/tracks";
            if (!tr.is_array()) return Fail(tp, "expected an array of tracks");
            for (size_t i = 0; i < tr.size(); ++i) {
                std::string p = tp + "/" + std::to_string(i);
                const json& t = tr[i];
                if (!t.is_object()) return Fail(p, "expected a track object");
                if (!KnownKeys(t, p, {"path", "position", "rotation", "scale"}, "a track")) return false;
                AnimationTrack track;
                if (t.contains("path")) {
                    if (!Text(t["path"], p + "/path", &track.path)) return false;
                    if (!track.path.empty()) {
                        size_t start = 0;
                        for (;;) {
                            size_t end = track.path.find('/', start);
                            std::string part = track.path.substr(start, end == std::string::npos ? std::string::npos : end - start);
                            if (part.empty()) return Fail(p + "/path", "empty name in the path \"" + track.path + "\"");
                            track.names.push_back(std::move(part));
                            if (end == std::string::npos) break;
                            start = end + 1;
                        }
                    }
                }
                if (t.contains("position") && !Keys(t["position"], p + "/position", out->length, &track.position))
                    return false;
                if (t.contains("rotation") && !Keys(t["rotation"], p + "/rotation", out->length, &track.rotation))
                    return false;
                if (t.contains("scale") && !Keys(t["scale"], p + "/scale", out->length, &track.scale)) return false;
                if (track.position.empty() && track.rotation.empty() && track.scale.empty())
                    return Fail(p, "a track needs \"position\", \"rotation\" or \"scale\" keys");
                out->tracks.push_back(std::move(track));
            }
        }
        return true;
    }

    bool Condition(const json& c, const std::string& p, const AnimatorController& ctl, AnimatorCondition* out) {
        if (!c.is_object()) return Fail(p, "expected a condition object");
        if (!KnownKeys(c, p, {"parameter", "is", "greater", "less", "equals", "notEquals"}, "a condition"))
            return false;
        if (!c.contains("parameter")) return Fail(p, "a condition needs a \"parameter\"");
        std::string name;
        if (!Text(c["parameter"], p + "/parameter", &name)) return false;
        out->parameter = ctl.FindParameter(name);
        if (out->parameter < 0) return Fail(p + "/parameter", "no parameter named \"" + name + "\"");
        AnimatorParameterKind kind = ctl.parameters[static_cast<size_t>(out->parameter)].kind;
        const char* comparisons[] = {"greater", "less", "equals", "notEquals"};
        const AnimatorCondition::Mode modes[] = {AnimatorCondition::Mode::Greater, AnimatorCondition::Mode::Less,
                                                 AnimatorCondition::Mode::Equals, AnimatorCondition::Mode::NotEquals};
        const char* given = nullptr;
        for (size_t i = 0; i < 4; ++i)
            if (c.contains(comparisons[i])) {
                if (given) return Fail(p, "a condition takes one comparison");
                given = comparisons[i];
                out->mode = modes[i];
            }
        std::string kindText = std::string("\"") + name + "\" is a " + AnimatorParameterKindName(kind);
        switch (kind) {
            case AnimatorParameterKind::Bool: {
                if (given) return Fail(p + "/" + given, kindText + ": test it with \"is\": true or false");
                if (!c.contains("is") || !c["is"].is_boolean())
                    return Fail(p + (c.contains("is") ? "/is" : ""), kindText + ": test it with \"is\": true or false");
                out->mode = c["is"].get<bool>() ? AnimatorCondition::Mode::True : AnimatorCondition::Mode::False;
                return true;
            }
            case AnimatorParameterKind::Trigger: {
                if (given) return Fail(p + "/" + given, kindText + ": it can only be tested as set");
                if (c.contains("is") && c["is"] != "set")
                    return Fail(p + "/is", kindText + ": it can only be tested as \"set\"");
                out->mode = AnimatorCondition::Mode::Set;
                return true;
            }
            case AnimatorParameterKind::Int:
            case AnimatorParameterKind::Float: {
                if (c.contains("is")) return Fail(p + "/is", kindText + ": compare it with greater, less, equals or notEquals");
                if (!given) return Fail(p, kindText + ": compare it with greater, less, equals or notEquals");
                std::string vp = p + "/" + given;
                if (kind == AnimatorParameterKind::Int) return Whole(c[given], vp, &out->intThreshold);
                return Number(c[given], vp, &out->threshold);
            }
        }
        return true;
    }

    bool Controller(const json& doc, AnimatorController* out) {
        if (!doc.is_object()) return Fail("", "expected a JSON object at the top");
        if (!KnownKeys(doc, "", {"parameters", "clips", "states", "entry", "transitions"}, "a controller file"))
            return false;

        // Parameters.
        if (doc.contains("parameters")) {
            const json& ps = doc["parameters"];
            if (!ps.is_array()) return Fail("/parameters", "expected an array of parameters");
            for (size_t i = 0; i < ps.size(); ++i) {
                std::string p = "/parameters/" + std::to_string(i);
                const json& v = ps[i];
                if (!v.is_object()) return Fail(p, "expected a parameter object");
                if (!KnownKeys(v, p, {"name", "kind", "default"}, "a parameter")) return false;
                AnimatorParameter param;
                if (!v.contains("name")) return Fail(p, "a parameter needs a \"name\"");
                if (!Text(v["name"], p + "/name", &param.name)) return false;
                if (param.name.empty()) return Fail(p + "/name", "a parameter's name is empty");
                for (const AnimatorParameter& other : out->parameters)
                    if (other.name == param.name) return Fail(p + "/name", "duplicate parameter \"" + param.name + "\"");
                if (!v.contains("kind")) return Fail(p, "a parameter needs a \"kind\" (bool, trigger, int or float)");
                std::string kind;
                if (!Text(v["kind"], p + "/kind", &kind)) return false;
                if (kind == "bool") param.kind = AnimatorParameterKind::Bool;
                else if (kind == "trigger") param.kind = AnimatorParameterKind::Trigger;
                else if (kind == "int") param.kind = AnimatorParameterKind::Int;
                else if (kind == "float") param.kind = AnimatorParameterKind::Float;
                else return Fail(p + "/kind", "unknown kind \"" + kind + "\" (bool, trigger, int or float)");
                if (v.contains("default")) {
                    const json& d = v["default"];
                    std::string dp = p + "/default";
                    switch (param.kind) {
                        case AnimatorParameterKind::Bool:
                            if (!Bool(d, dp, &param.boolDefault)) return false;
                            break;
                        case AnimatorParameterKind::Trigger:
                            if (!d.is_boolean() || d.get<bool>()) return Fail(dp, "a trigger always starts unset");
                            break;
                        case AnimatorParameterKind::Int:
                            if (!Whole(d, dp, &param.intDefault)) return false;
                            break;
                        case AnimatorParameterKind::Float:
                            if (!Number(d, dp, &param.floatDefault)) return false;
                            break;
                    }
                }
                out->parameters.push_back(std::move(param));
            }
        }
        out->Index();

        // Inline clips, by name.
        TextMap<std::shared_ptr<const AnimationClip>> clips;
        if (doc.contains("clips")) {
            const json& cs = doc["clips"];
            if (!cs.is_object()) return Fail("/clips", "expected an object of named clips");
            for (auto it = cs.begin(); it != cs.end(); ++it) {
                if (it.key() == "comment") continue;
                auto clip = std::make_shared<AnimationClip>();
                clip->name = it.key();
                if (!Clip(it.value(), "/clips/" + Escape(it.key()), clip.get())) return false;
                clips.emplace(it.key(), std::move(clip));
            }
        }

        // States.
        if (!doc.contains("states")) return Fail("/states", "a controller needs an array of states");
        const json& ss = doc["states"];
        if (!ss.is_array() || ss.empty()) return Fail("/states", "expected a non-empty array of states");
        for (size_t i = 0; i < ss.size(); ++i) {
            std::string p = "/states/" + std::to_string(i);
            const json& v = ss[i];
            if (!v.is_object()) return Fail(p, "expected a state object");
            if (!KnownKeys(v, p, {"name", "id", "clip", "speed"}, "a state")) return false;
            AnimatorState state;
            if (!v.contains("name")) return Fail(p, "a state needs a \"name\"");
            if (!Text(v["name"], p + "/name", &state.name)) return false;
            if (state.name.empty()) return Fail(p + "/name", "a state's name is empty");
            if (state.name == kAnyState) return Fail(p + "/name", "\"any state\" is not a state's name");
            if (!v.contains("id")) return Fail(p, "a state needs a numeric \"id\"");
            if (!Whole(v["id"], p + "/id", &state.id)) return false;
            for (const AnimatorState& other : out->states) {
                if (other.name == state.name) return Fail(p + "/name", "duplicate state \"" + state.name + "\"");
                if (other.id == state.id)
                    return Fail(p + "/id", "state id " + std::to_string(state.id) + " is also \"" + other.name + "\"'s");
            }
            if (v.contains("speed") && !NonNegative(v["speed"], p + "/speed", &state.speed)) return false;
            if (v.contains("clip") && !v["clip"].is_null()) {
                const json& c = v["clip"];
                std::string cp = p + "/clip";
                if (c.is_object()) {
                    auto clip = std::make_shared<AnimationClip>();
                    clip->name = state.name;
                    if (!Clip(c, cp, clip.get())) return false;
                    state.clip = std::move(clip);
                } else if (c.is_string()) {
                    std::string name = c.get<std::string>();
                    auto it = clips.find(name);
                    if (it != clips.end()) {
                        state.clip = it->second;
                    } else if (std::string_view(name).ends_with(kClipSuffix)) {
                        std::string e;
                        auto a = Assets::Load(AnimationClip::kAssetType, name, &e);
                        if (!a) return Fail(cp, "cannot load the clip file: " + e);
                        state.clip = std::dynamic_pointer_cast<const AnimationClip>(a);
                    } else {
                        return Fail(cp, "no clip named \"" + name + "\" in \"clips\" (clip files end in .clip.json)");
                    }
                } else {
                    return Fail(cp, "expected a clip's name, a clip file's path or a clip object");
                }
            }
            out->states.push_back(std::move(state));
        }
        out->Index();

        if (doc.contains("entry")) {
            std::string entry;
            if (!Text(doc["entry"], "/entry", &entry)) return false;
            out->entry = out->FindState(entry);
            if (out->entry < 0) return Fail("/entry", "no state named \"" + entry + "\"");
        }

        // Transitions.
        if (doc.contains("transitions")) {
            const json& ts = doc["transitions"];
            if (!ts.is_array()) return Fail("/transitions", "expected an array of transitions");
            for (size_t i = 0; i < ts.size(); ++i) {
                std::string p = "/transitions/" + std::to_string(i);
                const json& v = ts[i];
                if (!v.is_object()) return Fail(p, "expected a transition object");
                if (!KnownKeys(v, p, {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"},
                               "a transition"))
                    return false;
                AnimatorTransition t;
                std::string from, to;
                if (!v.contains("from")) return Fail(p, "a transition needs \"from\" (a state or \"any state\")");
                if (!Text(v["from"], p + "/from", &from)) return false;
                if (from == kAnyState) {
                    t.from = -1;
                } else {
                    t.from = out->FindState(from);
                    if (t.from < 0) return Fail(p + "/from", "no state named \"" + from + "\"");
                }
                if (!v.contains("to")) return Fail(p, "a transition needs \"to\"");
                if (!Text(v["to"], p + "/to", &to)) return false;
                t.to = out->FindState(to);
                if (t.to < 0) return Fail(p + "/to", "no state named \"" + to + "\"");
                if (v.contains("conditions")) {
                    const json& cs = v["conditions"];
                    if (!cs.is_array()) return Fail(p + "/conditions", "expected an array of conditions");
                    for (size_t j = 0; j < cs.size(); ++j) {
                        AnimatorCondition c;
                        if (!Condition(cs[j], p + "/conditions/" + std::to_string(j), *out, &c)) return false;
                        t.conditions.push_back(c);
                    }
                }
                if (v.contains("exitTime") && !v["exitTime"].is_null()) {
                    if (!NonNegative(v["exitTime"], p + "/exitTime", &t.exitTime)) return false;
                    t.hasExitTime = true;
                }
                if (v.contains("duration") && !NonNegative(v["duration"], p + "/duration", &t.duration)) return false;
                if (v.contains("canTransitionToSelf")) {
                    if (t.from >= 0)
                        return Fail(p + "/canTransitionToSelf", "only transitions from \"any state\" take this");
                    if (!Bool(v["canTransitionToSelf"], p + "/canTransitionToSelf", &t.canTransitionToSelf))
                        return false;
                }
                if (t.conditions.empty() && !t.hasExitTime)
                    return Fail(p, "a transition needs conditions or an exit time");
                out->transitions.push_back(std::move(t));
            }
        }
        out->Index();
        return true;
    }
};

bool ParseJson(const std::string& text, const std::string& file, json* doc, DataError* error) {
    std::string syntax;
    if (data_file::ParseJson(text, doc, &syntax)) return true;
    *error = {file, "", syntax};
    return false;
}

bool ReadFile(const std::string& fullPath, std::string* text) { return data_file::ReadText(fullPath, text); }


template <class T, class ParseFn>
AssetLoadResult LoadAsset(const std::string& full, const std::string& shown, ParseFn parse) {
    AssetLoadResult r;
    std::string text;
    if (!ReadFile(full, &text)) {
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

bool ParseAnimationClip(const std::string& text, const std::string& file, AnimationClip* out, DataError* error) {
    json doc;
    if (!ParseJson(text, file, &doc, error)) return false;
    out->name = file;
    Reader r{file, error};
    if (!doc.is_object()) return r.Fail("", "expected a JSON object at the top");
    return r.Clip(doc, "", out);
}

bool ParseAnimatorController(const std::string& text, const std::string& file, AnimatorController* out,
                             DataError* error) {
    json doc;
    if (!ParseJson(text, file, &doc, error)) return false;
    Reader r{file, error};
    return r.Controller(doc, out);
}

bool CheckAnimationFile(const std::string& fullPath, const std::string& displayName, DataError* error) {
    std::string text;
    if (!ReadFile(fullPath, &text)) {
        *error = {displayName, "", "cannot read the file"};
        return false;
    }
    if (std::string_view(displayName).ends_with(kClipSuffix)) {
        AnimationClip clip;
        return ParseAnimationClip(text, displayName, &clip, error);
    }
    AnimatorController controller;
    return ParseAnimatorController(text, displayName, &controller, error);
}

void RegisterAnimationLoaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader(AnimationClip::kAssetType,
                               [](const std::string& full, const std::string& shown) {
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
