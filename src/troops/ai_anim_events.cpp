/*
 * Turns named animation events into calls on a troop's AI and changes to animator parameters.
 * Reflect publishes the handlers by name, and each looks up the component it needs when its event
 * arrives, doing nothing if there is none. Shoot alone goes through Troop(), which remembers its
 * last result and checks it against recorded change counters before using it again.
 */
#include "troops/ai_anim_events.h"

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/navigation/navigation.h"
#include "troops/ai.h"

namespace bh {

namespace {
const AnimParam kDeadParam{"Dead"};
const AnimParam kFireParam{"Fire"};
const AnimParam kMovingParam{"Moving"};
}  // namespace

BH_REGISTER(AIanimEvents)
void AIanimEvents::Reflect(TypeBuilder<AIanimEvents>& t) {
    t.Field("fire", &AIanimEvents::fire);
    t.Method("HealOther", &AIanimEvents::HealOther);
    t.Method("SetDeath", &AIanimEvents::SetDeath);
    t.Method("Shoot", &AIanimEvents::Shoot);
    t.Method("PlayShootSound", &AIanimEvents::PlayShootSound);
    t.Method("StopAttack", &AIanimEvents::StopAttack);
    t.Method("StopMoving", &AIanimEvents::StopMoving);
}

void AIanimEvents::HealOther() {
    if (AI* ai = transform()->Root()->gameObject()->GetComponent<AI>()) ai->HealOther();
}

void AIanimEvents::SetDeath() {
    if (auto* anim = gameObject()->GetComponent<Animator>()) anim->SetBool(kDeadParam, true);
}

void AIanimEvents::Shoot() {
    if (AI* ai = Troop()) ai->Shoot();
}

AI* AIanimEvents::Troop() {
    const GameObject* own = gameObject();
    const Transform* parent = transform()->Parent();
    // The deletion count is compared before troop_ is dereferenced: after any AI deletion the
    // pointer may dangle, and the later tests read through it.
    if (troop_ && AI::StaticType().deletions == troopDeletions_ && own->ComponentChanges() == ownChanges_ &&
        parent == troop_->transform() && troop_->gameObject()->ComponentChanges() == troopChanges_)
        return troop_;
    AI* found = own->GetComponentInParent<AI>();
    // Kept only as the model of a troop: found on the parent, exactly an AI.
    const bool keep = found && parent && found->gameObject() == parent->gameObject() && &found->Type() == &AI::StaticType();
    // An AI found elsewhere, such as on this object itself or two levels up, is still returned but
    // not remembered, so the next shot searches again.
    troop_ = keep ? found : nullptr;
    if (keep) {
        troopDeletions_ = AI::StaticType().deletions;
        ownChanges_ = own->ComponentChanges();
        troopChanges_ = found->gameObject()->ComponentChanges();
    }
    return found;
}

void AIanimEvents::PlayShootSound() {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) return;
    // A new pitch for each shot keeps repeated fire from sounding identical.
    source->pitch = engine().random().Range(0.8f, 1.2f);
    source->PlayOneShot(fire);
}

void AIanimEvents::StopAttack() {
    if (auto* anim = gameObject()->GetComponent<Animator>()) anim->SetBool(kFireParam, false);
    NavAgent* agent = gameObject()->GetComponentInParent<NavAgent>();
    AI* ai = gameObject()->GetComponentInParent<AI>();
    if (agent && ai) agent->speed = ai->runSpeed;
}

void AIanimEvents::StopMoving() {
    if (auto* anim = gameObject()->GetComponent<Animator>()) anim->SetBool(kMovingParam, false);
}

}  // namespace bh
