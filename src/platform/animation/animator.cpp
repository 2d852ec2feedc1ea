#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"

namespace bh {

namespace {

// Bounds on the work of one advance, so a tiny looping clip or a cycle of transitions with an
// enormous frame cannot stall the frame. Far beyond anything a frame of real content needs.
constexpr int kMaxTransitionsPerStep = 16;
constexpr int kMaxSegmentsPerStep = 256;
constexpr long long kMaxLoopsPerStep = 64;

constexpr unsigned Bit(AnimatorParameterKind k) { return 1u << static_cast<unsigned>(k); }

constexpr size_t kLine = 64;

// True when sampling the keys gives the very same value at every time: one key, or keys of one
// value whose interpolation gives it back exactly (finite, and no -0, which a + (b - a) * f
// turns into +0).
bool HoldsStill(const std::vector<AnimationKey>& keys) {
    if (keys.size() <= 1) return true;
    auto plain = [](float v) { return std::isfinite(v) && !(v == 0 && std::signbit(v)); };
    const Vector3 first = keys.front().value;
    if (!plain(first.x) || !plain(first.y) || !plain(first.z)) return false;
    for (const AnimationKey& k : keys)
        if (std::memcmp(&k.value, &first, sizeof first) != 0) return false;
    return true;
}

// Parameter names used on animators without a controller, reported once each.
TextSet& NoControllerReports() {
    static TextSet s;
    return s;
}

}  // namespace

BH_REGISTER(Animator)
void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller);
    t.Field("speed", &Animator::speed);
}

void* Animator::operator new(size_t bytes) {
    // Pool blocks are aligned to 16: take a line more and start at the next line. The byte
    // before the object keeps how far that was.
    auto* raw = static_cast<unsigned char*>(pool::Allocate(bytes + kLine));
    const size_t skip = kLine - reinterpret_cast<uintptr_t>(raw) % kLine;
    unsigned char* object = raw + skip;
    object[-1] = static_cast<unsigned char>(skip);
    return object;
}

void Animator::operator delete(void* block, size_t bytes) noexcept {
    auto* object = static_cast<unsigned char*>(block);
    pool::Free(object - object[-1], bytes + kLine);
}

void Animator::OnCreate() {
    EnsureBound();
    system_ = &engine().Get<AnimationSystem>();
    system_->Add(this);
}

void Animator::OnDestroyed() {
    if (system_) system_->Remove(this);
    system_ = nullptr;
}

Animator::~Animator() { UnwatchTracks(); }

// ---------------------------------------------------------------- binding

void Animator::Bind(const AssetRef<AnimatorController>& c, bool keepValues) {
    std::shared_ptr<const AnimatorController> next = std::dynamic_pointer_cast<const AnimatorController>(c.Shared());
    // The new values are worked out beside the old ones, which the kept ones are read from.
    const uint32_t oldBits = bits_;
    List<uint64_t> oldExtra = std::move(extraBits_);
    List<Number> oldNumbers = std::move(numbers_);
    const std::shared_ptr<const AnimatorController> old = bound_;
    auto oldFlag = [&](size_t i) {
        return i < 32 ? ((oldBits >> i) & 1u) != 0 : ((oldExtra[(i - 32) / 64] >> ((i - 32) % 64)) & 1u) != 0;
    };
    bits_ = 0;
    extraBits_.clear();
    numbers_.clear();
    if (next) {
        const size_t n = next->parameters.size();
        if (n > 32) extraBits_.assign((n - 32 + 63) / 64, 0);
        numbers_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const AnimatorParameter& p = next->parameters[i];
            const bool isInt = p.kind == AnimatorParameterKind::Int;
            bool flag = p.kind == AnimatorParameterKind::Bool && p.boolDefault;
            Number number{};
            if (isInt) number.i = p.intDefault;
            else number.f = p.floatDefault;
            if (keepValues && old) {
                int o = old->FindParameter(p.name);
                if (o >= 0 && old->parameters[static_cast<size_t>(o)].kind == p.kind) {
                    flag = oldFlag(static_cast<size_t>(o));
                    number = oldNumbers[static_cast<size_t>(o)];
                }
            }
            if (flag) SetFlag(static_cast<int>(i), true);
            numbers_[i] = number;
        }
    }
    bound_ = std::move(next);
    ctl_ = bound_.get();
    boundRef_ = c;
    boundAsset_ = c.Shared().get();
    controller = c;
    everBound_ = true;
    ++changes_;
    takenThisStep_.assign(ctl_ ? ctl_->transitions.size() : 0, 0);
    anyTaken_ = false;
    if (ctl_) {
        EnterState(ctl_->entry, 0);
    } else {
        state_ = -1;
        UnwatchTracks();
        tracks_.clear();
        tracksPending_ = false;
        onePose_ = false;
        poseObject_ = nullptr;
        blendDuration_ = 0;
    }
}

