#pragma once
// Receives the animation events of a troop's animated model: its clips call these at marked
// moments (the shot of the standing-fire clip, the end of the heal, the fall, ...).
#include "combat/shot_sound.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace bh {

class AI;

class AIanimEvents : public Component, public ShotSound {
    BH_COMPONENT(AIanimEvents, Component)
public:
    AssetRef<AudioClip> fire;  // the shot sound

    // The heal clip's end: HealOther on the AI of the root of this hierarchy (none: nothing).
    void HealOther();
    // The death clip: "Dead" = true on this object's animator (gone or absent: nothing).
    void SetDeath();
    // The firing clip's shot: Shoot on the nearest AI of this object and its ancestors.
    void Shoot();
    // Plays `fire` once on this object's audio source at a pitch drawn from 0.8..1.2, over
    // whatever it is playing. Nothing without an audio source. The gun calls it when it has no
    // source of its own; a clip that also raised it would play the shot twice.
    void PlayShootSound();
    void PlayShot() override { PlayShootSound(); }
    // The run clip: "Fire" cleared on this object's animator, and the nearest agent above set
    // back to the nearest troop's runSpeed.
    void StopAttack();
    // "Moving" = false on this object's animator.
    void StopMoving();

private:
    // The troop a shot goes to, kept while it is found the same way: no troop deleted since
    // (the count of AI deletions), this object's components and its parent unchanged, and the
    // troop's object's components unchanged (the troop on the parent, the usual model).
    AI* Troop();
    AI* troop_ = nullptr;
    uint64_t troopDeletions_ = 0;
    uint32_t ownChanges_ = 0;
    uint32_t troopChanges_ = 0;
};

}  // namespace bh
