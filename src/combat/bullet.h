#pragma once
// Projectiles and damage volumes, and the small components effect templates carry.
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

// The projectile every gun fires. Lives until its first contact or 8 seconds of game time.
class Bullet : public Component {
    BH_COMPONENT(Bullet, Component)
public:
    float damage = 0;          // written by the firing gun right after spawning
    TemplateRef sandEffect;    // spawned where it hits anything that is not an entity
    TemplateRef peopleEffect;  // spawned where it hits an entity (never in "Level 3")

    void OnStart() override;
    void OnContact(const Contact& contact) override;
};

// Touch damage: hurts each entity that enters its trigger volume once per entry, unless the
// entering collider carries the tag of this volume's root object.
class DamageOther : public Component {
    BH_COMPONENT(DamageOther, Component)
public:
    float damage = 100;

    void OnTriggerEnter(Collider* other) override;
};

// A ray-cast projectile: acts in its first frame and is gone within 0.1 s of game time.
class BulletScript : public Component {
    BH_COMPONENT(BulletScript, Component)
public:
    float maxDistance = 1000000;
    TemplateRef decalHitWall;       // spawned on "LevelPart" hits
    float floatInfrontOfWall = 0;   // how far along the normal the decal floats
    TemplateRef bloodEffect;        // spawned on "Dummie" hits, only when decalHitWall is set
    int ignoreLayer = 0;            // layer mask the ray passes through

    void OnFrame() override;

private:
    RaycastHit hit;          // the last ray cast's result
    Vector3 hitPoint;        // its point and normal, kept for the snapshot
    Vector3 hitNormal;
    bool hitSomething = false;
};

// Destroys its object `lifetime` seconds of game time after its first frame.
class DestroyByTime : public Component {
    BH_COMPONENT(DestroyByTime, Component)
public:
    float lifetime = 0;
    void OnStart() override;
};

// Keeps its world rotation from its first frame, so it never turns with its parent.
class Keeprotation : public Component {
    BH_COMPONENT(Keeprotation, Component)
public:
    void OnStart() override;
    void OnFrame() override;

private:
    Quaternion startrot;
};

}  // namespace bh

namespace bh {

// Detunes the audio source on its object at creation: pitch p becomes a draw from
// p - pitchOffset .. p + pitchOffset.
class RandomPitch : public Component {
    BH_COMPONENT(RandomPitch, Component)
public:
    float pitchOffset = 0.4f;
    void OnCreate() override;
};

}  // namespace bh
