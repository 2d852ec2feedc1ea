#include "troops/ai.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "combat/gun.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/prefetch.h"
#include "platform/scene/scene_manager.h"
#include "troops/ai_anim_events.h"
#include "troops/battlefield.h"
#include "troops/medic.h"
#include "troops/objective_zone.h"
#include "troops/turn.h"

namespace bh {

int AI::number = 0;
bool AI::following = false;
std::shared_ptr<ObjectiveList> AI::objectives;

namespace {

constexpr const char* kIntroScene = "Level 1";
constexpr float kTurnRate = 180;                 // degrees per second of game time
constexpr float kFacing = 0.8f;                  // cosine: about 36.87 degrees either side
constexpr float kHealReach = 2;                  // metres from medic to patient to start healing
constexpr float kArrival = 3;                    // metres of path left that count as arrived in an objective
constexpr double kBleedOut = 20;                 // game seconds an injured troop lives unhealed
constexpr int kInjuryCeiling = 30;               // a fall draw 0..30 of 0..99 leaves the troop injured
constexpr int kDropFloor = 66;                   // a death draw 66..99 drops the weapon
constexpr const char* kHealEvent = "HealOther";  // the heal clip's event
// A heal whose clip could not be found on any model lasts at most this long (game seconds).
constexpr double kHealFallback = 3;
// Beyond the heal clip's length: the frame the trigger waits for the animation phase, a blend.
constexpr double kHealGrace = 0.5;

// The models' animator parameters.
const AnimParam kStartingParam{"Starting"};
const AnimParam kRandomStartParam{"RandomStart"};
const AnimParam kFightingParam{"Fighting"};
const AnimParam kFireParam{"Fire"};
const AnimParam kHealingParam{"Healing"};
const AnimParam kMovingParam{"Moving"};
const AnimParam kCrouchParam{"Crouch"};
const AnimParam kProneParam{"Prone"};
const AnimParam kDirectionParam{"Direction"};
const AnimParam kAngleParam{"Angle"};
const AnimParam kInjuredParam{"Injured"};
const AnimParam kBeenHealedParam{"BeenHealed"};
const AnimParam kDeadParam{"Dead"};

const bool kResetRegistered = [] {
    ProcessState::RegisterReset(&AI::ResetStatics);
    return true;
}();

// The start pose for a draw r of 1..99: 1-4 give 4, 5 gives 5, 6-9 give 7, 10-99 give r div 10.
int StartPose(int r) {
    if (r <= 4) return 4;
    if (r == 5) return 5;
    if (r <= 9) return 7;
    return r / 10;
}

AI* TroopOf(const Transform* t) { return t ? t->gameObject()->GetComponent<AI>() : nullptr; }

// What the kept pointers of AI wait on: the deletions of the types they point at. Each count
// only grows, so an equal sum means each is the same.
struct KeptCounts {
    const uint64_t* agents;
    const uint64_t* animators;
    const uint64_t* troops;
    const uint64_t* guns;
};
uint64_t KeptEpoch() {
    static const KeptCounts counts{&NavAgent::StaticType().deletions, &Animator::StaticType().deletions,
                                   &AI::StaticType().deletions, &Gun::StaticType().deletions};
    return *counts.agents + *counts.animators + *counts.troops + *counts.guns;
}

// A tag's characters and its length plus one in the top byte; 0 for a tag too long to keep.
uint64_t PackTag(const std::string& tag) {
    if (tag.size() > 7) return 0;
    uint64_t packed = 0;
    std::memcpy(&packed, tag.data(), tag.size());
    return packed | (uint64_t{tag.size() + 1} << 56);
}

// A model's animator is written, and a gun fired, while its object is active in the
// hierarchy. Its own flag answers for an enabled component without reading the object.
bool Live(const Component* c) { return c && (c->IsActiveAndEnabled() || c->gameObject()->ActiveInHierarchy()); }

// What `ref` names: `kept` when it still is (see AI::KeepFresh), otherwise the table's answer,
// kept when `keepable` and exactly a T.
template <class T>
T* KeptOr(T*& kept, const Ref<T>& ref, bool keepable) {
    if (kept && kept->GetHandle() == ref.GetHandle()) return kept;
    T* found = ref.Get();
    if (found && keepable && &found->Type() == &T::StaticType()) kept = found;
    return found;
}

bool RaisesHeal(const AnimationClip* clip) {
    if (!clip) return false;
    for (const AnimationEvent& e : clip->events)
        if (e.call == kHealEvent) return true;
    return false;
}

// Seconds the longest heal clip of the controller takes at its state's speed; 0 without one.
double HealClipSeconds(const AnimatorController& c) {
    double longest = 0;
    for (const AnimatorState& state : c.states)
        if (RaisesHeal(state.clip.get()) && state.speed > 0)
            longest = std::max(longest, double{state.Length()} / state.speed);
    return longest;
}

bool PlaysHealClip(Animator& a) {
    const AnimatorController* c = a.Controller();
    if (!c) return false;
    int index = c->FindStateById(a.CurrentStateId());
    return index >= 0 && RaisesHeal(c->states[static_cast<size_t>(index)].clip.get());
}

}  // namespace

BH_REGISTER(AI)
void AI::Reflect(TypeBuilder<AI>& t) {
    t.Field("targetTag", &AI::targetTag);
    t.Field("troopType", &AI::troopType);
    t.Field("agent", &AI::agent);
    t.Field("attackTarget", &AI::attackTarget);
    t.Field("healTarget", &AI::healTarget);
    t.Field("nextObjective", &AI::nextObjective);
    t.Field("runSpeed", &AI::runSpeed);
    t.Field("attackRange", &AI::attackRange);
    t.Field("healRange", &AI::healRange);
    t.Field("stopDistance", &AI::stopDistance);
    t.Private("targetRotation", &AI::targetRotation);
    t.Field("currentAnim", &AI::currentAnim);
    t.Field("mainGun", &AI::mainGun);
    t.Field("injured", &AI::injured);
    t.Field("healing", &AI::healing);
    t.Field("movingToObjective", &AI::movingToObjective);
    t.Field("standingInObjective", &AI::standingInObjective);
    t.Field("beingHealed", &AI::beingHealed);
    t.Private("obj", &AI::obj);
    t.Field("gunToSpawn", &AI::gunToSpawn);
    t.Private("patient", &AI::patient);
    t.Method("Shoot", &AI::Shoot);
    t.Method("LeaveObjective", &AI::LeaveObjective);
    t.Method("HealOther", &AI::HealOther);
}

ObjectiveBase* AI::CurrentObjective() const { return obj.Get(); }

void AI::ResetStatics() {
    number = 0;
    following = false;
    objectives.reset();
}

// ---------------------------------------------------------------- creation and start

void AI::OnCreate() {
    engine().Get<Battlefield>();  // the tally counts from the first troop on
    const bool intro = ActiveSceneName(engine()) == kIntroScene;
    if (transform()->HasParent() && intro) {
        following = true;
        if (NavAgent* a = agent.Get()) a->SetEnabled(false);
    } else if (!intro) {
        following = false;
    } else if (following) {
        if (NavAgent* a = agent.Get()) a->SetEnabled(false);
    }

    PooledVector<Rigidbody*> bodies;
    gameObject()->GetComponentsInChildren(bodies, true);
    for (Rigidbody* body : bodies) body->isKinematic = true;

    if (!agent) agent = gameObject()->GetComponent<NavAgent>();
    capsule = gameObject()->GetComponent<CapsuleCollider>();
    health = maxHealth;
    if (NavAgent* a = agent.Get()) {
        a->speed = runSpeed;
        a->stoppingDistance = stopDistance;
    }
}

void AI::OnStart() { StartRoutine(StartUp()); }

Routine AI::StartUp() {
    if (ActiveSceneName(engine()) != kIntroScene) following = false;
    StartRoutine(FindBoi());
    if (gameObject()->CompareTag("Ally") && following) {
        int pose = StartPose(engine().random().Range(1, 99));
        if (pose == 4 || pose == 7) {
            ++number;
            if (number >= 4) pose = 0;
        }
        for (const Ref<Animator>& entry : currentAnim) {
            if (Animator* a = entry.Get()) {
                a->SetTrigger(kStartingParam);
                a->SetInteger(kRandomStartParam, pose);
                a->SetSpeed(0);
            }
        }
        co_await WaitRealSeconds{static_cast<double>(engine().random().Range(0, 1))};
        for (const Ref<Animator>& entry : currentAnim)
            if (Animator* a = entry.Get()) a->SetSpeed(1);
    }
    StartRoutine(UnChild());
    if (troopType == TroopType::Static) {
        if (NavAgent* a = agent.Get()) a->SetEnabled(false);
    } else {
        StartRoutine(RunAtEnemy());
    }
    if (troopType != TroopType::SAD && objectives && !objectives->empty()) {
        nextObjective = objectives->front();
        obj = nextObjective ? nextObjective->gameObject()->GetComponent<ObjectiveBase>() : nullptr;
    }
}

// Releases the troop from the intro ride's parent 3 real seconds after the ride ends.
Routine AI::UnChild() {
    while (following) co_await NextFrame{};
    co_await WaitRealSeconds{3};
    transform()->SetParent(nullptr, true);
    if (NavAgent* a = agent.Get()) a->SetEnabled(true);
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* a = entry.Get();
        if (a && a->gameObject()->ActiveInHierarchy()) a->Play(0);
    }
    movingToObjective = false;
    following = false;
    released = true;
}

