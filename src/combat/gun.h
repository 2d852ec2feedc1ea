#pragma once
// The one weapon component: the player's guns, the troops', the tank's cannon and the turrets'.
// Owners call Shoot() as often as they like; the gun enforces rate of fire, magazine and reload.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

class GunOwner;

class Gun : public Component {
    BH_COMPONENT(Gun, Component)
public:
    Ref<Transform> aimPoint;                 // turned towards the target before every volley
    std::vector<Ref<Transform>> firePoints;  // one bullet per fire point per volley
    TemplateRef bullet;                      // a template with a Rigidbody and a Bullet
    float bulletSpeed = 7000;                // force magnitude that launches each bullet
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
    bool CanReload() const;
    // Refills the magazine (player guns from their reserve) and clears `reloading`.
    void ReloadAmmo();
    // Adds to the reserve, clamped to 0..totalBullets.
    void AddAmmo(int amount);
    void AddToList(GameObject* obj);
    void RemoveFromList(GameObject* obj);
    // Destroys the spent case at the head of the list; nothing on an empty list.
    void DestroyFirstInList();

    // Who holds the gun: the nearest holder up its hierarchy, or null.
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
};

}  // namespace bh
