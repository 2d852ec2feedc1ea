#pragma once
// Whoever holds a gun (the player, a troop): what the gun needs from its holder, so that the gun
// knows nothing of the modules above it. A gun takes the nearest holder up its hierarchy; a gun
// without one (a turret stand, a test rig) fires straight and reloads through its own routine.
namespace bh {

class Animator;
class Gun;
class Transform;

class GunOwner {
public:
    // Turns the gun's aim point towards what the holder aims at, just before a volley; leaves it
    // as it is when the holder aims at nothing.
    virtual void AimGun(Transform& aimPoint) = 0;
    // Plays the shot of a gun that has neither an audio source of its own nor a ShotSound above
    // it, where the holder's shots sound (or nowhere).
    virtual void PlayGunShot(Gun& gun) = 0;
    // The hands whose reload clip refills the gun (it calls ReloadAmmo); null when the gun reloads
    // through its own 1-second routine.
    virtual Animator* ReloadHands() = 0;
    // True when the holder's guns refill their magazine from their reserve (the player's); false
    // when a reload always gives a full magazine (the troops').
    virtual bool GunsUseReserve() const = 0;

protected:
    ~GunOwner() = default;
};

}  // namespace bh
