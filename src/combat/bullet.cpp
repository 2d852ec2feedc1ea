#include "combat/bullet.h"

#include "combat/entity.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_manager.h"

namespace bh {

namespace {
std::string ActiveSceneName(Engine& engine) {
    SceneManager* scenes = engine.Find<SceneManager>();
    return scenes ? scenes->ActiveSceneName() : std::string();
}
}  // namespace

BH_REGISTER(Bullet)
void Bullet::Reflect(TypeBuilder<Bullet>& t) {
    t.Field("damage", &Bullet::damage);
    t.Field("sandEffect", &Bullet::sandEffect);
    t.Field("peopleEffect", &Bullet::peopleEffect);
}

void Bullet::OnStart() { engine().Destroy(gameObject(), 8); }

void Bullet::OnContact(const Contact& contact) {
    if (!contact.other) return;
    Transform* t = transform();
    if (auto* entity = contact.other->gameObject()->GetComponent<Entity>()) {
        entity->TakeDamage(damage);
        if (peopleEffect && ActiveSceneName(engine()) != "Level 3")
            engine().Spawn(peopleEffect, t->Position(), t->Rotation());
    } else if (sandEffect) {
        engine().Spawn(sandEffect, t->Position(), t->Rotation());
    }
    engine().Destroy(gameObject());
}

BH_REGISTER(DamageOther)
void DamageOther::Reflect(TypeBuilder<DamageOther>& t) { t.Field("damage", &DamageOther::damage); }

void DamageOther::OnTriggerEnter(Collider* other) {
    if (!other) return;
    auto* entity = other->gameObject()->GetComponent<Entity>();
    if (!entity) return;
    if (other->gameObject()->Tag() == transform()->Root()->gameObject()->Tag()) return;
    entity->TakeDamage(damage);
}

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
    hitSomething = Physics::Raycast(t->Position(), t->Forward(), &hit, maxDistance, ~ignoreLayer);
    if (hitSomething) {
        hitPoint = hit.point;
        hitNormal = hit.normal;
        if (decalHitWall) {
            const std::string& tag = hit.gameObject()->Tag();
            if (tag == "LevelPart") {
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

BH_REGISTER(DestroyByTime)
void DestroyByTime::Reflect(TypeBuilder<DestroyByTime>& t) { t.Field("lifetime", &DestroyByTime::lifetime); }

void DestroyByTime::OnStart() { engine().Destroy(gameObject(), lifetime); }

BH_REGISTER(Keeprotation)
void Keeprotation::Reflect(TypeBuilder<Keeprotation>& t) { t.Private("startrot", &Keeprotation::startrot); }

void Keeprotation::OnStart() { startrot = transform()->Rotation(); }
void Keeprotation::OnFrame() { transform()->SetRotation(startrot); }

}  // namespace bh

#include "platform/audio/audio_source.h"

namespace bh {

BH_REGISTER(RandomPitch)
void RandomPitch::Reflect(TypeBuilder<RandomPitch>& t) { t.Field("pitchOffset", &RandomPitch::pitchOffset); }

void RandomPitch::OnCreate() {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) return;
    float p = source->pitch;
    source->pitch = engine().random().Range(p - pitchOffset, p + pitchOffset);
}

}  // namespace bh
