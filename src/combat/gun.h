#pragma once
// The one weapon component: the player's guns, the troops', the tank's cannon and the turrets'.
// Owners call Shoot() as often as they like; the gun enforces rate of fire, magazine and reload.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

class GunOwner;

class Gun : public Component {
    BH_COMPONENT(Gun, Component)
public:
    Ref<Transform> aimPoint;                  // turned towards the target before every volley
    PooledVector<Ref<Transform>> firePoints;  // one bullet per fire point per volley (recycled memory)
    TemplateRef bullet;                       // a template with a Rigidbody and a Bullet
    float bulletSpeed = 7000;                 // force magnitude that launches each bullet
    float bulletDamage = 2;
    float shotsPerMinute = 60;
    int ammoPerMag = 30;
    int totalBullets = 180;           // cap of the reserve
    int totalBulletsLeft = 0;         // the reserve (player guns only)
    int currentAmmoInMag = 0;         // set to ammoPerMag at creation
    float secondsBetweenShots = 0;    // 60 / shotsPerMinute, from the first frame on
    float nextPossibleShootTime = 0;  // game clock before which no volley leaves (as shown)
    bool reloading = false;
    Ref<Transform> shellEjectionPoint;
    TemplateRef shell;
    std::vector<Ref<GameObject>> shellsSpawned;
    int shellsAllowed = 20;
    TemplateRef muzzleFlash;
    float bulletSpread = 1;  // degrees, half-width in pitch and in yaw

    void OnCreate() override;
    void OnStart() override;

    // Fires one volley if allowed, else starts a reload when one is due.
    void Shoot();
    bool CanShoot() const;
    bool ShouldReload() const;
    // An empty magazine with rounds left and no reload under way: Shoot starts one.
    bool ReloadDue() const;
    bool CanReload() const;
    // Refills the magazine (player guns from their reserve) and clears `reloading`.
    void ReloadAmmo();
    // Adds to the reserve, clamped to 0..totalBullets.
    void AddAmmo(int amount);
    void AddToList(GameObject* obj);
    void RemoveFromList(GameObject* obj);
    // Destroys the spent case at the head of the list; nothing on an empty list.
    void DestroyFirstInList();

    // Who holds the gun: the nearest holder up its hierarchy, or null. Looked up again only
    // when the objects on the way to it, or their components, changed since the last call.
    GunOwner* Owner() const;

private:
    // Non-player guns: reloading for 1 s of real time, then a full magazine.
    Routine Reload();
    void StartReload();
    void Aim(GunOwner* owner);
    void PlayShotSound(GunOwner* owner);
    // The game clock before which no volley leaves, exact: nextPossibleShootTime unless someone
    // wrote that field since the last volley.
    double NextShotTime() const;

    // The exact time of nextPossibleShootTime. A float rounds the clock (up by as much as half a
    // millisecond after an hour), and the volley due on a frame would slip to the next one.
    double nextShotTime = 0;

    // The last lookup of Owner(): the objects from the gun's up to the holder's (to the root
    // when there was none), each with its count of component changes then.
    struct PathStep {
        uint64_t id = 0;
        uint32_t componentChanges = 0;
    };
    static constexpr size_t kOwnerPathMax = 16;  // deeper paths are looked up every time
    mutable PathStep ownerPath_[kOwnerPathMax];
    mutable size_t ownerPathLength_ = 0;  // 0: nothing kept
    mutable GunOwner* owner_ = nullptr;
};

}  // namespace bh
