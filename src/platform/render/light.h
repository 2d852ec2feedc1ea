#pragma once
// A directional light: parallel light along its object's forward axis. A scene needs one; the
// first active, enabled light in creation order is the one drawn (RenderWorld::MainLight).
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bh {

class Light final : public Component {
    BH_COMPONENT(Light, Component)
public:
    Color color = Color::White();
    float intensity = 1;

    // The direction the light travels in (the object's forward axis), unit length.
    Vector3 Direction() const;

    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace bh
