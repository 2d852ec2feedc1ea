/*
 * Gives the hands' animations a set of methods, registered by name, that act on the player's
 * current gun, sounds, camera and hand models. Each method that needs the player looks it up among
 * the parents at the time of the call, and does nothing when it or the gun is absent. Changing
 * guns takes two stages: SetGun switches `currentGun` at once, and Dress later swaps the animator
 * controller and shows the right hands and gun.
 */
#include "player/hand_anim_events.h"

#include <cmath>

#include "combat/gun.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer.h"
#include "player/player_controller.h"

namespace bh {

namespace {
constexpr float kFovSpeed = 40;       // degrees of field of view per second
constexpr double kDressDelay = 0.25;  // game seconds from SetGun to the new gun showing

// Returns a reference, so the empty name is static and outlives the call; a null gun then simply
// matches none of the names compared below.
const std::string& GunName(const Gun* g) {
    static const std::string none;
    return g ? g->gameObject()->Name() : none;
}
}  // namespace

BH_REGISTER(HandAnimEvents)
void HandAnimEvents::Reflect(TypeBuilder<HandAnimEvents>& t) {
    t.Field("reloaddingReloadtingFire", &HandAnimEvents::reloaddingReloadtingFire);
    t.Field("reload", &HandAnimEvents::reload);
    t.Field("cam", &HandAnimEvents::cam);
    t.Field("leftHand", &HandAnimEvents::leftHand);
    t.Field("rightHand", &HandAnimEvents::rightHand);
    t.Field("m1Other", &HandAnimEvents::m1Other);
    t.Method("Shoot", &HandAnimEvents::Shoot);
    t.Method("Reload", &HandAnimEvents::Reload);
    t.Method("PlayReloadDing", &HandAnimEvents::PlayReloadDing);
    t.Method("PlayReloadTing", &HandAnimEvents::PlayReloadTing);
    t.Method("PlayFire", &HandAnimEvents::PlayFire);
    t.Method("PlayReloadSlide", &HandAnimEvents::PlayReloadSlide);
    t.Method("ReloadSound", &HandAnimEvents::ReloadSound);
    t.Method("ChangeCamFOV", &HandAnimEvents::ChangeCamFOV);
    t.Method("ActivateLevelSelect", &HandAnimEvents::ActivateLevelSelect);
    t.Method("RemoveGun", &HandAnimEvents::RemoveGun);
    t.Method("SetGun", &HandAnimEvents::SetGun);
    t.Method("SlowAnim", &HandAnimEvents::SlowAnim);
    t.Method("ResetAnim", &HandAnimEvents::ResetAnim);
    t.Method("Deactivate", &HandAnimEvents::Deactivate);
}

PlayerController* HandAnimEvents::Player() const { return gameObject()->GetComponentInParent<PlayerController>(); }

void HandAnimEvents::Shoot() {
    if (PlayerController* p = Player())
        if (Gun* g = p->currentGun.Get()) g->Shoot();
}

void HandAnimEvents::Reload() {
    if (PlayerController* p = Player())
        if (Gun* g = p->currentGun.Get()) g->ReloadAmmo();
}

// A list shorter than the entry asked for means silence, so a scene may leave out the later
// sounds.
void HandAnimEvents::Play(size_t entry) {
    if (entry >= reloaddingReloadtingFire.size()) return;
    if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(reloaddingReloadtingFire[entry]);
}

void HandAnimEvents::PlayReloadDing() { Play(0); }
void HandAnimEvents::PlayReloadTing() { Play(1); }
void HandAnimEvents::PlayReloadSlide() { Play(3); }

void HandAnimEvents::PlayFire() {
    PlayerController* p = Player();
    if (!p || GunName(p->currentGun.Get()) != "M1 Garand") return;
    // Varied before Play so that this shot already sounds at the new pitch, between 0.8 and 1.2.
    if (auto* source = gameObject()->GetComponent<AudioSource>()) source->pitch = engine().random().Range(0.8f, 1.2f);
    Play(2);
}

void HandAnimEvents::ReloadSound() {
    if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(reload);
}

void HandAnimEvents::ChangeCamFOV(float boi) {
    Camera* c = cam.Get();
    if (!c || c->fieldOfView == boi) return;
    // The earlier change is stopped first, or two routines would pull the view towards different
    // targets.
    StopRoutine(co);
    co = StartRoutine(FovChange(boi));
}

Routine HandAnimEvents::FovChange(float target) {
    for (;;) {
        // Fetched again on every pass, since the camera may be destroyed while the routine waits.
        Camera* c = cam.Get();
        if (!c) co_return;
        if (c->fieldOfView == target) co_return;
        const float step = kFovSpeed * engine().DeltaTime();
        const float gap = target - c->fieldOfView;
        // The last step lands exactly on the target; without that the view would swing around it
        // and the equality test above might not end the routine. From 60 to 40 at 0.02 s a frame,
        // it moves 0.8 degrees a frame for about half a second.
        c->fieldOfView = std::fabs(gap) <= step ? target : c->fieldOfView + (gap > 0 ? step : -step);
        co_await NextFrame{};
    }
}

void HandAnimEvents::ActivateLevelSelect() {
    // The level-selection screen belongs to the front end; it is reached through its registered
    // type and its public "showing" flag, so the hands need not know it.
    const TypeInfo* type = TypeRegistry::Find("LevelSelect");
    if (!type) return;
    for (GameObject* g : engine().Objects()) {
        if (!g->ActiveInHierarchy()) continue;
        Component* c = g->GetComponent(*type);
        if (!c) continue;
        // The kind is checked before the cast, because the address is written through as a bool.
        if (const FieldInfo* f = type->FindField("showing"); f && f->type.kind == ValueKind::Bool)
            *static_cast<bool*>(f->address(c)) = true;
        // Only the first active object that carries the component is switched.
        return;
    }
}

// Hides the gun but leaves `currentGun` pointing at it.
void HandAnimEvents::RemoveGun() {
    if (PlayerController* p = Player())
        if (Gun* g = p->currentGun.Get()) g->gameObject()->SetActive(false);
}

void HandAnimEvents::SetGun() {
    PlayerController* p = Player();
    if (!p) return;
    const int i = p->weaponToActivate;
    // The sign is tested first, since a negative index cast to size_t would become huge.
    if (i < 0 || static_cast<size_t>(i) >= p->possibleGuns.size()) return;
    p->currentGun = p->possibleGuns[static_cast<size_t>(i)];
    StartRoutine(Dress());
}

Routine HandAnimEvents::Dress() {
    co_await WaitSeconds{kDressDelay};
    // Read after the wait, not passed in: if SetGun runs again within the quarter second, both
    // routines dress the newer gun.
    PlayerController* p = Player();
    Gun* gun = p ? p->currentGun.Get() : nullptr;
    if (!gun) co_return;
    const std::string& name = GunName(gun);
    if (p->handAnim) {
        size_t entry = name == "M1 Garand" ? 0 : 1;
        // Entry 0 is for the M1 Garand and entry 1 for every other gun; a missing entry keeps the
        // present controller.
        if (entry < m1Other.size() && m1Other[entry]) p->handAnim->SetController(m1Other[entry]);
    }
    GameObject* left = leftHand.Get();
    GameObject* right = rightHand.Get();
    SkinnedMeshRenderer* leftMesh = left ? left->GetComponentInChildren<SkinnedMeshRenderer>(true) : nullptr;
    if (name != "Thompson") {
        // Undoes the Thompson case below, which turns this mesh off.
        if (leftMesh) leftMesh->SetEnabled(true);
        const bool pistol = name == "M1911";
        // One hand object shows at a time: the right for the M1911, the left for the others.
        if (right) right->SetActive(pistol);
        if (left) left->SetActive(!pistol);
    } else {
        // The sub-machine gun's model carries its own left hand.
        if (leftMesh) leftMesh->SetEnabled(false);
        if (left) left->SetActive(true);
        if (right) right->SetActive(false);
    }
    // Comes last, so the gun appears with its hands and controller already in place.
    gun->gameObject()->SetActive(true);
}

// Slows the hands to a quarter for the Type 2 alone; ResetAnim restores full speed whatever the
// gun.
void HandAnimEvents::SlowAnim() {
    PlayerController* p = Player();
    if (!p || GunName(p->currentGun.Get()) != "Type 2") return;
    if (Animator* hands = p->handAnim.Get()) hands->SetSpeed(0.25f);
}

void HandAnimEvents::ResetAnim() {
    if (PlayerController* p = Player())
        if (Animator* hands = p->handAnim.Get()) hands->SetSpeed(1);
}

void HandAnimEvents::Deactivate() {
    if (GameObject* r = rightHand.Get()) r->SetActive(false);
}

}  // namespace bh
