#pragma once
// An allied or enemy troop: finds the nearest enemy, turns, crouches and fires, runs from
// objective to objective, falls injured and is healed by medics, or dies.
#include <memory>
#include <string>
#include <vector>

#include "combat/entity.h"
#include "combat/gun_owner.h"
#include "platform/animation/animator.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "troops/turn.h"

namespace bh {

class Gun;
class ObjectiveBase;

// The role of a troop.
enum class TroopType {
    Soldier,       // plain infantry: fights, closes in, runs at objectives when allied
    Medic,         // heals injured troops; does not fight while it has a heal target or heals
    Static,        // does not walk; crouches and stands in turn once engaged, fires standing
    SwordGuy,      // charges its target every second; never falls injured
    BayonetteGuy,  // as SwordGuy
    SAD,           // heads for its target every second; takes no objective at start
};

// The pose a troop takes when it stands still inside its objective.
enum class IdleType { Crouch, Prone, Stand };

// The level's objective zones in the order the troops take them. Shared: the level's objective
// list owns it jointly with AI::objectives, so it outlives the component that installed it.
using ObjectiveList = std::vector<Ref<Transform>>;

class AI : public Entity, public GunOwner {
    BH_COMPONENT(AI, Entity)
public:
    // What the combat step reads every frame comes first, together (a battle has a thousand
    // troops, and each frame takes every troop's fields into the cache): up to the turn, the
    // first four cache lines of the component, which the frame's dispatcher asks for ahead.
    TroopType troopType = TroopType::Soldier;
    bool injured = false;              // fallen, waiting for a medic
    bool healing = false;              // on a medic: busy healing
    bool standingInObjective = false;  // inside a listed objective (written by the zone)
    bool movingToObjective = false;    // running at nextObjective
    bool beingHealed = false;          // a medic has started healing this troop
private:
    mutable bool keptTargetMatches_ = false;  // the kept target's tag was targetTag (see below)

public:
    Ref<NavAgent> agent;          // own object's agent when empty at creation
    Ref<Transform> attackTarget;  // the enemy fought; guns aim 1 unit above it
    float attackRange = 30;       // metres within which the troop fights its target
    // Lists filled at every spawn live in the recycled memory of scene objects.
    PooledVector<Ref<Animator>> currentAnim;  // the animated models; the last one is read from
    std::string targetTag;                    // tag of the objects this troop fights

private:
    // What the agent, the target and the last model resolve to, kept so that a frame reads
    // neither the handle table (a slot each, far apart in a big battle) nor the target's object
    // for its tag. A kept pointer is trusted while no agent, animator or troop was deleted since
    // it was taken (the sum of the types' deletion counts is keptEpoch_): it then points at the
    // live component, whose own handle tells whether the reference still names it. The target
    // is kept only when its object has a troop (exactly an AI), which goes with the transform.
    // Its tag test is kept while no object anywhere was given another tag (keptTagChanges_) and
    // targetTag's text (up to 7 characters) is as it was.
    mutable uint64_t keptEpoch_ = 0;
    mutable NavAgent* keptAgent_ = nullptr;
    mutable Animator* keptModel_ = nullptr;
    mutable Transform* keptTarget_ = nullptr;
    mutable uint64_t keptTag_ = 0;  // targetTag's characters and length, when kept
    Quaternion targetRotation;      // last rotation computed to face attackTarget
    mutable uint64_t keptTagChanges_ = 0;
    TurnMemo turn_;  // the last turn towards attackTarget
    mutable Handle plainTarget_;    // a target looked at and found without a troop
    mutable Gun* keptGun_ = nullptr;  // what the first entry of mainGun resolves to, kept likewise

public:
    // The rest is read now and then.
    PooledVector<Ref<Gun>> mainGun;  // fired by Shoot
    Ref<Transform> healTarget;       // on a medic: the injured troop to heal
    Ref<Transform> nextObjective;    // the objective zone this troop runs at
    float runSpeed = 3.5f;           // agent speed, metres per second of game time
    float healRange = 20;            // metres within which a medic walks to its heal target
    float stopDistance = 10;         // metres: the agent's stopping distance when closing in
    // How many allied troops of this process drew start pose 4 or 7. Never reset in a run.
    static int number;
    // True while the troops of "Level 1" ride with their parent object.
    static bool following;
    // The level's objective list (null: none installed). Entries read null once destroyed.
    static std::shared_ptr<ObjectiveList> objectives;
    TemplateRef gunToSpawn;  // weapon pickup dropped on death; may be empty

    // Creation step: the intro-ride rule, kinematic bodies, agent speed and stopping distance.
    void OnCreate() override;
    // Launches the start routine (target search, release, movement, first objective).
    void OnStart() override;
    // The combat step: animation upkeep, heal start, turn and fire.
    void OnFrame() override;
    // Releases the troop this medic is healing, so it can bleed out or be healed by another.
    void OnDestroyed() override;

