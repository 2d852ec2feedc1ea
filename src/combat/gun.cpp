/*
 * Turns frequent Shoot calls into timed volleys and reloads. A volley aims through the holder,
 * launches its bullets, sets the next allowed time, adds flash, sound and shell, then takes a
 * round from the magazine. When the magazine runs out, a reload starts either by triggering the
 * hands' animation or by running the timed routine; both finish in ReloadAmmo, which refills and
 * clears the flag that blocked firing. The holder found by Owner decides the aim, the reload path
 * and whether the reserve is used.
 */
#include "combat/gun.h"

#include <algorithm>

#include "combat/bullet.h"
#include "combat/gun_owner.h"
#include "combat/shot_sound.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"

namespace bh {

namespace {
// A volley is due once the clock is this close to its time, as timed waits are: the clock sums
// frame times, so after six frames of 1/60 s it can stand a hair below 0.1 s.
constexpr double kClockTolerance = 1e-7;
const AnimParam kReloadParam{"Reload"};
}  // namespace

BH_REGISTER(Gun)
void Gun::Reflect(TypeBuilder<Gun>& t) {
    t.Field("aimPoint", &Gun::aimPoint);
    t.Field("firePoints", &Gun::firePoints);
    t.Field("bullet", &Gun::bullet);
    t.Field("bulletDamage", &Gun::bulletDamage);
    t.Field("shotsPerMinute", &Gun::shotsPerMinute);
    t.Field("ammoPerMag", &Gun::ammoPerMag);
    t.Field("totalBullets", &Gun::totalBullets);
    t.Field("totalBulletsLeft", &Gun::totalBulletsLeft);
    t.Field("currentAmmoInMag", &Gun::currentAmmoInMag);
    t.Field("secondsBetweenShots", &Gun::secondsBetweenShots);
    t.Field("nextPossibleShootTime", &Gun::nextPossibleShootTime);
    t.Field("reloading", &Gun::reloading);
    t.Field("shellEjectionPoint", &Gun::shellEjectionPoint);
    t.Field("shell", &Gun::shell);
    t.Field("shellsSpawned", &Gun::shellsSpawned);
    t.Field("shellsAllowed", &Gun::shellsAllowed);
    t.Field("muzzleFlash", &Gun::muzzleFlash);
    t.Field("bulletSpread", &Gun::bulletSpread);
    // bulletSpeed is fixed for every gun: shown in snapshots, not settable from data.
    t.Private("bulletSpeed", &Gun::bulletSpeed);
    t.Method("Shoot", &Gun::Shoot);
    t.Method("ReloadAmmo", &Gun::ReloadAmmo);
    t.Method("AddAmmo", &Gun::AddAmmo);
    t.Method("DestroyFirstInList", &Gun::DestroyFirstInList);
}

void Gun::OnCreate() {
    currentAmmoInMag = ammoPerMag;
    const std::string& name = gameObject()->Name();
    // Guns on objects with these two names start with a full reserve; the others keep the
    // totalBulletsLeft they already have.
    if (name == "M1 Garand" || name == "M1911") totalBulletsLeft = totalBullets;
}

// 600 shots per minute give 0.1 s. This is computed once, so a later change of shotsPerMinute does
// not alter the rate of fire.
void Gun::OnStart() { secondsBetweenShots = 60.0f / shotsPerMinute; }

double Gun::NextShotTime() const {
    // The exact time counts only while its float rounding still equals the public field. A
    // difference means that the field was written separately, and the written value then wins.
    return static_cast<float>(nextShotTime) == nextPossibleShootTime ? nextShotTime : double{nextPossibleShootTime};
}

GunOwner* Gun::Owner() const {
    if (ownerPathLength_ > 0) {
        const Transform* t = transform();
        size_t i = 0;
        for (; t && i < ownerPathLength_; t = t->Parent(), ++i) {
            const GameObject* g = t->gameObject();
            // An id and change count equal to the recorded ones stand for an unchanged object; the
            // first mismatch abandons the kept path and leads to the full climb below.
            if (g->Id() != ownerPath_[i].id || g->ComponentChanges() != ownerPath_[i].componentChanges) break;
        }
        // Without a holder the path ran to the root, which must still be the root.
        if (i == ownerPathLength_ && (owner_ || !t)) return owner_;
    }
    GunOwner* found = nullptr;
    size_t n = 0;
    for (const Transform* t = transform(); t; t = t->Parent(), ++n) {
        const GameObject* g = t->gameObject();
        found = g->GetComponent<GunOwner>();
        if (n < kOwnerPathMax) ownerPath_[n] = {g->Id(), g->ComponentChanges()};
        if (found) {
            // The break skips the loop's own increment, so the holder's object is counted here and
            // becomes part of the kept path.
            ++n;
            break;
        }
    }
    // The climb counts objects even when they no longer fit in the array: with 17 of them for 16
    // slots the length is stored as 0, and the next call searches again.
    ownerPathLength_ = n <= kOwnerPathMax ? n : 0;
    owner_ = found;
    return found;
}

bool Gun::CanShoot() const {
    return currentAmmoInMag != 0 && !reloading && engine().Time() + kClockTolerance >= NextShotTime();
}
bool Gun::ShouldReload() const { return currentAmmoInMag == 0 && totalBulletsLeft > 0; }
bool Gun::ReloadDue() const { return ShouldReload() && !reloading; }
bool Gun::CanReload() const { return currentAmmoInMag < ammoPerMag && totalBulletsLeft > 0; }

// A player gun reloads through its hands' animation; a level without hands has no animation
// to wait for, so such a gun reloads through the 1-second routine instead (with the player's
// reserve rules), rather than waiting for ever.
void Gun::Shoot() {
    // Most calls come between shots: the holder is looked up only when it is needed.
    const bool fires = CanShoot();
    if (!fires && !ReloadDue()) return;
    GunOwner* owner = Owner();
    Animator* hands = owner ? owner->ReloadHands() : nullptr;
    if (fires) {
        Aim(owner);
        Random& random = engine().random();
        for (const Ref<Transform>& fp : firePoints) {
            Transform* point = fp.Get();
            if (!point) continue;
            Vector3 e = point->EulerAngles();
            // Pitch and yaw are drawn separately for each fire point: a yaw of 90 with
            // bulletSpread 1 lands between 89 and 91. Roll stays as it is.
            float pitch = random.Range(e.x - bulletSpread, e.x + bulletSpread);
            float yaw = random.Range(e.y - bulletSpread, e.y + bulletSpread);
            GameObject* copy = engine().Spawn(bullet, point->Position(), Quaternion::Euler(pitch, yaw, e.z));
            if (copy) {
                if (auto* b = copy->GetComponent<Bullet>()) b->damage = bulletDamage;
                if (auto* body = copy->GetComponent<Rigidbody>())
                    body->AddForce(copy->transform()->Forward() * bulletSpeed, ForceMode::Force);
            }
            // The exact time and its float copy must be written together, because NextShotTime
            // compares them.
            nextShotTime = engine().Time() + double{secondsBetweenShots};
            nextPossibleShootTime = static_cast<float>(nextShotTime);
        }
        if (muzzleFlash && !firePoints.empty() && firePoints.front()) {
            Transform* first = firePoints.front().Get();
            if (GameObject* flash = engine().Spawn(muzzleFlash, first->Position(), first->Rotation()))
                flash->transform()->SetParent(first, true);
        }
        PlayShotSound(owner);
        if (shell && shellEjectionPoint) {
            Transform* at = shellEjectionPoint.Get();
            if (GameObject* c = engine().Spawn(shell, at->Position(), at->Rotation())) {
                c->transform()->SetParent(transform(), true);
                const std::string& name = gameObject()->Name();
                if (name == "Thompson" || name == "M1 Garand") c->transform()->SetLocalScale(Vector3::One());
            }
        }
        // A volley costs one round however many fire points it has: three points launch three
        // bullets for a single round.
        currentAmmoInMag -= 1;
        if (currentAmmoInMag > 0) return;
        // The reserve is not consulted before starting the routine: a holder without reserve rules
        // gets a full magazine anyway, and under those rules an empty reserve adds nothing in
        // ReloadAmmo.
        if (!hands) {
            StartReload();
            return;
        }
        if (reloading) return;
        // Blocks further volleys while the hands' clip plays, until ReloadAmmo clears it.
        reloading = true;
        hands->SetTrigger(kReloadParam);
        return;
    }
    // Reached with a magazine that was already empty, for example when AddAmmo has put rounds into
    // an exhausted reserve.
    if (ReloadDue()) {
        if (!hands) StartReload();
        else hands->SetTrigger(kReloadParam);
    }
}

void Gun::StartReload() { StartRoutine(Reload()); }

void Gun::Aim(GunOwner* owner) {
    if (Transform* aim = aimPoint.Get(); owner && aim) owner->AimGun(*aim);
}

void Gun::PlayShotSound(GunOwner* owner) {
    // The gun's own source comes first, then a ShotSound above it, and the holder last. Once a
    // ShotSound exists above, the holder is not asked, even if that ShotSound is not on the
    // nearest source's object.
    if (auto* own = gameObject()->GetComponent<AudioSource>()) {
        own->pitch = engine().random().Range(0.8f, 1.2f);
        own->PlayOneShot();
        return;
    }
    AudioSource* nearestSource = gameObject()->GetComponentInParent<AudioSource>();
    if (nearestSource && gameObject()->GetComponentInParent<ShotSound>()) {
        if (auto* sound = nearestSource->gameObject()->GetComponent<ShotSound>()) sound->PlayShot();
        return;
    }
    if (owner) owner->PlayGunShot(*this);
}

Routine Gun::Reload() {
    // Set before the wait so that CanShoot and ReloadDue are false throughout it and Shoot cannot
    // start a second routine.
    reloading = true;
    co_await WaitRealSeconds{1};
    reloading = false;
    ReloadAmmo();
}

void Gun::ReloadAmmo() {
    if (GunOwner* owner = Owner(); owner && owner->GunsUseReserve()) {
        // With 10 of 30 rounds loaded, need is 20: a reserve of 15 gives 25 loaded and 0 left, a
        // reserve of 50 gives 30 loaded and 30 left.
        int need = ammoPerMag - currentAmmoInMag;
        if (totalBulletsLeft < need) {
            currentAmmoInMag += totalBulletsLeft;
            totalBulletsLeft = 0;
        } else {
            currentAmmoInMag = ammoPerMag;
            // An "M1911" whose reserve covers the need refills without drawing on it.
            if (gameObject()->Name() != "M1911") totalBulletsLeft -= need;
        }
    } else {
        currentAmmoInMag = ammoPerMag;
    }
    // Needed for reloads through the hands' animation, which do not pass through the routine that
    // also clears the flag.
    reloading = false;
}

// A negative amount removes rounds. With a cap of 180, 170 plus 30 stays at 180; std::clamp
// requires that totalBullets is not below 0.
void Gun::AddAmmo(int amount) { totalBulletsLeft = std::clamp(totalBulletsLeft + amount, 0, totalBullets); }

void Gun::AddToList(GameObject* obj) { shellsSpawned.push_back(obj); }

void Gun::RemoveFromList(GameObject* obj) {
    for (auto it = shellsSpawned.begin(); it != shellsSpawned.end(); ++it)
        if (it->Get() == obj) {
            // Erasing invalidates the iterator, so the search must end here; only the first match
            // is removed.
            shellsSpawned.erase(it);
            return;
        }
}

void Gun::DestroyFirstInList() {
    if (shellsSpawned.empty()) return;
    GameObject* head = shellsSpawned.front().Get();
    engine().Destroy(head);
    shellsSpawned.erase(shellsSpawned.begin());
}

}  // namespace bh