void Animator::SetController(AssetRef<AnimatorController> c) {
    EnsureBound();
    if (c.Shared() == boundRef_.Shared()) return;
    controller = c;
    Bind(c, true);
}

// ---------------------------------------------------------------- parameters

void Animator::ReportOnce(std::string_view name, const std::string& text) {
    TextSet& reported = ctl_ ? ctl_->reportedNames : NoControllerReports();
    if (reported.find(name) != reported.end()) return;
    reported.emplace(name);
    Log::Info(text);
}

int Animator::Lookup(std::string_view name, unsigned kinds, const char* use) {
    EnsureBound();
    if (!ctl_) {
        TextSet& reported = NoControllerReports();
        if (reported.find(name) == reported.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\" has no controller: parameter \"" +
                                 std::string(name) + "\" ignored");
        return -1;
    }
    int index = ctl_->FindParameter(name);
    if (index < 0) {
        if (ctl_->reportedNames.find(name) == ctl_->reportedNames.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\": " + ctl_->Path() + " has no parameter \"" +
                                 std::string(name) + "\"");
        return -1;
    }
    AnimatorParameterKind kind = ctl_->parameters[static_cast<size_t>(index)].kind;
    if (!(kinds & Bit(kind))) {
        if (ctl_->reportedNames.find(name) == ctl_->reportedNames.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\": " + ctl_->Path() + " parameter \"" +
                                 std::string(name) + "\" is a " + AnimatorParameterKindName(kind) + ", not used as " +
                                 use);
        return -1;
    }
    return index;
}

void Animator::SetFlag(int index, bool value) {
    const auto i = static_cast<unsigned>(index);
    if (i < 32) {
        const uint32_t bit = uint32_t{1} << i;
        if (((bits_ & bit) != 0) == value) return;
        bits_ ^= bit;
    } else {
        uint64_t& word = extraBits_[(i - 32) / 64];
        const uint64_t bit = uint64_t{1} << ((i - 32) % 64);
        if (((word & bit) != 0) == value) return;
        word ^= bit;
    }
    quiet_ = false;
}

void Animator::SetNumber(int index, Number value, bool isInt) {
    Number& n = numbers_[static_cast<size_t>(index)];
    // Conditions compare values, so only another value (or a NaN) can make a transition ready.
    if (isInt ? n.i != value.i : n.f != value.f) quiet_ = false;
    n = value;
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    if (i >= 0) SetFlag(i, value);
}

void Animator::SetInteger(std::string_view name, int value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Int), "an int");
    if (i >= 0) SetNumber(i, Number{.i = value}, true);
}

void Animator::SetFloat(std::string_view name, float value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Float), "a float");
    if (i >= 0) SetNumber(i, Number{.f = value}, false);
}

void Animator::SetTrigger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) SetFlag(i, true);
}

void Animator::ResetTrigger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) SetFlag(i, false);
}

bool Animator::GetBool(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    return i >= 0 && Flag(i);
}

int Animator::GetInteger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Int), "an int");
    return i >= 0 ? numbers_[static_cast<size_t>(i)].i : 0;
}

float Animator::GetFloat(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Float), "a float");
    return i >= 0 ? numbers_[static_cast<size_t>(i)].f : 0.0f;
}

void Animator::SetBool(const AnimParam& param, bool value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    if (i >= 0) SetFlag(i, value);
}

