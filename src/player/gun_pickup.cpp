#include "player/gun_pickup.h"

#include "combat/gun.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/prefs/bool_prefs.h"
#include "player/player_controller.h"

namespace bh {

BH_REGISTER(GunPickup)
void GunPickup::Reflect(TypeBuilder<GunPickup>& t) {
    t.Field("weaponName", &GunPickup::weaponName);
    t.Field("boi", &GunPickup::boi);
}

void GunPickup::OnCreate() {
    if (auto* body = gameObject()->GetComponent<Rigidbody>()) body->isKinematic = true;
    if (auto* box = gameObject()->GetComponent<BoxCollider>()) box->isTrigger = true;
}

void GunPickup::OnTriggerEnter(Collider* other) {
    if (!other || gameObject()->DestroyPending()) return;  // taken already this frame
    PlayerController* player = other->gameObject()->GetComponent<PlayerController>();
    if (!player) return;
    for (size_t i = 0; i < player->possibleGuns.size(); ++i) {
        Gun* gun = player->possibleGuns[i].Get();
        if (!gun || gun->gameObject()->Name() != weaponName) continue;
        // The stored list may be shorter than possibleGuns (it was fixed by the first level ever
        // played): it grows, unowned entries false, before the new entry is set.
        if (player->gunsToUse.size() < player->possibleGuns.size())
            player->gunsToUse.resize(player->possibleGuns.size(), false);
        player->gunsToUse[i] = true;
        gun->AddAmmo(gun->ammoPerMag);
        BoolPrefs::SetBoolArray("GunsToUse", player->gunsToUse);
    }
    if (boi) engine().Spawn(boi, transform()->Position(), transform()->Rotation());
    engine().Destroy(gameObject());
}

}  // namespace bh