// Re-picks the nearest target once a real second, for the troop's whole life (also while paused).
Routine AI::FindBoi() {
    for (;;) {
        if (GameObject* target = FindClosestTarget(targetTag)) attackTarget = target->transform();
        co_await WaitRealSeconds{1};
    }
}

GameObject* AI::FindClosestTarget(const std::string& tag) const {
    return engine().Get<Battlefield>().NearestTagged(tag, transform()->Position());
}

// ---------------------------------------------------------------- animation parameters

void AI::SetBoolAll(const AnimParam& name, bool value) {
    KeepFresh();
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* a = Model(entry);
        if (Live(a)) a->SetBool(name, value);
    }
}

void AI::SetTriggerAll(const AnimParam& name) {
    KeepFresh();
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* a = Model(entry);
        if (Live(a)) a->SetTrigger(name);
    }
}

void AI::SetFloatAll(const AnimParam& name, float value) {
    KeepFresh();
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* a = Model(entry);
        if (Live(a)) a->SetFloat(name, value);
    }
}

bool AI::ReadBool(const AnimParam& name) const {
    if (currentAnim.empty()) return false;
    KeepFresh();
    Animator* a = Model(currentAnim.back());
    return a && a->GetBool(name);
}

bool AI::AgentOn() const { return ActiveAgent() != nullptr; }