void Animator::SetInteger(const AnimParam& param, int value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Int), "an int");
    if (i >= 0) SetNumber(i, Number{.i = value}, true);
}

void Animator::SetFloat(const AnimParam& param, float value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Float), "a float");
    if (i >= 0) SetNumber(i, Number{.f = value}, false);
}

void Animator::SetTrigger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) SetFlag(i, true);
}

void Animator::ResetTrigger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) SetFlag(i, false);
}

bool Animator::GetBool(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    return i >= 0 && Flag(i);
}

int Animator::GetInteger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Int), "an int");
    return i >= 0 ? numbers_[static_cast<size_t>(i)].i : 0;
}

float Animator::GetFloat(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Float), "a float");
    return i >= 0 ? numbers_[static_cast<size_t>(i)].f : 0.0f;
}

bool Animator::HasParameter(std::string_view name) {
    EnsureBound();
    return ctl_ && ctl_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------- states

void Animator::Play(int stateId) {
    EnsureBound();
    int s = ctl_ ? ctl_->FindStateById(stateId) : -1;
    if (s < 0) {
        std::string key = "#" + std::to_string(stateId);
        ReportOnce(key,
                   "Animator on \"" + gameObject()->Name() + "\": " +
                       (ctl_ ? ctl_->Path() + " has no state with id " : std::string("no controller to play id ")) +
                       std::to_string(stateId));
        return;
    }
    EnterState(s, 0);
    ++changes_;
}

void Animator::Play(std::string_view stateName) {
    EnsureBound();
    int s = ctl_ ? ctl_->FindState(stateName) : -1;
    if (s < 0) {
        std::string key = "state " + std::string(stateName);
        ReportOnce(key, "Animator on \"" + gameObject()->Name() + "\": " +
                            (ctl_ ? ctl_->Path() + " has no state named \"" : std::string("no controller to play \"")) +
                            std::string(stateName) + "\"");
        return;
    }
    EnterState(s, 0);
    ++changes_;
}

std::string_view Animator::CurrentStateName() {
    EnsureBound();
    return ctl_ && state_ >= 0 ? std::string_view(ctl_->states[static_cast<size_t>(state_)].name) : std::string_view();
}

int Animator::CurrentStateId() {
    EnsureBound();
    return ctl_ && state_ >= 0 ? ctl_->states[static_cast<size_t>(state_)].id : -1;
}

bool Animator::IsInState(std::string_view name) {
    std::string_view current = CurrentStateName();
    return !current.empty() && current == name;
}

bool Animator::IsInTransition() {
    EnsureBound();
    return blendDuration_ > 0;
}

double Animator::StateTime() {
    EnsureBound();
    return ctl_ ? time_ : 0.0;
}

double Animator::NormalizedTime() {
    EnsureBound();
    if (!ctl_ || state_ < 0) return 0;
    return time_ / ctl_->states[static_cast<size_t>(state_)].Length();
}

void Animator::EnterState(int state, float blend, bool bindLater) {
    state_ = state;
    quiet_ = false;
    time_ = 0;
    freshStart_ = true;
    dirty_ = true;
    held_ = false;
    // A state taken inside an advance is often left again in the same advance (a shot's clip
    // ends and the next shot starts): its objects are found when something first needs them.
    tracksPending_ = bindLater && blend <= 0;
    if (!tracksPending_) BindTracks();
    if (blend > 0) {
        // The destination blends in from the pose its tracks' objects hold at the switch.
        for (BoundTrack& b : tracks_) {
            if (Transform* t = b.target.Get()) {
                b.fromPosition = t->LocalPosition();
                b.fromRotation = t->LocalRotation();
                b.fromScale = t->LocalScale();
            }
        }
        blendDuration_ = blend;
        blendElapsed_ = 0;
    } else {
        blendDuration_ = 0;
    }
}

void Animator::UnwatchTracks() {
    for (BoundTrack& b : tracks_)
        if (Transform* t = b.target.Get()) t->Unwatch(&moved_);
}

void Animator::BindTracks() {
    UnwatchTracks();
    held_ = false;
    stillClip_ = true;
    const AnimationClip* clip = ctl_->states[static_cast<size_t>(state_)].clip.get();
    size_t n = clip ? clip->tracks.size() : 0;
    tracks_.resize(n);
    size_t moving = 0;  // tracks with an object that do not hold still
    bool moverWatched = false;
    for (size_t i = 0; i < n; ++i) {
        const AnimationTrack& track = clip->tracks[i];
        Transform* t = transform();
        for (const std::string& name : track.names) {
            Transform* next = nullptr;
            for (Transform* child : t->Children())
                if (child->gameObject()->Name() == name) {
                    next = child;
                    break;
                }
            t = next;
            if (!t) break;
        }
        BoundTrack& b = tracks_[i];
        b.target = t;
        b.object = t;
        b.watched = t && t->Watch(&moved_);
        // A track is left unwritten only while its object is watched for other writers.
        b.still = b.watched && HoldsStill(track.position) && HoldsStill(track.rotation) && HoldsStill(track.scale);
        if (t) stillClip_ = stillClip_ && b.still;
        if (t && !b.still && moving++ == 0) {
            poseTrack_ = static_cast<uint32_t>(i);
            moverWatched = b.watched;
        }
        if (!t) {
            std::string key = "track " + clip->name + "\n" + track.path;
            if (ctl_->reportedNames.find(key) == ctl_->reportedNames.end()) {
                ctl_->reportedNames.emplace(key);
                Log::Error(ctl_->Path() + ": clip \"" + clip->name + "\", track \"" + track.path +
                           "\": no such object under \"" + gameObject()->Name() + "\"");
            }
        }
    }
    onePose_ = moving == 1 && moverWatched;
    poseObject_ = onePose_ ? tracks_[poseTrack_].object : nullptr;
}

// ---------------------------------------------------------------- transitions

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        bool ok = false;
        if (c.mode == AnimatorCondition::Mode::True || c.mode == AnimatorCondition::Mode::Set ||
            c.mode == AnimatorCondition::Mode::False) {
            ok = Flag(c.parameter) == (c.mode != AnimatorCondition::Mode::False);
            if (!ok) return false;
            continue;
        }
        const Number& v = numbers_[static_cast<size_t>(c.parameter)];
        bool isInt = ctl_->parameters[static_cast<size_t>(c.parameter)].kind == AnimatorParameterKind::Int;
        switch (c.mode) {
            case AnimatorCondition::Mode::True:
            case AnimatorCondition::Mode::Set:
            case AnimatorCondition::Mode::False: break;
            case AnimatorCondition::Mode::Greater: ok = isInt ? v.i > c.intThreshold : v.f > c.threshold; break;
            case AnimatorCondition::Mode::Less: ok = isInt ? v.i < c.intThreshold : v.f < c.threshold; break;
            case AnimatorCondition::Mode::Equals: ok = isInt ? v.i == c.intThreshold : v.f == c.threshold; break;
            case AnimatorCondition::Mode::NotEquals: ok = isInt ? v.i != c.intThreshold : v.f != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitReadyNow(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return true;
    const AnimatorState& s = ctl_->states[static_cast<size_t>(state_)];
    double point = static_cast<double>(t.exitTime) * s.Length();
    // A looping state with an exit time below 1 is left only as its time passes the point of a
    // loop (see the advance); other exit times hold from the point on.
    if (s.Loops() && t.exitTime < 1) return t.exitTime == 0 && time_ == 0;
    return time_ >= point;
}

double Animator::NextExitPoint(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return -1;
    const AnimatorState& s = ctl_->states[static_cast<size_t>(state_)];
    double length = s.Length();
    double n = t.exitTime;
    if (!s.Loops() || n >= 1) {
        double point = n * length;
        return point > time_ ? point : -1;
    }
    double k = std::floor(time_ / length - n) + 1;
    double point = (k + n) * length;
    if (point <= time_) point += length;
    return point;
}

bool Animator::Eligible(int transition) const {
    if (anyTaken_ && takenThisStep_[static_cast<size_t>(transition)]) return false;
    const AnimatorTransition& t = ctl_->transitions[static_cast<size_t>(transition)];
    if (t.from < 0 && t.to == state_ && !t.canTransitionToSelf) return false;
    return ConditionsHold(t);
}

void Animator::Take(int transition) {
    const AnimatorTransition& t = ctl_->transitions[static_cast<size_t>(transition)];
    takenThisStep_[static_cast<size_t>(transition)] = 1;
    anyTaken_ = true;
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorCondition::Mode::Set) SetFlag(c.parameter, false);
    EnterState(t.to, t.duration, true);
}

void Animator::TakeReadyTransitions() {
    for (int hop = 0; hop < kMaxTransitionsPerStep; ++hop) {
        int found = -1;
        if (quiet_) {
            // Only a transition with an exit time can have become ready: time has moved.
            for (int ti : ctl_->states[static_cast<size_t>(state_)].exitTransitions)
                if (ExitReadyNow(ctl_->transitions[static_cast<size_t>(ti)]) && Eligible(ti)) {
                    found = ti;
                    break;
                }
        } else {
            for (int ti : ctl_->anyStateTransitions)
                if (Eligible(ti) && ExitReadyNow(ctl_->transitions[static_cast<size_t>(ti)])) {
                    found = ti;
                    break;
                }
            if (found < 0)
                for (int ti : ctl_->states[static_cast<size_t>(state_)].transitions)
                    if (Eligible(ti) && ExitReadyNow(ctl_->transitions[static_cast<size_t>(ti)])) {
                        found = ti;
                        break;
                    }
            // With nothing taken earlier in the step, nothing was left out for having been taken.
            if (found < 0 && !anyTaken_) quiet_ = true;
        }
        if (found < 0) return;
        Take(found);
    }
}

// ---------------------------------------------------------------- advancing

bool Animator::FireEvents(double from, double to) {
    // The controller outlives this pass (see `keep`), and so does its state's clip.
    const std::shared_ptr<const AnimationClip>& clipRef = ctl_->states[static_cast<size_t>(state_)].clip;
    const AnimationClip* clip = clipRef.get();
    if (!clip || clip->events.empty() || to < from) {
        freshStart_ = false;
        return true;
    }
    // Taken at the first event that fires: a callback may swap the controller, and what this
    // pass reads must outlive that.
    std::shared_ptr<const AnimatorController> keep;
    uint64_t changes = 0;
    auto fire = [&](size_t event, double at) {
        if (!keep) {
            BindPendingTracks();  // as the state's objects were before any callback
            keep = bound_;
            changes = changes_;
        }
        time_ = at;  // callbacks that ask see the event's moment
        CallEvent(clipRef, event);
        // A callback may replace what plays, switch the animator off or its object: stop here.
        return changes_ == changes && controller.Shared().get() == boundAsset_ && IsActiveAndEnabled();
    };
    auto crossed = [&](double at) { return (at > from || (freshStart_ && at >= from)) && at <= to; };
    const size_t events = clip->events.size();
    if (!clip->loop) {
        for (size_t k = 0; k < events; ++k)
            if (crossed(clip->events[k].time) && !fire(k, clip->events[k].time)) return false;
    } else {
        double length = clip->length;
        long long first = static_cast<long long>(std::floor(from / length));
        long long last = static_cast<long long>(std::floor(to / length));
        if (last - first > kMaxLoopsPerStep) first = last - kMaxLoopsPerStep;
        for (long long loop = first; loop <= last; ++loop)
            for (size_t k = 0; k < events; ++k) {
                double at = static_cast<double>(loop) * length + clip->events[k].time;
                if (crossed(at) && !fire(k, at)) return false;
            }
    }
    freshStart_ = false;
    return true;
}

void Animator::CallEvent(const std::shared_ptr<const AnimationClip>& clip, size_t index) {
    const AnimationEvent& e = clip->events[index];
    GameObject* g = gameObject();
    const auto& components = g->Components();
    if (receiversClip_ != clip || receiversChanges_ != g->ComponentChanges()) {
        // Who receives which event, found by name once for this clip and these components.
        receiversClip_ = clip;
        receiversChanges_ = g->ComponentChanges();
        receivers_.clear();
        for (size_t k = 0; k < clip->events.size(); ++k)
            for (size_t i = 0; i < components.size(); ++i)
                if (const MethodInfo* m = components[i]->Type().FindMethod(clip->events[k].call))
                    receivers_.push_back(
                        {static_cast<uint32_t>(k), static_cast<uint32_t>(i), components[i].get(), m});
    }
    for (size_t r = 0; r < receivers_.size(); ++r) {
        const Receiver receiver = receivers_[r];  // a callback may find the receivers again
        if (receiver.event != index) {
            if (receiver.event > index) return;
            continue;
        }
        receiver.method->invoke(receiver.component, e.arg);
        if (receiversChanges_ != g->ComponentChanges() || receiversClip_ != clip) {
            // The callback added or removed components: the rest are called by name, from the
            // next place on, in the list as it now stands.
            for (size_t i = receiver.index + 1; i < components.size(); ++i) components[i]->CallMethod(e.call, e.arg);
            return;
        }
    }
}

void Animator::Advance(double seconds) {
    EnsureBound();
    if (!ctl_ || state_ < 0) return;
    if (anyTaken_) {
        std::fill(takenThisStep_.begin(), takenThisStep_.end(), 0);
        anyTaken_ = false;
    }
    TakeReadyTransitions();
    double remaining = seconds > 0 ? seconds : 0;
    for (int segment = 0; remaining > 0 && segment < kMaxSegmentsPerStep; ++segment) {
        const AnimatorState& s = ctl_->states[static_cast<size_t>(state_)];
        if (s.speed <= 0) {
            // The state is frozen; a blend into it still runs on animator time.
            if (blendDuration_ > 0) {
                blendElapsed_ += remaining;
                dirty_ = true;
            }
            break;
        }
        double rate = s.speed;
        double end = time_ + remaining * rate;
        // The earliest exit point this advance reaches, any-state transitions first on ties.
        int best = -1;
        double bestPoint = 0;
        for (int ti : s.exitTransitions) {
            if (!Eligible(ti)) continue;
            double p = NextExitPoint(ctl_->transitions[static_cast<size_t>(ti)]);
            if (p >= 0 && p <= end && (best < 0 || p < bestPoint)) {
                best = ti;
                bestPoint = p;
            }
        }
        double target = best >= 0 ? bestPoint : end;
        double used = best >= 0 ? (target - time_) / rate : remaining;
        if (!FireEvents(time_, target)) {
            Pose();
            return;
        }
        time_ = target;
        if (blendDuration_ > 0) blendElapsed_ += used;
        dirty_ = true;
        remaining = best >= 0 ? remaining - used : 0;
        if (best >= 0 && Eligible(best)) {
            Take(best);
            TakeReadyTransitions();
        }
    }
    Pose();
}

void Animator::Pose() {
    BindPendingTracks();
    if (!dirty_ || !ctl_ || state_ < 0) return;
    dirty_ = false;
    const AnimationClip* clip = ctl_->states[static_cast<size_t>(state_)].clip.get();
    if (!clip) {
        blendDuration_ = 0;
        return;
    }
    float w = blendDuration_ > 0 ? static_cast<float>(std::min(blendElapsed_ / blendDuration_, 1.0)) : 1.0f;
    // Tracks that hold still already hold their value, when the last pose was at full weight and
    // nothing else has written their objects since.
    const bool fresh = !moved_;  // this pose's own writes set moved_ as they go
    const bool hold = w >= 1 && held_ && fresh;
    if (hold && stillClip_) return;
    float at = clip->loop ? static_cast<float>(std::fmod(time_, static_cast<double>(clip->length)))
                          : static_cast<float>(std::min(time_, static_cast<double>(clip->length)));
    if (hold && onePose_) {
        // Only the one moving track needs writing, and its object is kept on this line.
        if (poseObject_) PoseTrack(clip->tracks[poseTrack_], *poseObject_, at, 1, nullptr);
        blendDuration_ = 0;
        moved_ = false;  // this pose's own writes
        return;
    }
    for (size_t i = 0; i < tracks_.size() && i < clip->tracks.size(); ++i) {
        BoundTrack& b = tracks_[i];
        if (hold && b.still) continue;
        // A watched object that nothing else touched since the last pose is still there.
        Transform* target = b.watched && fresh ? b.object : (b.object = b.target.Get());
        if (target) PoseTrack(clip->tracks[i], *target, at, w, &b);
    }
    if (onePose_) poseObject_ = tracks_[poseTrack_].object;
    if (w >= 1) blendDuration_ = 0;
    held_ = w >= 1;
    moved_ = false;  // this pose's own writes
}

void Animator::PoseTrack(const AnimationTrack& track, Transform& target, float at, float w, const BoundTrack* from) {
    if (!track.position.empty()) {
        Vector3 p = AnimationTrack::Sample(track.position, at);
        target.SetLocalPosition(w < 1 ? Lerp(from->fromPosition, p, w) : p);
    }
    if (!track.rotation.empty()) {
        Quaternion q = Quaternion::Euler(AnimationTrack::Sample(track.rotation, at));
        target.SetLocalRotation(w < 1 ? Quaternion::Slerp(from->fromRotation, q, w) : q);
    }
    if (!track.scale.empty()) {
        Vector3 s = AnimationTrack::Sample(track.scale, at);
        target.SetLocalScale(w < 1 ? Lerp(from->fromScale, s, w) : s);
    }
}

// ---------------------------------------------------------------- the service

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    engine_.AddPhaseHandler(FramePhase::Animation, 0, [this] { Update(); });
}

