#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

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

void Animator::OnCreate() {
    EnsureBound();
    engine().Get<AnimationSystem>().Add(this);
}

// ---------------------------------------------------------------- binding

void Animator::EnsureBound() {
    if (!everBound_ || controller.Shared() != boundRef_.Shared()) Bind(controller, everBound_);
}

void Animator::Bind(const AssetRef<AnimatorController>& c, bool keepValues) {
    std::shared_ptr<const AnimatorController> next = std::dynamic_pointer_cast<const AnimatorController>(c.Shared());
    List<Value> values;
    if (next) {
        values.resize(next->parameters.size());
        for (size_t i = 0; i < next->parameters.size(); ++i) {
            const AnimatorParameter& p = next->parameters[i];
            values[i].b = p.kind == AnimatorParameterKind::Bool && p.boolDefault;
            values[i].i = p.intDefault;
            values[i].f = p.floatDefault;
            if (!keepValues || !bound_) continue;
            int old = bound_->FindParameter(p.name);
            if (old >= 0 && bound_->parameters[static_cast<size_t>(old)].kind == p.kind)
                values[i] = values_[static_cast<size_t>(old)];
        }
    }
    values_ = std::move(values);
    bound_ = std::move(next);
    boundRef_ = c;
    controller = c;
    everBound_ = true;
    ++changes_;
    takenThisStep_.assign(bound_ ? bound_->transitions.size() : 0, 0);
    if (bound_) {
        EnterState(bound_->entry, 0);
    } else {
        state_ = -1;
        tracks_.clear();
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
    TextSet& reported = bound_ ? bound_->reportedNames : NoControllerReports();
    if (reported.find(name) != reported.end()) return;
    reported.emplace(name);
    Log::Info(text);
}

int Animator::Lookup(std::string_view name, unsigned kinds, const char* use) {
    EnsureBound();
    if (!bound_) {
        TextSet& reported = NoControllerReports();
        if (reported.find(name) == reported.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\" has no controller: parameter \"" +
                                 std::string(name) + "\" ignored");
        return -1;
    }
    int index = bound_->FindParameter(name);
    if (index < 0) {
        if (bound_->reportedNames.find(name) == bound_->reportedNames.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\": " + bound_->Path() +
                                 " has no parameter \"" + std::string(name) + "\"");
        return -1;
    }
    AnimatorParameterKind kind = bound_->parameters[static_cast<size_t>(index)].kind;
    if (!(kinds & Bit(kind))) {
        if (bound_->reportedNames.find(name) == bound_->reportedNames.end())
            ReportOnce(name, "Animator on \"" + gameObject()->Name() + "\": " + bound_->Path() + " parameter \"" +
                                 std::string(name) + "\" is a " + AnimatorParameterKindName(kind) + ", not used as " +
                                 use);
        return -1;
    }
    return index;
}

int Animator::Lookup(const AnimParam& param, unsigned kinds, const char* use) {
    EnsureBound();
    if (bound_) {
        int index = bound_->FindParameter(param);
        if (index >= 0 && (kinds & Bit(bound_->parameters[static_cast<size_t>(index)].kind))) return index;
    }
    return Lookup(param.Name(), kinds, use);  // reports what is missing or mistaken, once
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    if (i >= 0) values_[static_cast<size_t>(i)].b = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Int), "an int");
    if (i >= 0) values_[static_cast<size_t>(i)].i = value;
}

void Animator::SetFloat(std::string_view name, float value) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Float), "a float");
    if (i >= 0) values_[static_cast<size_t>(i)].f = value;
}

void Animator::SetTrigger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) values_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) values_[static_cast<size_t>(i)].b = false;
}

bool Animator::GetBool(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

int Animator::GetInteger(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Int), "an int");
    return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}

float Animator::GetFloat(std::string_view name) {
    int i = Lookup(name, Bit(AnimatorParameterKind::Float), "a float");
    return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}

void Animator::SetBool(const AnimParam& param, bool value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    if (i >= 0) values_[static_cast<size_t>(i)].b = value;
}

void Animator::SetInteger(const AnimParam& param, int value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Int), "an int");
    if (i >= 0) values_[static_cast<size_t>(i)].i = value;
}

void Animator::SetFloat(const AnimParam& param, float value) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Float), "a float");
    if (i >= 0) values_[static_cast<size_t>(i)].f = value;
}

void Animator::SetTrigger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) values_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Trigger), "a trigger");
    if (i >= 0) values_[static_cast<size_t>(i)].b = false;
}

bool Animator::GetBool(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Bool) | Bit(AnimatorParameterKind::Trigger), "a bool");
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

int Animator::GetInteger(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Int), "an int");
    return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}

float Animator::GetFloat(const AnimParam& param) {
    int i = Lookup(param, Bit(AnimatorParameterKind::Float), "a float");
    return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}