NavAgent* AI::ActiveAgent() const {
    NavAgent* a = Agent();
    return a && a->IsActiveAndEnabled() ? a : nullptr;
}

// ---------------------------------------------------------------- kept pointers

void AI::KeepFresh() const {
    const uint64_t epoch = KeptEpoch();
    if (epoch == keptEpoch_) return;
    keptEpoch_ = epoch;
    keptAgent_ = nullptr;
    keptModel_ = nullptr;
    keptTarget_ = nullptr;
    keptTag_ = 0;
    plainTarget_ = {};
    keptGun_ = nullptr;
}

NavAgent* AI::Agent() const {
    KeepFresh();
    return KeptOr(keptAgent_, agent, true);
}

// The last entry is the one read from: a troop with two models keeps that one.
Animator* AI::Model(const Ref<Animator>& entry) const {
    return KeptOr(keptModel_, entry, &entry == &currentAnim.back());
}

Gun* AI::KeptGun(const Ref<Gun>& entry) const { return KeptOr(keptGun_, entry, &entry == &mainGun.front()); }

Transform* AI::Target() const {
    KeepFresh();
    const Handle handle = attackTarget.GetHandle();
    if (keptTarget_ && keptTarget_->GetHandle() == handle) return keptTarget_;
    Transform* t = attackTarget.Get();
    if (!t || handle == plainTarget_) return t;
    // Another target: looked at once, kept only when a troop goes with it.
    const AI* troop = TroopOf(t);
    if (troop && &troop->Type() == &AI::StaticType()) {
        keptTarget_ = t;
        keptTag_ = 0;
    } else {
        plainTarget_ = handle;
    }
    return t;
}

