/*
 * Places a perspective camera in the world and converts between screen pixels and world space. A
 * camera adds itself to the engine's RenderWorld on creation and leaves it on destruction, and
 * Main asks that same world for the current camera. The conversions read the transform, the field
 * of view and the screen size afresh at each call.
 */
#include "platform/render/camera.h"

#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_world.h"

namespace bh {

BH_REGISTER(Camera)
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClip", &Camera::nearClip);
    t.Field("farClip", &Camera::farClip);
    t.Field("depth", &Camera::depth);
}

Camera* Camera::Main() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    RenderWorld* w = e->Find<RenderWorld>();
    return w ? w->MainCamera() : nullptr;
}

void Camera::OnCreate() { engine().Get<RenderWorld>().Add(this); }

void Camera::OnDestroyed() {
    // Find with a null check lets a camera be destroyed when the engine has no RenderWorld.
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(this);
}

float Camera::Aspect() const {
    return static_cast<float>(engine().ScreenWidth()) / static_cast<float>(engine().ScreenHeight());
}

Ray Camera::ScreenPointToRay(Vector2 pixels) const {
    float w = static_cast<float>(engine().ScreenWidth());
    float h = static_cast<float>(engine().ScreenHeight());
    // Normalised device coordinates: -1..1 from the bottom-left corner to the top-right one.
    float nx = pixels.x / w * 2.0f - 1.0f;
    float ny = pixels.y / h * 2.0f - 1.0f;
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // A point on the plane one unit ahead: at 60 degrees tanHalf is about 0.577, so on a 1600 x
    // 800 screen the top right corner is (1.155, 0.577, 1).
    Vector3 local{nx * tanHalf * (w / h), ny * tanHalf, 1.0f};
    Quaternion r = transform()->Rotation();
    // As local.z is 1, scaling by nearClip lands on the near plane.
    Vector3 origin = transform()->Position() + r * (local * nearClip);
    return {origin, (r * local).Normalized()};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    float w = static_cast<float>(engine().ScreenWidth());
    float h = static_cast<float>(engine().ScreenHeight());
    Vector3 local = transform()->Rotation().Inverse() * (world - transform()->Position());
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // A point level with the camera would divide by zero below.
    if (local.z == 0) return {w * 0.5f, h * 0.5f, 0};
    float nx = local.x / (local.z * tanHalf * (w / h));
    float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.0f) * 0.5f * w, (ny + 1.0f) * 0.5f * h, local.z};
}

float Camera::ProjectedHeight(const Bounds& bounds) const {
    float size = std::max(bounds.size.x, std::max(bounds.size.y, bounds.size.z));
    float distance = Distance(bounds.center, transform()->Position());
    if (distance <= 0) return std::numeric_limits<float>::infinity();
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // At 60 degrees on a screen 1080 high, a size of 2 at distance 10 gives about 187 pixels.
    return static_cast<float>(engine().ScreenHeight()) * size / (2.0f * distance * tanHalf);
}

Matrix4 Camera::ViewMatrix() const {
    return Matrix4::TRS(transform()->Position(), transform()->Rotation(), Vector3::One()).RigidInverse();
}

Matrix4 Camera::ProjectionMatrix() const { return Matrix4::Perspective(fieldOfView, Aspect(), nearClip, farClip); }

}  // namespace bh
