#include "platform/animation/animation_clip_reader.h"

#include <algorithm>
#include <cmath>

namespace bh {

namespace {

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
        event->arg.i = std::fabs(event->arg.f) < 2.0e9f ? static_cast<int>(event->arg.f) : 0;
    }
    if (e.Has("int")) {
        ++args;
        if (!e["int"].Read(&event->arg.i)) return false;
        event->arg.kind = CallArg::Kind::Int;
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

bool ReadTrack(const DataValue& t, float length, AnimationTrack* track) {
    if (!t.ExpectObject({"path", "position", "rotation", "scale"}, "a track") || !t.Get("path", &track->path))
        return false;
    if (!track->path.empty()) {
        size_t start = 0;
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
    if (out->length <= 0) return v["length"].Fail("a clip's length must be more than 0 seconds");
    if (!v.Get("loop", &out->loop)) return false;
    if (v.Has("events")) {
        DataValue events = v["events"];
        if (!events.ExpectArray(0, "an array of events")) return false;
        bool ok = events.EachElement([&](size_t, const DataValue& e) {
            AnimationEvent event;
            if (!ReadEvent(e, out->length, &event)) return false;
            out->events.push_back(std::move(event));
            return true;
        });
        if (!ok) return false;
        std::stable_sort(out->events.begin(), out->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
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

bool ParseAnimationClip(const std::string& text, const std::string& file, AnimationClip* out, DataError* error) {
    DataReader reader(file, error);
    if (!reader.Parse(text)) return false;
    out->name = file;
    return ReadAnimationClip(reader.Root(), out);
}

}  // namespace bh