bool AI::TargetTagged(Transform* target) const {
    if (!target || target != keptTarget_) return target && target->gameObject()->CompareTag(targetTag);
    const uint64_t tag = PackTag(targetTag);
    const uint64_t tagChanges = engine().TagChanges();
    if (tag && tag == keptTag_ && tagChanges == keptTagChanges_) return keptTargetMatches_;
    keptTargetMatches_ = target->gameObject()->CompareTag(targetTag);
    keptTag_ = tag;
    keptTagChanges_ = tagChanges;
    return keptTargetMatches_;
}

// ---------------------------------------------------------------- the combat step

void AI::OnFrame() {
    // In a big battle what this step reads of its agent, model, target and own placement is
    // seldom in the cache, and each is reached through the one before. Asking for all of them
    // first lets their loads overlap instead of each waiting for the last.
    // The kept pointers are asked for before they are checked (asking reads nothing).
    Transform* self = transform();
    AskForLines(this, 256, 320);  // the turn, past the dispatcher's lines
    if (keptAgent_) AskForLines(keptAgent_, 0, 128);
    if (keptTarget_) AskForLines(keptTarget_, 0, 128);
    if (keptModel_) AskForLines(keptModel_, 0, 128);
    if (!currentAnim.empty()) AskForLines(currentAnim.data(), 0, 8);
    AskForLines(self, 0, 128);
    NavAgent* a = Agent();
    Transform* target = Target();
    if (a && a != keptAgent_) AskForLines(a, 0, 128);
    if (target && target != keptTarget_) {
        AskForLines(target, 0, 128);
        AskForLines(target->gameObject(), 0, 96);
    }
    if (a && a->IsActiveAndEnabled()) AgentAnim(*a);
    WatchHeal();
    if (injured) return;
    if (following && gameObject()->CompareTag("Ally")) return;
    // The heal start comes before the target checks, so medics go on healing once no enemy is left.
    HealStart();
    target = Target();
    if (!TargetTagged(target)) return;
    if (troopType == TroopType::Medic && (healTarget || healing)) return;
    const Vector3 targetPosition = target->Position();
    if (Distance(self->Position(), targetPosition) > attackRange) return;

    if (!ReadBool(kFightingParam)) {
        SetBoolAll(kFightingParam, true);
        if (troopType == TroopType::Static) StartCrouchCycle();
    }
    TurnYawTowards(self, targetPosition, kTurnRate * engine().DeltaTime(), &targetRotation, &turn_);

    if (Direction(targetPosition) > kFacing) {
        if (troopType != TroopType::Static) {
            if (ReadBool(kMovingParam)) Shoot();
            else SetTriggerAll(kFireParam);
        } else if (!ReadBool(kCrouchParam)) {
            Shoot();
        }
    }
}

void AI::HealStart() {
    if (troopType != TroopType::Medic || healing) return;
    Transform* heal = healTarget.Get();
    if (!heal || GetDistance(heal) > kHealReach) return;
    AI* other = TroopOf(heal);
    if (!other || other->beingHealed || !other->injured) return;
    SetTriggerAll(kHealingParam);
    healing = true;
    other->beingHealed = true;
    patient = heal;
    healStartedAt = engine().Time();
    healClipSeen = false;
}

// Something can take a model out of its heal clip before the heal event (the release plays
// state 0 on every troop): medic and patient would then wait for each other for good.
void AI::WatchHeal() {
    if (!healing) return;
    if (!patient) {  // the patient is gone
        ReleasePatient();
        return;
    }
    bool inClip = false;
    double clipSeconds = 0;
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* a = entry.Get();
        if (!a || !a->gameObject()->ActiveInHierarchy() || !a->Controller()) continue;
        clipSeconds = std::max(clipSeconds, HealClipSeconds(*a->Controller()));
        inClip = inClip || PlaysHealClip(*a);
    }
    const bool left = healClipSeen && !inClip;
    healClipSeen = healClipSeen || inClip;
    const double limit = (clipSeconds > 0 ? clipSeconds : kHealFallback) + kHealGrace;
    if (left || engine().Time() - healStartedAt > limit) ReleasePatient();
}

void AI::Shoot() {
    Transform* target = Target();
    if (target && !TargetTagged(target)) {
        attackTarget.Reset();
        target = nullptr;
    }
    if (!target) return;
    for (const Ref<Gun>& entry : mainGun) {
        if (Gun* gun = KeptGun(entry); Live(gun)) gun->Shoot();
    }
}