bool Animator::HasParameter(std::string_view name) {
    EnsureBound();
    return bound_ && bound_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------- states

void Animator::Play(int stateId) {
    EnsureBound();
    int s = bound_ ? bound_->FindStateById(stateId) : -1;
    if (s < 0) {
        std::string key = "#" + std::to_string(stateId);
        ReportOnce(key,
                   "Animator on \"" + gameObject()->Name() + "\": " +
                       (bound_ ? bound_->Path() + " has no state with id " : std::string("no controller to play id ")) +
                       std::to_string(stateId));
        return;
    }
    EnterState(s, 0);
    ++changes_;
}

void Animator::Play(std::string_view stateName) {
    EnsureBound();
    int s = bound_ ? bound_->FindState(stateName) : -1;
    if (s < 0) {
        std::string key = "state " + std::string(stateName);
        ReportOnce(key,
                   "Animator on \"" + gameObject()->Name() + "\": " +
                       (bound_ ? bound_->Path() + " has no state named \"" : std::string("no controller to play \"")) +
                       std::string(stateName) + "\"");
        return;
    }
    EnterState(s, 0);
    ++changes_;
}

std::string_view Animator::CurrentStateName() {
    EnsureBound();
    return bound_ && state_ >= 0 ? std::string_view(bound_->states[static_cast<size_t>(state_)].name)
                                 : std::string_view();
}

int Animator::CurrentStateId() {
    EnsureBound();
    return bound_ && state_ >= 0 ? bound_->states[static_cast<size_t>(state_)].id : -1;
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
    return bound_ ? time_ : 0.0;
}

double Animator::NormalizedTime() {
    EnsureBound();
    if (!bound_ || state_ < 0) return 0;
    return time_ / bound_->states[static_cast<size_t>(state_)].Length();
}

void Animator::EnterState(int state, float blend) {
    state_ = state;
    time_ = 0;
    freshStart_ = true;
    dirty_ = true;
    BindTracks();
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

void Animator::BindTracks() {
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.get();
    size_t n = clip ? clip->tracks.size() : 0;
    tracks_.resize(n);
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
        tracks_[i].target = t;
        if (!t) {
            std::string key = "track " + clip->name + "\n" + track.path;
            if (bound_->reportedNames.find(key) == bound_->reportedNames.end()) {
                bound_->reportedNames.emplace(key);
                Log::Error(bound_->Path() + ": clip \"" + clip->name + "\", track \"" + track.path +
                           "\": no such object under \"" + gameObject()->Name() + "\"");
            }
        }
    }
}

// ---------------------------------------------------------------- transitions

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[static_cast<size_t>(c.parameter)];
        bool isInt = bound_->parameters[static_cast<size_t>(c.parameter)].kind == AnimatorParameterKind::Int;
        bool ok = false;
        switch (c.mode) {
            case AnimatorCondition::Mode::True:
            case AnimatorCondition::Mode::Set: ok = v.b; break;
            case AnimatorCondition::Mode::False: ok = !v.b; break;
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
    const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
    double point = static_cast<double>(t.exitTime) * s.Length();
    // A looping state with an exit time below 1 is left only as its time passes the point of a
    // loop (see the advance); other exit times hold from the point on.
    if (s.Loops() && t.exitTime < 1) return t.exitTime == 0 && time_ == 0;
    return time_ >= point;
}

double Animator::NextExitPoint(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return -1;
    const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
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
    if (takenThisStep_[static_cast<size_t>(transition)]) return false;
    const AnimatorTransition& t = bound_->transitions[static_cast<size_t>(transition)];
    if (t.from < 0 && t.to == state_ && !t.canTransitionToSelf) return false;
    return ConditionsHold(t);
}

void Animator::Take(int transition) {
    const AnimatorTransition& t = bound_->transitions[static_cast<size_t>(transition)];
    takenThisStep_[static_cast<size_t>(transition)] = 1;
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorCondition::Mode::Set) values_[static_cast<size_t>(c.parameter)].b = false;
    EnterState(t.to, t.duration);
}

void Animator::TakeReadyTransitions() {
    for (int hop = 0; hop < kMaxTransitionsPerStep; ++hop) {
        int found = -1;
        for (int ti : bound_->anyStateTransitions)
            if (Eligible(ti) && ExitReadyNow(bound_->transitions[static_cast<size_t>(ti)])) {
                found = ti;
                break;
            }
        if (found < 0)
            for (int ti : bound_->states[static_cast<size_t>(state_)].transitions)
                if (Eligible(ti) && ExitReadyNow(bound_->transitions[static_cast<size_t>(ti)])) {
                    found = ti;
                    break;
                }
        if (found < 0) return;
        Take(found);
    }
}

// ---------------------------------------------------------------- advancing

