#pragma once
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bh {

// A ray-cast projectile: acts in its first frame and is gone within 0.1 s of game time.
class BulletScript : public Component {
    BH_COMPONENT(BulletScript, Component)
public:
    float maxDistance = 1000000;
    TemplateRef decalHitWall;      // spawned on "LevelPart" hits
    float floatInfrontOfWall = 0;  // how far along the normal the decal floats
    TemplateRef bloodEffect;       // spawned on "Dummie" hits, only when decalHitWall is set
    int ignoreLayer = 0;           // layer mask the ray passes through

    void OnFrame() override;

private:
    RaycastHit hit;    // the last ray cast's result
    Vector3 hitPoint;  // its point and normal, kept for the snapshot
    Vector3 hitNormal;
    bool hitSomething = false;
};

}  // namespace bh
