#pragma once
// The first-person hands' animation events. The hands' clips raise these at marked moments:
// the shot leaving, the reload filling the magazine, the reload and shot sounds, the camera's
// zoom, the swap of guns and hand models, the end-of-level gesture. The player is the
// PlayerController on this object or its nearest ancestor; the current gun is its currentGun.
// Every sound plays once, overlapping, through the audio source on this object.
#include <vector>

#include "platform/animation/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace bh {

class PlayerController;

class HandAnimEvents : public Component {
    BH_COMPONENT(HandAnimEvents, Component)
public:
    // 0: PlayReloadDing, 1: PlayReloadTing, 2: the "M1 Garand" shot of PlayFire, 3: PlayReloadSlide.
    std::vector<AssetRef<AudioClip>> reloaddingReloadtingFire;
    AssetRef<AudioClip> reload;  // ReloadSound
    Ref<Camera> cam;             // the camera whose field of view ChangeCamFOV moves
    RoutineHandle co;            // the running field-of-view change
    Ref<GameObject> leftHand;    // shown with every gun but the "M1911"
    Ref<GameObject> rightHand;   // shown with the "M1911" only
    // 0: the hands' controller for the "M1 Garand"; 1: for every other gun.
    std::vector<AssetRef<AnimatorController>> m1Other;

    void Shoot();
    // The end of a reload: fills the current gun's magazine and clears its `reloading`.
    void Reload();
    void PlayReloadDing();
    void PlayReloadTing();
    // Only with the "M1 Garand": a pitch of 0.8..1.2 (kept for later sounds), then its shot.
    void PlayFire();
    void PlayReloadSlide();
    void ReloadSound();
    // Moves cam's field of view to `boi` degrees at 40 degrees a second; one change at a time,
    // a new one replaces the old where it stands. Nothing when already there.
    void ChangeCamFOV(float boi);
    // Opens the level-selection screen held by the scene, if it has one.
    void ActivateLevelSelect();
    void RemoveGun();
    // Makes possibleGuns[weaponToActivate] the current gun; 0.25 s of game time later the
    // hands get the gun's controller and hand model, and the gun shows.
    void SetGun();
    // Only with the "Type 2": the hands play at a quarter speed.
    void SlowAnim();
    void ResetAnim();
    void Deactivate();

    PlayerController* Player() const;

private:
    Routine FovChange(float target);
    Routine Dress();
    void Play(size_t entry);
};

}  // namespace bh
