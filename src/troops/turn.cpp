#include "troops/turn.h"

#include <cmath>

namespace bh {

float YawOf(Quaternion q) {
    // A rotation about the vertical axis alone (what turning leaves behind) needs one atan2.
    if (q.x == 0 && q.z == 0) return WrapAngle360(2 * std::atan2(q.y, q.w) * kRad2Deg);
    return q.EulerAngles().y;
}

void TurnYawTowards(Transform* self, Vector3 target, float maxDegrees, Quaternion* look) {
    const Vector3 way = target - self->Position();
    *look = Quaternion::LookRotation(way, Vector3::Up());
    const Quaternion now = self->Rotation();
    const float current = YawOf(now);
    const float wanted = way.x != 0 || way.z != 0 ? WrapAngle360(std::atan2(way.x, way.z) * kRad2Deg) : YawOf(*look);
    float delta = std::fmod(wanted - current, 360.0f);
    if (delta < 0) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    const float yaw = std::fabs(delta) < maxDegrees ? wanted : current + (delta < 0 ? -maxDegrees : maxDegrees);
    // Already there, upright: nothing to write.
    if (yaw == current && now.x == 0 && now.z == 0) return;
    self->SetRotation(Quaternion::AngleAxis(yaw, Vector3::Up()));
}

}  // namespace bh