    // Fires every active gun of mainGun at attackTarget; clears a target whose tag changed.
    void Shoot();
    // Cosine between the troop's forward direction and the way to `p` (3-D); 0 when p is within
    // 0.00001 of the troop.
    float Direction(Vector3 p) const;
    // Sends the troop at the first listed objective and drops the objective pose. An empty or
    // missing list leaves nextObjective as it is.
    void LeaveObjective();
    // The end of life: a fall (injured 31 in 100, else death with a possible weapon drop), or the
    // bleed-out of an injured troop. A second call on a dead troop does nothing.
    void Die() override;
    // On a medic: heals the troop whose heal started (full health, back on its feet, its routines
    // running again). Nothing when no heal is under way.
    void HealOther();

    // The troop's objective zone (the one nextObjective was taken from), or null.
    ObjectiveBase* CurrentObjective() const;
    // The troop this medic is healing (recorded at heal start), or null.
    Transform* Patient() const { return patient.Get(); }

    // Straight-line distance to `t`'s position, metres.
    float GetDistance(const Transform* t) const;
    // The sign of p's x in the troop's own frame: -1 left, 1 right, 0 ahead or behind.
    float AngleBoi(Vector3 p) const;
    // The nearest active object tagged `tag` (ties to the first created), or null.
    GameObject* FindClosestTarget(const std::string& tag) const;
    // The nearest active Medic whose tag is not targetTag and that is free (neither healing nor
    // holding another injured troop), or null. May be this troop itself.
    GameObject* FindClosestMedic() const;

    // Clears the shared statics (following, number, objectives) for a fresh test; registered
    // with ProcessState. The game never calls it.
    static void ResetStatics();

    // As the holder of its guns: they aim 1 unit above the attack target (while both this troop
    // and the troop at the root of its hierarchy have one), sound through the animation events of
    // the troop's first audio source, and reload through their own routine with a full magazine.
    void AimGun(Transform& aimPoint) override;
    void PlayGunShot(Gun& gun) override;
    Animator* ReloadHands() override { return nullptr; }
    bool GunsUseReserve() const override { return false; }

private:
    Routine StartUp();
    Routine UnChild();
    Routine FindBoi();
    Routine RunAtEnemy();
    Routine ChangeCrouch();
    Routine FindMedic();
    Routine BleedOut();
    void AgentAnim(NavAgent& a);
    void RunAtEnemyOnce();
    void HealStart();
    // Shape of the capsule and the agent height for a pose.
    void SetShape(float capsuleHeight, float agentHeight);
    // Parameter writes to every active entry of currentAnim, reads from the last entry.
    void SetBoolAll(const AnimParam& name, bool value);
    void SetTriggerAll(const AnimParam& name);
    void SetFloatAll(const AnimParam& name, float value);
    bool ReadBool(const AnimParam& name) const;
    // The kept pointers (see keptEpoch_): the same as agent.Get(), attackTarget.Get(),
    // entry.Get() and the target's tag test, without the handle table. KeepFresh drops them when
    // they may be stale; Agent and Target call it, Model and TargetTagged come after a call that
    // did (nothing between deletes or retags).
    void KeepFresh() const;
    NavAgent* Agent() const;
    Transform* Target() const;
    Animator* Model(const Ref<Animator>& entry) const;
    Gun* KeptGun(const Ref<Gun>& entry) const;
    bool TargetTagged(Transform* target) const;
    bool AgentOn() const;
    NavAgent* ActiveAgent() const;
    void StartCrouchCycle();
    void StartLifeRoutines();
    // On a medic: ends a heal that will not come (its clip was left, or ran its length without
    // the heal event) or whose medic fell: the patient is let go and the medic is free again.
    void WatchHeal();
    void ReleasePatient();
    // On a patient: no medic heals it any more; a bleed-out call that came during the heal is
    // spent, so it bleeds out 20 s from now unless it is healed first.
    void LetGo();
    // True when a medic holds this troop as its heal target or patient.
    bool HasMedic() const;
    // True when this medic may be called: not healing and holding no other injured troop.
    bool FreeFor(const AI* caller) const;

    Ref<ObjectiveBase> obj;        // the objective component of nextObjective
    Ref<Transform> patient;        // on a medic: the troop whose heal started
    Ref<CapsuleCollider> capsule;  // on the troop's own object
    RoutineHandle bleedOut;        // the pending bleed-out of an injured troop
    RoutineHandle crouchCycle;     // the running crouch cycle of a Static troop
    double healStartedAt = 0;      // on a medic: game clock at the heal start
    bool healClipSeen = false;     // on a medic: a model has played the heal clip since then
    bool released = false;         // the release from the parent has run
};

}  // namespace bh

// Spelt out rather than BH_ENUM_NAMES so scene errors name the types without their namespace.
template <>
struct bh::EnumNames<bh::TroopType> {
    static EnumInfo Get() { return {"TroopType", {"Soldier", "Medic", "Static", "SwordGuy", "BayonetteGuy", "SAD"}}; }
};
template <>
struct bh::EnumNames<bh::IdleType> {
    static EnumInfo Get() { return {"IdleType", {"Crouch", "Prone", "Stand"}}; }
};
