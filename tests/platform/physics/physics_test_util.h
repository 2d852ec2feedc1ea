#pragma once
// Helpers of the physics tests: a fixture with an engine and a quiet log, builders for the
// usual collider objects, and a probe component that writes the events it hears to a trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/support.h"

namespace bh::phys_test {

// "<object>:enter:<other object>", "<object>:leave:<other>", "<object>:contact:<other>".
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}
inline std::vector<std::string> TakeTrace() {
    std::vector<std::string> t;
    t.swap(Trace());
    return t;
}

// Writes every physics event of its object to the trace; optional hooks run after that.
class Probe : public Component {
    BH_COMPONENT(Probe, Component)
public:
    std::function<void(Collider*)> onEnter, onLeave;
    std::function<void(const Contact&)> onContact;
    std::function<void()> onFrame;  // run once, in the next per-frame step
    std::vector<Contact> contacts;

    void OnFrame() override {
        if (onFrame) std::exchange(onFrame, {})();
    }

    void OnTriggerEnter(Collider* other) override {
        Trace().push_back(gameObject()->Name() + ":enter:" + other->gameObject()->Name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerLeave(Collider* other) override {
        Trace().push_back(gameObject()->Name() + ":leave:" + other->gameObject()->Name());
        if (onLeave) onLeave(other);
    }
    void OnContact(const Contact& c) override {
        Trace().push_back(gameObject()->Name() + ":contact:" + c.other->gameObject()->Name());
        contacts.push_back(c);
        if (onContact) onContact(c);
    }
};

// One frame of the tests is one physics step, so that a frame always sees its events.
class PhysicsTest : public test::QuietLogTest {
public:
    void SetUp() override {
        QuietLogTest::SetUp();
        Trace().clear();
    }
    void TearDown() override { Trace().clear(); }

    void Frames(int n, double dt = test::kPhysicsFrame) { test::StepFrames(engine, n, dt); }
    PhysicsWorld& World() { return engine.Get<PhysicsWorld>(); }

    GameObject* Object(const std::string& name, Vector3 position, bool probe = true) {
        GameObject* g = engine.CreateObject(name);
        g->transform()->SetPosition(position);
        if (probe) g->AddComponent<Probe>();
        return g;
    }
    BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size, bool trigger = false) {
        auto* c = Object(name, position)->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, bool trigger = false) {
        auto* c = Object(name, position)->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        return c;
    }
    CapsuleCollider* Capsule(const std::string& name, Vector3 position, float radius, float height) {
        auto* c = Object(name, position)->AddComponent<CapsuleCollider>();
        c->radius = radius;
        c->height = height;
        return c;
    }
    // A dynamic sphere with its rigid body, gravity off unless asked for.
    Rigidbody* Ball(const std::string& name, Vector3 position, float radius, bool gravity = false) {
        GameObject* g = Object(name, position);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->useGravity = gravity;
        g->AddComponent<SphereCollider>()->radius = radius;
        return rb;
    }
    CharacterMover* Mover(const std::string& name, Vector3 feet) {
        return Object(name, feet)->AddComponent<CharacterMover>();
    }

    Engine engine;
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}
inline int Count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

}  // namespace bh::phys_test