void AnimationSystem::Add(Animator* animator) {
    for (Animator* a : animators_)
        if (a == animator) return;
    animators_.push_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
    auto it = std::find(animators_.begin(), animators_.end(), animator);
    if (it == animators_.end()) return;
    *it = nullptr;
    gone_ = true;
}

void AnimationSystem::Animators(std::vector<Animator*>& out) const {
    for (Animator* a : animators_)
        if (a) out.push_back(a);
}

void AnimationSystem::Update() {
    const double dt = engine_.DeltaTimeExact();
    // Animators created by event callbacks during this pass start with the next frame.
    const size_t n = animators_.size();
    // With many animators neither they nor the objects they pose are in the cache: each is asked
    // for ahead of its advance, the animator's line four ahead, then (two ahead, once that line
    // is in) the line of the object its pose writes: a transform's placement is its second line.
    constexpr size_t kAhead = 4, kNear = 2;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            if (const Animator* next = animators_[i + kAhead])
                __builtin_prefetch(reinterpret_cast<const char*>(next) + kLine);
        if (i + kNear < n)
            if (const Animator* near = animators_[i + kNear]; near && near->onePose_ && !near->moved_)
                if (const Transform* object = near->poseObject_)
                    __builtin_prefetch(reinterpret_cast<const char*>(object) + kLine, 1);
        Animator* a = animators_[i];
        if (!a) continue;
        // The engine tells an animator when it starts and stops being active and enabled; one
        // that was not told so is asked (one whose destruction is pending, say).
        if (!a->live_ && !a->IsActiveAndEnabled()) continue;
        a->Advance(dt * std::max(0.0, static_cast<double>(a->speed)));
    }
    if (gone_) {
        std::erase(animators_, nullptr);
        gone_ = false;
    }
}

namespace {
// The headless snapshot lists each animator's state, so runs can check what content plays.
[[maybe_unused]] const bool kSnapshotSection =
    (snapshot_json::AddSection(
         "animators",
         [](Engine& engine) {
             nlohmann::json list = nlohmann::json::array();
             if (AnimationSystem* system = engine.Find<AnimationSystem>()) {
                 std::vector<Animator*> animators;
                 system->Animators(animators);
                 for (Animator* a : animators) {
                     list.push_back({{"object", a->gameObject()->Id()},
                                     {"name", a->gameObject()->Name()},
                                     {"state", std::string(a->CurrentStateName())},
                                     {"normalizedTime", FloatJson(static_cast<float>(a->NormalizedTime()))}});
                 }
             }
             return list;
         }),
     true);
}  // namespace

}  // namespace bh
