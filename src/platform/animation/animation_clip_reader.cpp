/*
 * Turns parsed JSON into animation clips, checking times, paths and names as it goes, so that the
 * animator can use the result without checking again. A clip comes either from its own object,
 * with length, events and tracks, or from a "FILE#CLIP" reference whose data is copied and may
 * gain further events. Length is settled before events and tracks are read, because their times
 * are checked against it. Reading stops at the first problem, which is recorded on the value that
 * caused it, and the output may then be partly filled. References depend on a table of file
 * extensions that must be registered before they are resolved.
 */
#include "platform/animation/animation_clip_reader.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bh {

namespace {

// Appends keys as they pass, so the last one in `out` is the one the next is compared with. Times
// run from 0 to the clip's length, both allowed, and strictly increase: with length 1, the times
// 0, 0.5, 0.5 fail at the third key.
bool ReadKeys(const DataValue& v, float length, std::vector<AnimationKey>* out) {
    if (!v.ExpectArray(1, "an array of keys")) return false;
    return v.EachElement([&](size_t, const DataValue& k) {
        AnimationKey key;
        if (!k.ExpectObject({"time", "value"}, "a key") || !k.Require("time", "a key") ||
            !k.Require("value", "a key") || !k["time"].ReadAtLeast(&key.time, 0) || !k["value"].Read(&key.value))
            return false;
        if (key.time > length) return k["time"].Fail("key time is past the clip's length");
        if (!out->empty() && key.time <= out->back().time) return k["time"].Fail("key times must increase");
        out->push_back(key);
        return true;
    });
}

bool ReadEvent(const DataValue& e, float length, AnimationEvent* event) {
    if (!e.ExpectObject({"time", "call", "float", "int", "text"}, "an event") || !e.Require("time", "an event") ||
        !e["time"].ReadAtLeast(&event->time, 0))
        return false;
    if (event->time > length) return e["time"].Fail("event time is past the clip's length");
    if (!e.Require("call", "an event") || !e["call"].Read(&event->call)) return false;
    if (event->call.empty()) return e["call"].Fail("the operation's name is empty");
    int args = 0;
    if (e.Has("float")) {
        ++args;
        if (!e["float"].Read(&event->arg.f)) return false;
        event->arg.kind = CallArg::Kind::Float;
        // A float argument also gets an integer form, cut toward zero: 2.7 gives 2 and -2.7 gives
        // -2. Converting a float outside int's range is undefined, so magnitudes from 2.0e9 up,
        // and NaN, give 0.
        event->arg.i = std::fabs(event->arg.f) < 2.0e9f ? static_cast<int>(event->arg.f) : 0;
    }
    if (e.Has("int")) {
        ++args;
        if (!e["int"].Read(&event->arg.i)) return false;
        event->arg.kind = CallArg::Kind::Int;
        // The float form of a large integer is rounded: 16777217 becomes 16777216.
        event->arg.f = static_cast<float>(event->arg.i);
    }
    if (e.Has("text")) {
        ++args;
        if (!e["text"].Read(&event->arg.s)) return false;
        event->arg.kind = CallArg::Kind::Text;
    }
    if (args > 1) return e.Fail("an event takes at most one of \"float\", \"int\" and \"text\"");
    return true;
}

// Adds to the events already in `out`, which lets a derived clip keep its source's events;
// `out->length` must be set first.
bool ReadEvents(const DataValue& events, AnimationClip* out) {
    if (!events.ExpectArray(0, "an array of events")) return false;
    bool ok = events.EachElement([&](size_t, const DataValue& e) {
        AnimationEvent event;
        if (!ReadEvent(e, out->length, &event)) return false;
        out->events.push_back(std::move(event));
        return true;
    });
    if (!ok) return false;
    // The animator fires events in list order within a loop, so they must be sorted by time. A
    // stable sort keeps the written order for equal times: A at 0.5, B at 0.2, C at 0.5 become B,
    // A, C.
    std::stable_sort(out->events.begin(), out->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return true;
}

struct ClipSourceTypes {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> byExtension;  // extension, asset type
};

// Built on first use, so registration works even from another file's static initializers.
ClipSourceTypes& SourceTypes() {
    static ClipSourceTypes types;
    return types;
}

// The asset type files of that name load as, or "" when no type holds clips.
std::string SourceTypeOf(std::string_view file) {
    ClipSourceTypes& t = SourceTypes();
    std::lock_guard<std::mutex> hold(t.lock);
    // The comparison is case-sensitive and the first registered match wins. A name that is nothing
    // but the extension does not count as a file.
    for (const auto& [extension, type] : t.byExtension)
        if (file.size() > extension.size() && file.ends_with(extension)) return type;
    return {};
}

bool ReadTrack(const DataValue& t, float length, AnimationTrack* track) {
    if (!t.ExpectObject({"path", "position", "rotation", "scale"}, "a track") || !t.Get("path", &track->path))
        return false;
    // An empty path leaves `names` empty, which the animator takes as its own object.
    if (!track->path.empty()) {
        size_t start = 0;
        // Splits at each slash: "Hips/Spine" gives "Hips" and "Spine". A leading, trailing or
        // doubled slash yields an empty part and is refused.
        for (;;) {
            size_t end = track->path.find('/', start);
            std::string part = track->path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (part.empty()) return t["path"].Fail("empty name in the path \"" + track->path + "\"");
            track->names.push_back(std::move(part));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (t.Has("position") && !ReadKeys(t["position"], length, &track->position)) return false;
    if (t.Has("rotation") && !ReadKeys(t["rotation"], length, &track->rotation)) return false;
    if (t.Has("scale") && !ReadKeys(t["scale"], length, &track->scale)) return false;
    if (track->position.empty() && track->rotation.empty() && track->scale.empty())
        return t.Fail("a track needs \"position\", \"rotation\" or \"scale\" keys");
    return true;
}

}  // namespace

bool ReadAnimationClip(const DataValue& v, AnimationClip* out) {
    if (!v.ExpectObject({"length", "loop", "events", "tracks"}, "a clip") || !v.Require("length", "a clip") ||
        !v["length"].Read(&out->length))
        return false;
    // The animator divides by the length to find the loop it is in, so zero cannot be let through.
    if (out->length <= 0) return v["length"].Fail("a clip's length must be more than 0 seconds");
    if (!v.Get("loop", &out->loop)) return false;
    if (v.Has("events") && !ReadEvents(v["events"], out)) return false;
    if (v.Has("tracks")) {
        DataValue tracks = v["tracks"];
        if (!tracks.ExpectArray(0, "an array of tracks")) return false;
        return tracks.EachElement([&](size_t, const DataValue& t) {
            AnimationTrack track;
            if (!ReadTrack(t, out->length, &track)) return false;
            out->tracks.push_back(std::move(track));
            return true;
        });
    }
    return true;
}

bool IsClipSourceReference(std::string_view name) { return name.find('#') != std::string_view::npos; }

bool ResolveClipSourceReference(const DataValue& v, std::shared_ptr<const AnimationClip>* out) {
    std::string text;
    if (!v.Read(&text)) return false;
    // The last '#' separates the two, so a file name may contain one but a clip name may not:
    // "a#b.glb#Run" is clip "Run" of "a#b.glb".
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos) return v.Fail("\"" + text + "\" names no model's clip (\"FILE#CLIP\")");
    const std::string file = text.substr(0, hash), name = text.substr(hash + 1);
    if (file.empty() || name.empty()) return v.Fail("\"" + text + "\" needs a file and a clip: \"FILE#CLIP\"");
    const std::string type = SourceTypeOf(file);
    if (type.empty()) return v.Fail("\"" + file + "\" is not a kind of file that holds clips (a model: .glb, .gltf)");
    std::string error;
    std::shared_ptr<Asset> asset = Assets::Load(type, file, &error);
    if (!asset) return v.Fail("cannot load the model: " + (error.empty() ? file : error));
    // The registered type only says how to load the file; whether the loaded asset can supply
    // clips is checked here.
    const auto* source = dynamic_cast<const ClipSource*>(asset.get());
    if (!source) return v.Fail("\"" + file + "\" holds no clips");
    std::shared_ptr<const AnimationClip> clip = source->FindClip(name);
    if (!clip) return v.Fail(file + " has no animation named \"" + name + "\"");
    *out = std::move(clip);
    return true;
}

bool ReadDerivedClip(const DataValue& v, AnimationClip* out) {
    if (!v.ExpectObject({"from", "loop", "events"}, "a clip taken from a model") || !v.Require("from", "a clip"))
        return false;
    std::shared_ptr<const AnimationClip> source;
    if (!ResolveClipSourceReference(v["from"], &source)) return false;
    // The source clip is shared and const, so its data is copied before anything is added. The
    // length also bounds the new events: on a 1.2 second clip, one at 1.5 is refused.
    out->length = source->length;
    out->tracks = source->tracks;
    out->events = source->events;
    // The source's own loop setting is deliberately not carried over.
    out->loop = false;
    if (!v.Get("loop", &out->loop)) return false;
    if (v.Has("events") && !ReadEvents(v["events"], out)) return false;
    return true;
}

// Registering an extension again replaces its asset type in place, so each extension has one entry
// and keeps its position in the search order.
void RegisterClipSourceType(std::string_view extension, std::string_view assetType) {
    ClipSourceTypes& t = SourceTypes();
    std::lock_guard<std::mutex> hold(t.lock);
    for (auto& [e, type] : t.byExtension)
        if (e == extension) {
            type = assetType;
            return;
        }
    t.byExtension.emplace_back(std::string(extension), std::string(assetType));
}

bool ParseAnimationClip(const std::string& text, const std::string& file, AnimationClip* out, DataError* error) {
    DataReader reader(file, error);
    if (!reader.Parse(text)) return false;
    // The file name becomes the clip's name, which the animator uses in its reports of tracks
    // without an object.
    out->name = file;
    return ReadAnimationClip(reader.Root(), out);
}

}  // namespace bh
