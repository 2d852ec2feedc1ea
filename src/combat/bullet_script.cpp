/*
 * Casts a ray forward from the projectile, picks a decal or a blood effect by the tag of the
 * object struck, and has the projectile destroyed whether or not the ray hit.
 */
#include "combat/bullet_script.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(BulletScript)
void BulletScript::Reflect(TypeBuilder<BulletScript>& t) {
    t.Field("maxDistance", &BulletScript::maxDistance);
    t.Field("decalHitWall", &BulletScript::decalHitWall);
    t.Field("floatInfrontOfWall", &BulletScript::floatInfrontOfWall);
    t.Field("bloodEffect", &BulletScript::bloodEffect);
    t.Field("ignoreLayer", &BulletScript::ignoreLayer);
    t.Private("hitSomething", &BulletScript::hitSomething);
    t.Private("hitPoint", &BulletScript::hitPoint);
    t.Private("hitNormal", &BulletScript::hitNormal);
}

void BulletScript::OnFrame() {
    Transform* t = transform();
    hit = {};
    // ignoreLayer names the layers to skip, so the mask passed is its complement: the default 0
    // becomes all bits set and excludes no layer.
    hitSomething = Physics::Raycast(t->Position(), t->Forward(), &hit, maxDistance, ~ignoreLayer);
    if (hitSomething) {
        hitPoint = hit.point;
        hitNormal = hit.normal;
        if (decalHitWall) {
            const std::string& tag = hit.gameObject()->Tag();
            if (tag == "LevelPart") {
                // The decal is moved off the surface along the normal; with floatInfrontOfWall at
                // 0 it sits exactly on the hit point.
                engine().Spawn(decalHitWall, hit.point + hit.normal * floatInfrontOfWall,
                               Quaternion::LookRotation(hit.normal));
                engine().Destroy(gameObject());
            }
            if (tag == "Dummie" && bloodEffect) {
                engine().Spawn(bloodEffect, hit.point, Quaternion::LookRotation(hit.normal));
                engine().Destroy(gameObject());
            }
        }
        engine().Destroy(gameObject());
    }
    engine().Destroy(gameObject(), 0.1f);
}

}  // namespace bh
