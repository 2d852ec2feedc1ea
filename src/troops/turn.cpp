#include "troops/turn.h"

#include <cmath>
#include <cstring>

namespace bh {

float YawOf(Quaternion q) {
    // A rotation about the vertical axis alone (what turning leaves behind) needs one atan2.
    if (q.x == 0 && q.z == 0) return WrapAngle360(2 * std::atan2(q.y, q.w) * kRad2Deg);
    return q.EulerAngles().y;
}

namespace {

// Bit-for-bit sameness: a -0 and a 0 can turn a different way through atan2.
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The turn itself: what `look` receives and whether (and to what) the rotation is written.
bool Turn(Vector3 way, Quaternion now, float maxDegrees, Quaternion* look, Quaternion* to) {
    *look = Quaternion::LookRotation(way, Vector3::Up());
    const float current = YawOf(now);
    const float wanted = way.x != 0 || way.z != 0 ? WrapAngle360(std::atan2(way.x, way.z) * kRad2Deg) : YawOf(*look);
    float delta = std::fmod(wanted - current, 360.0f);
    if (delta < 0) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    const float yaw = std::fabs(delta) < maxDegrees ? wanted : current + (delta < 0 ? -maxDegrees : maxDegrees);
    // Already there, upright: nothing to write.
    if (yaw == current && now.x == 0 && now.z == 0) return false;
    *to = Quaternion::AngleAxis(yaw, Vector3::Up());
    return true;
}

}  // namespace

void TurnYawTowards(Transform* self, Vector3 target, float maxDegrees, Quaternion* look) {
    Quaternion to;
    if (Turn(target - self->Position(), self->Rotation(), maxDegrees, look, &to)) self->SetRotation(to);
}

void TurnYawTowards(Transform* self, Vector3 target, float maxDegrees, Quaternion* look, TurnMemo* memo) {
    const Vector3 way = target - self->Position();
    const Quaternion now = self->Rotation();
    if (memo->known && Same(way, memo->way) && Same(now, memo->from) && Same(maxDegrees, memo->maxDegrees)) {
        *look = memo->look;
        // Without a parent the rotation is the local one, which the write would set to what it is.
        if (memo->wrote && !(memo->same && !self->HasParent())) self->SetRotation(memo->to);
        return;
    }
    memo->wrote = Turn(way, now, maxDegrees, &memo->look, &memo->to);
    memo->way = way;
    memo->from = now;
    memo->maxDegrees = maxDegrees;
    memo->known = true;
    *look = memo->look;
    if (!memo->wrote) return;
    self->SetRotation(memo->to);
    memo->same = !self->HasParent() && Same(self->LocalRotation(), now);
}

}  // namespace bh