void AI::SetShape(float capsuleHeight, float agentHeight) {
    if (CapsuleCollider* c = capsule.Get()) {
        if (c->height != capsuleHeight) c->height = capsuleHeight;
        Vector3 centre{0, capsuleHeight * 0.5f, 0};
        if (!(c->center == centre)) c->center = centre;
    }
    if (NavAgent* a = Agent(); a && a->height != agentHeight) a->height = agentHeight;
}

void AI::AgentAnim(NavAgent& a) {
    KeepFresh();
    if (a.Velocity().SqrMagnitude() >= 1e-10f) {
        // The corner the agent is walking to, as the crowd steered it (no search of the path).
        Vector3 next;
        const bool corner = a.NextCorner(&next);
        const float direction = corner ? Direction(next) : 0;
        const float angle = corner ? AngleBoi(next) : 0;
        for (const Ref<Animator>& entry : currentAnim) {
            Animator* anim = Model(entry);
            if (!Live(anim)) continue;
            anim->SetBool(kMovingParam, true);
            anim->SetBool(kCrouchParam, false);
            anim->SetBool(kProneParam, false);
            if (troopType != TroopType::Static) anim->SetBool(kFireParam, false);
            if (corner) {
                anim->SetFloat(kDirectionParam, direction);
                anim->SetFloat(kAngleParam, angle);
            }
        }
        SetShape(0.22f, 0.2f);
        return;
    }
    // Standing inside an objective is rare: its zone is looked up only then.
    ObjectiveBase* zone = standingInObjective ? obj.Get() : nullptr;
    for (const Ref<Animator>& entry : currentAnim) {
        Animator* anim = Model(entry);
        const bool active = Live(anim);
        if (active) anim->SetBool(kMovingParam, false);
        if (!zone) continue;
        if (zone->idleType == IdleType::Prone) {
            if (active) anim->SetBool(kProneParam, true);
            SetShape(0.1f, 0.1f);
        } else if (zone->idleType == IdleType::Crouch) {
            if (active) anim->SetBool(kCrouchParam, true);
            SetShape(0.16f, 0.14f);
        }
    }
}

void AI::StartCrouchCycle() {
    // One cycle at a time: a last controller that never reads "Fighting" back must not start a
    // new cycle every frame.
    if (crouchCycle && !engine().RoutineFinished(crouchCycle.id)) return;
    crouchCycle = StartRoutine(ChangeCrouch());
}

// A Static troop crouches and stands in turn every 3 to 5 real seconds.
Routine AI::ChangeCrouch() {
    for (;;) {
        SetBoolAll(kCrouchParam, !ReadBool(kCrouchParam));
        co_await WaitRealSeconds{static_cast<double>(engine().random().Range(3, 5))};
    }
}

// ---------------------------------------------------------------- geometry

float AI::GetDistance(const Transform* t) const { return Distance(transform()->Position(), t->Position()); }

float AI::Direction(Vector3 p) const {
    const Transform* self = transform();
    return Dot(self->Forward(), (p - self->Position()).Normalized());
}

