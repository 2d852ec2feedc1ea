#pragma once
// Cameras: a perspective view from their object's placement, looking along its forward axis.
// The screen is the engine's ScreenWidth x ScreenHeight pixels, (0, 0) its bottom-left corner.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bh {

// A half-line: origin and unit direction.
struct Ray {
    Vector3 origin;
    Vector3 direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
    BH_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;   // world units
    float farClip = 1000;    // world units
    float depth = 0;         // drawing order of several cameras: lower first

    // The scene's first active camera: the first in creation order of the cameras that are
    // enabled on active objects. Null when there is none.
    static Camera* Main();

    // Width over height of the engine's screen.
    float Aspect() const;
    // The ray from the camera through a screen point in pixels from the bottom-left corner.
    // It starts on the near plane; the centre of the screen gives the camera's forward axis.
    Ray ScreenPointToRay(Vector2 pixels) const;
    // A world point on the screen: x, y in pixels from the bottom-left, z its distance in front
    // of the camera along the forward axis (negative behind the camera, where x and y mirror).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // How tall, in pixels, the bounds look from here: the box's largest side seen at the
    // distance of its centre (so turning the camera does not change it). Infinite when the
    // camera is at the centre. Level-of-detail choice divides it by the screen height.
    float ProjectedHeight(const Bounds& bounds) const;

    // For the drawing backend: world to view (camera at the origin looking along +z), and view
    // to clip space.
    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;

    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace bh