bool Animator::FireEvents(double from, double to) {
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.get();
    if (!clip || clip->events.empty() || to < from) {
        freshStart_ = false;
        return true;
    }
    const uint64_t changes = changes_;
    auto fire = [&](const AnimationEvent& e, double at) {
        time_ = at;  // callbacks that ask see the event's moment
        const auto& components = gameObject()->Components();
        for (size_t i = 0; i < components.size(); ++i) components[i]->CallMethod(e.call, e.arg);
        // A callback may replace what plays, switch the animator off or its object: stop here.
        return changes_ == changes && controller.Shared() == boundRef_.Shared() && IsActiveAndEnabled();
    };
    auto crossed = [&](double at) { return (at > from || (freshStart_ && at >= from)) && at <= to; };
    if (!clip->loop) {
        for (const AnimationEvent& e : clip->events)
            if (crossed(e.time) && !fire(e, e.time)) return false;
    } else {
        double length = clip->length;
        long long first = static_cast<long long>(std::floor(from / length));
        long long last = static_cast<long long>(std::floor(to / length));
        if (last - first > kMaxLoopsPerStep) first = last - kMaxLoopsPerStep;
        for (long long k = first; k <= last; ++k)
            for (const AnimationEvent& e : clip->events) {
                double at = static_cast<double>(k) * length + e.time;
                if (crossed(at) && !fire(e, at)) return false;
            }
    }
    freshStart_ = false;
    return true;
}

void Animator::Advance(double seconds) {
    EnsureBound();
    if (!bound_ || state_ < 0) return;
    // An event callback may swap the controller; what this advance reads must outlive that.
    const std::shared_ptr<const AnimatorController> keep = bound_;
    std::fill(takenThisStep_.begin(), takenThisStep_.end(), 0);
    TakeReadyTransitions();
    double remaining = seconds > 0 ? seconds : 0;
    for (int segment = 0; remaining > 0 && segment < kMaxSegmentsPerStep; ++segment) {
        const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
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
        auto consider = [&](int ti) {
            const AnimatorTransition& t = bound_->transitions[static_cast<size_t>(ti)];
            if (!t.hasExitTime || !Eligible(ti)) return;
            double p = NextExitPoint(t);
            if (p >= 0 && p <= end && (best < 0 || p < bestPoint)) {
                best = ti;
                bestPoint = p;
            }
        };
        for (int ti : bound_->anyStateTransitions) consider(ti);
        for (int ti : s.transitions) consider(ti);
        double target = best >= 0 ? bestPoint : end;
        double used = best >= 0 ? (target - time_) / rate : remaining;
        if (!FireEvents(time_, target)) {
            Pose();
            return;
        }
        time_ = target;
        blendElapsed_ += used;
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
    if (!dirty_ || !bound_ || state_ < 0) return;
    dirty_ = false;
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.get();
    if (!clip) {
        blendDuration_ = 0;
        return;
    }
    float at = clip->loop ? static_cast<float>(std::fmod(time_, static_cast<double>(clip->length)))
                          : static_cast<float>(std::min(time_, static_cast<double>(clip->length)));
    float w = blendDuration_ > 0 ? static_cast<float>(std::min(blendElapsed_ / blendDuration_, 1.0)) : 1.0f;
    for (size_t i = 0; i < tracks_.size() && i < clip->tracks.size(); ++i) {
        Transform* target = tracks_[i].target.Get();
        if (!target) continue;
        const AnimationTrack& track = clip->tracks[i];
        const BoundTrack& b = tracks_[i];
        if (!track.position.empty()) {
            Vector3 p = AnimationTrack::Sample(track.position, at);
            target->SetLocalPosition(w < 1 ? Lerp(b.fromPosition, p, w) : p);
        }
        if (!track.rotation.empty()) {
            Quaternion q = Quaternion::Euler(AnimationTrack::Sample(track.rotation, at));
            target->SetLocalRotation(w < 1 ? Quaternion::Slerp(b.fromRotation, q, w) : q);
        }
        if (!track.scale.empty()) {
            Vector3 s = AnimationTrack::Sample(track.scale, at);
            target->SetLocalScale(w < 1 ? Lerp(b.fromScale, s, w) : s);
        }
    }
    if (w >= 1) blendDuration_ = 0;
}

// ---------------------------------------------------------------- the service

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    engine_.AddPhaseHandler(FramePhase::Animation, 0, [this] { Update(); });
}

void AnimationSystem::Add(Animator* animator) {
    for (const Ref<Animator>& a : animators_)
        if (a.Get() == animator) return;
    animators_.emplace_back(animator);
}

void AnimationSystem::Animators(std::vector<Animator*>& out) const {
    for (const Ref<Animator>& a : animators_)
        if (Animator* p = a.Get()) out.push_back(p);
}

void AnimationSystem::Update() {
    const double dt = engine_.DeltaTimeExact();
    bool gone = false;
    // Animators created by event callbacks during this pass start with the next frame.
    const size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i].Get();
        if (!a) {
            gone = true;
            continue;
        }
        if (!a->IsActiveAndEnabled()) continue;
        a->Advance(dt * std::max(0.0, static_cast<double>(a->speed)));
    }
    if (gone) std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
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