float AI::AngleBoi(Vector3 p) const {
    float x = transform()->InverseTransformPoint(p).x;
    return x < 0 ? -1.0f : (x > 0 ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------- where the troop walks

// Decides once a second of game time where the agent goes.
Routine AI::RunAtEnemy() {
    for (;;) {
        RunAtEnemyOnce();
        co_await WaitSeconds{1};
    }
}

void AI::RunAtEnemyOnce() {
    NavAgent* a = agent.Get();
    Transform* self = transform();
    const Vector3 position = self->Position();
    Transform* target = attackTarget.Get();
    if (target && troopType == TroopType::SAD && a) a->SetDestination(target->Position());

    Transform* heal = healTarget.Get();
    AI* patientAI = TroopOf(heal);
    if (heal && (!patientAI || !patientAI->injured)) {
        healTarget.Reset();
        heal = nullptr;
        patientAI = nullptr;
    }
    const bool on = AgentOn();
    // The stopping distance first: the agent measures its arrival against the stop it has when
    // it is given the destination. Set after it, a heal approach following an attack approach in
    // the same pass was measured against the attack's 10 m, counted as arrived, and kept so
    // within the navigation's hysteresis, a little beyond the heal reach.
    auto go = [a](Vector3 where, float stopping) {
        if (!a) return;
        a->stoppingDistance = stopping;
        a->SetDestination(where);
    };

    if (healing) {
        go(position, 0);
    } else if (standingInObjective) {
        if (a && a->RemainingDistance() < kArrival) go(position, 0);
        if (heal && on && !patientAI->beingHealed && GetDistance(heal) < healRange) {
            movingToObjective = false;
            go(heal->Position(), kHealReach);
        }
    } else {
        Transform* objective = nextObjective.Get();
        Vector3 box = position;
        if (objective) {
            auto* zoneBox = objective->gameObject()->GetComponent<BoxCollider>();
            box = zoneBox ? zoneBox->WorldBounds().ClosestPoint(position) : objective->Position();
        }
        const float toTarget = target ? Distance(position, target->Position()) : 0;
        const float toBox = objective ? Distance(position, box) : 0;
        if (target && (!objective || toTarget < toBox) && on && toTarget <= attackRange) {
            movingToObjective = false;
            go(target->Position(), stopDistance);
        }
        if (gameObject()->CompareTag("Ally") && objective && (!target || toTarget > toBox) && on &&
            (!heal || !patientAI->beingHealed) && !movingToObjective) {
            movingToObjective = true;
            Random& random = engine().random();
            int x = random.Range(-10, 9);
            int z = random.Range(-10, 9);
            go(box + self->Forward() * 4 + Vector3{static_cast<float>(x), 0, static_cast<float>(z)}, 0);
        }
        if (heal && on && !patientAI->beingHealed && GetDistance(heal) <= healRange) {
            movingToObjective = false;
            go(heal->Position(), kHealReach);
        }
    }
    if ((troopType == TroopType::SwordGuy || troopType == TroopType::BayonetteGuy) && target && a)
        a->SetDestination(target->Position());
}

void AI::LeaveObjective() {
    movingToObjective = false;
    standingInObjective = false;
    if (objectives && !objectives->empty()) {
        nextObjective = objectives->front();
        obj = nextObjective ? nextObjective->gameObject()->GetComponent<ObjectiveBase>() : nullptr;
    }
    SetBoolAll(kCrouchParam, false);
    SetBoolAll(kProneParam, false);
}

// ---------------------------------------------------------------- falling, healing, dying

void AI::Die() {
    if (dead && !injured) return;
    Battlefield& field = engine().Get<Battlefield>();
    Battlefield::Tally& side = field.SideTally(gameObject()->Tag());
    if (injured) {
        if (beingHealed) return;
        if (!dead) {
            ++field.tally.bleedOuts;
            ++side.bleedOuts;
        }
        dead = true;
        engine().Destroy(gameObject());
        return;
    }
    // The fall.
    StopAllRoutines();
    bleedOut = {};
    crouchCycle = {};
    ReleasePatient();
    healTarget.Reset();  // a medic that falls on its way leaves its caller to another medic
    ++field.tally.falls;
    ++side.falls;
    int r = engine().random().Range(0, 99);
    if (r <= kInjuryCeiling && troopType != TroopType::SwordGuy && troopType != TroopType::BayonetteGuy) {
        injured = true;
        ++field.tally.injuries;
        ++side.injuries;
        StartRoutine(FindMedic());
        gameObject()->SetTag(gameObject()->Tag() + "Injured");
        if (CapsuleCollider* c = capsule.Get()) c->SetEnabled(false);
        if (NavAgent* a = agent.Get()) a->SetEnabled(false);
        SetBoolAll(kInjuredParam, true);
        bleedOut = StartRoutine(BleedOut());
        return;
    }
    Transform* self = transform();
    if (r >= kDropFloor && gunToSpawn) {
        engine().Spawn(gunToSpawn, self->Position(), self->Rotation());
        ++field.tally.weaponDrops;
        ++side.weaponDrops;
    }
    dead = true;
    ++field.tally.deaths;
    ++side.deaths;
    if (deathPrefab) engine().Spawn(deathPrefab, self->Position(), self->Rotation());
    engine().Destroy(gameObject());
}

// The bleed-out: 20 game seconds after the fall, unless a heal cancels it first.
Routine AI::BleedOut() {
    co_await WaitSeconds{kBleedOut};
    Die();
}

// Calls the nearest free medic every 2 real seconds while the troop lies injured and no medic
// holds it. A medic once called stays with its patient until the heal, the patient's death or
// its release, so two callers do not take it from each other in turn.
Routine AI::FindMedic() {
    for (;;) {
        if (!HasMedic())
            if (GameObject* found = FindClosestMedic()) found->GetComponent<AI>()->healTarget = transform();
        co_await WaitRealSeconds{2};
        if (!injured) co_return;
    }
}

bool AI::HasMedic() const {
    for (Medic* medic : engine().Get<Battlefield>().Medics()) {
        const AI* m = medic->gameObject()->GetComponent<AI>();
        if (!m || !medic->gameObject()->ActiveInHierarchy()) continue;
        if (m->healTarget.Get() == transform() || m->patient.Get() == transform()) return true;
    }
    return false;
}

bool AI::FreeFor(const AI* caller) const {
    if (healing) return false;
    const AI* held = TroopOf(healTarget.Get());
    return !held || held == caller || !held->injured;
}

GameObject* AI::FindClosestMedic() const {
    const Vector3 position = transform()->Position();
    GameObject* best = nullptr;
    float bestDistance = 0;
    for (Medic* medic : engine().Get<Battlefield>().Medics()) {
        GameObject* g = medic->gameObject();
        const AI* m = g->GetComponent<AI>();
        if (!g->ActiveInHierarchy() || g->CompareTag(targetTag) || !m || !m->FreeFor(this)) continue;
        float d = Distance(position, g->transform()->Position());
        if (!best || d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

void AI::HealOther() {
    if (!healing) return;
    if (AI* other = TroopOf(patient.Get())) {
        other->injured = false;
        other->health = other->maxHealth;
        if (NavAgent* a = other->agent.Get()) a->SetEnabled(true);
        other->gameObject()->SetTag(gameObject()->Tag());
        if (CapsuleCollider* c = other->capsule.Get()) c->SetEnabled(true);
        other->beingHealed = false;
        other->movingToObjective = false;
        for (const Ref<Animator>& entry : other->currentAnim) {
            Animator* a = entry.Get();
            if (!a || !a->gameObject()->ActiveInHierarchy()) continue;
            a->SetTrigger(kBeenHealedParam);
            a->SetBool(kInjuredParam, false);
            a->SetBool(kDeadParam, false);
        }
        // Healed for good: the bleed-out is cancelled and the troop gets its routines back.
        other->StopRoutine(other->bleedOut);
        other->bleedOut = {};
        other->StartLifeRoutines();
        Battlefield& field = engine().Get<Battlefield>();
        ++field.tally.heals;
        ++field.SideTally(other->gameObject()->Tag()).heals;
    }
    healTarget.Reset();
    patient.Reset();
    healing = false;
}

void AI::StartLifeRoutines() {
    StartRoutine(FindBoi());
    if (troopType == TroopType::Static) StartCrouchCycle();
    else StartRoutine(RunAtEnemy());
    // Fallen before its release ran (the fall stopped it): released now, or it rides for good.
    if (!released) StartRoutine(UnChild());
}

void AI::ReleasePatient() {
    AI* other = TroopOf(patient.Get());
    if (other && healTarget.Get() == other->transform()) healTarget.Reset();
    patient.Reset();
    healing = false;
    if (other) other->LetGo();
}

void AI::LetGo() {
    beingHealed = false;
    if (!injured || dead || gameObject()->DestroyPending()) return;
    if (!bleedOut || engine().RoutineFinished(bleedOut.id)) bleedOut = StartRoutine(BleedOut());
}

void AI::OnDestroyed() { ReleasePatient(); }

void AI::AimGun(Transform& aimPoint) {
    AI* root = transform()->Root()->gameObject()->GetComponent<AI>();
    if (!attackTarget || !root || !root->attackTarget) return;
    Vector3 target = root->attackTarget->Position() + Vector3{0, 1, 0};
    aimPoint.SetRotation(Quaternion::LookRotation(target - aimPoint.Position(), Vector3::Up()));
}

void AI::PlayGunShot(Gun&) {
    if (AudioSource* s = gameObject()->GetComponentInChildren<AudioSource>())
        if (auto* events = s->gameObject()->GetComponent<AIanimEvents>()) events->PlayShootSound();
}

}  // namespace bh
