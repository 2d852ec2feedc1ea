#pragma once
// Animation data: clips (length, looping, events, transform tracks) and controllers (parameters,
// states, transitions). Both are read-only assets loaded from JSON under content/; the format is
// documented in docs/animation-format.md. Parsing is safe off the game thread (background loads).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/text_hash.h"
#include "platform/data/data_error.h"

namespace bh {

// A named call from a clip at a moment of it, into the components of the animator's object.
struct AnimationEvent {
    float time = 0;    // seconds into the clip, 0..length
    std::string call;  // the operation's registered name
    CallArg arg;       // none, or one float / int / text (a float also carries its int and back)
};

struct AnimationKey {
    float time = 0;  // seconds into the clip
    Vector3 value;   // position, Euler angles in degrees (pitch, yaw, roll), or scale
};

// Keyframes of one object under the animator's object, found by a path of names.
struct AnimationTrack {
    std::string path;                                     // "Arm/Hand"; "" is the animator's own object
    std::vector<std::string> names;                       // the path split at '/'
    std::vector<AnimationKey> position, rotation, scale;  // each may be empty; times ascending

    // Linear between keys, the first/last value before/after them. `keys` must not be empty.
    static Vector3 Sample(const std::vector<AnimationKey>& keys, float time);
};

class AnimationClip final : public Asset {
public:
    static constexpr const char* kAssetType = "AnimationClip";
    std::string name;  // the key in the controller's "clips", or the file's path
    float length = 1;  // seconds, > 0
    bool loop = false;
    std::vector<AnimationEvent> events;  // in time order (file order among equal times)
    std::vector<AnimationTrack> tracks;
};

enum class AnimatorParameterKind { Bool, Trigger, Int, Float };
const char* AnimatorParameterKindName(AnimatorParameterKind kind);

// A parameter name that code sets often, looked up by name once per controller and by index
// after that. Keep one per name as a constant:
//
//   const AnimParam kMoving{"Moving"};
//   anim->SetBool(kMoving, true);
//
// Making one takes a lock and a lookup in a process-wide table of names (so do it once, not per
// frame); copying one is free.
class AnimParam {
public:
    explicit AnimParam(std::string_view name);
    std::string_view Name() const { return name_; }
    // A small number given to each distinct name, in the order they are first made.
    uint32_t Id() const { return id_; }

private:
    std::string_view name_;  // the table's copy, which lives as long as the process
    uint32_t id_ = 0;
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Bool;
    bool boolDefault = false;  // Bool; a trigger always starts unset
    int intDefault = 0;
    float floatDefault = 0;
};

struct AnimatorCondition {
    enum class Mode { True, False, Set, Greater, Less, Equals, NotEquals };
    int parameter = 0;  // index into the controller's parameters
    Mode mode = Mode::True;
    float threshold = 0;   // Float comparisons
    int intThreshold = 0;  // Int comparisons
};

struct AnimatorTransition {
    int from = -1;  // state index; -1: from any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 0;                // normalized time of the source state (1 = one clip length)
    float duration = 0;                // seconds of animator time over which the destination blends in
    bool canTransitionToSelf = false;  // any-state transitions only
};

// An asset that holds clips of its own (a model file's node animations). A controller names one
// of its clips as "FILE#CLIP" ("models/soldier.glb#Run"), as a state's clip or as the "from" of
// a clip in "clips" that adds its own events; the file loads as the asset type registered for
// its extension.
class ClipSource {
public:
    virtual ~ClipSource() = default;
    // The clip with that name; null when there is none.
    virtual std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const = 0;
};
// Files ending in `extension` (".glb") load as `assetType` when a controller names a clip in
// them; the asset must be a ClipSource. Registered by the module that owns the type.
void RegisterClipSourceType(std::string_view extension, std::string_view assetType);

struct AnimatorState {
    std::string name;
    int id = 0;
    std::shared_ptr<const AnimationClip> clip;  // null: an empty state with a nominal 1-s length
    float speed = 1;                            // clip seconds per animator second, >= 0
    std::vector<int> transitions;               // indices into the controller's, in file order
    // The transitions with an exit time that can leave this state: the any-state ones, then
    // its own, each in file order (the order they are tried in).
    std::vector<int> exitTransitions;

    float Length() const { return clip ? clip->length : 1.0f; }
    bool Loops() const { return clip && clip->loop; }
};

class AnimatorController final : public Asset {
public:
    static constexpr const char* kAssetType = "AnimatorController";
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;  // indices into transitions, in file order
    int entry = 0;                         // state index

    // Index of a parameter or state, -1 when there is none.
    int FindParameter(std::string_view name) const;
    // The same by handle: by name the first time for this controller, by index after that
    // (game thread only).
    int FindParameter(const AnimParam& param) const;
    // By handle, when its kind is one of `kinds` (a bit mask of 1 << kind); -1 otherwise. After
    // the first time, one read of a small table.
    int FindParameter(const AnimParam& param, unsigned kinds) const {
        const size_t id = param.Id();
        const ByParam& entry =
            id < byParam_.size() && byParam_[id].index != kUnresolved ? byParam_[id] : Resolve(param);
        return (entry.kinds & kinds) ? entry.index : -1;
    }
    int FindState(std::string_view name) const;
    int FindStateById(int id) const;
    // Builds the lookup tables; called once parsing is done.
    void Index();

    // Names already reported as missing or of the wrong kind (game thread only): each is
    // logged once per controller.
    mutable TextSet reportedNames;

private:
    TextMap<int> parameterIndex_;
    // Parameter index and kind (as a bit, 0 for none) by AnimParam id; kUnresolved until asked for.
    static constexpr int kUnresolved = -2;
    struct ByParam {
        int index = kUnresolved;
        unsigned kinds = 0;
    };
    const ByParam& Resolve(const AnimParam& param) const;
    mutable std::vector<ByParam> byParam_;
    TextMap<int> stateIndex_;
    std::unordered_map<int, int> stateById_;
};

// Parses a controller or clip from text; `file` names it in errors. Referenced clip files are
// loaded through the asset cache. False with the file, JSON pointer and problem on failure.
bool ParseAnimatorController(const std::string& text, const std::string& file, AnimatorController* out,
                             DataError* error);
bool ParseAnimationClip(const std::string& text, const std::string& file, AnimationClip* out, DataError* error);
// Reads and checks a file by full path: a clip when its name ends in ".clip.json", otherwise a
// controller (for `bridgehead lint`).
bool CheckAnimationFile(const std::string& fullPath, const std::string& displayName, DataError* error);

// Registers the "AnimatorController" and "AnimationClip" loaders (done at start-up; calling it
// again does nothing).
void RegisterAnimationLoaders();

}  // namespace bh
