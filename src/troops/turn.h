#pragma once
// Turning a troop or a turret to face a point: about the vertical axis only, at a bounded rate,
// the shorter way round.
#include "platform/core/math.h"
#include "platform/core/transform.h"

namespace bh {

// The yaw of a rotation in degrees, 0 up to 360 (as Transform::EulerAngles reads it back).
float YawOf(Quaternion rotation);

// Turns `self` towards `target` by at most `maxDegrees` of yaw, the shorter way, snapping onto
// the target's yaw once the difference left is smaller than that; pitch and roll become 0.
// `look` receives the rotation that looks from `self` at `target` with the world up as up.
void TurnYawTowards(Transform* self, Vector3 target, float maxDegrees, Quaternion* look);

// The last turn asked of one turner and its outcome. Asked the very same again (neither side
// moved, the same rate), the turn repeats that outcome without working it out again: a troop
// standing and firing at a standing enemy asks it every frame. A snap onto the target's yaw
// that reads back as the very rotation the turner already had is not written again, so the
// turner's transform is not marked as changed every frame for nothing.
struct TurnMemo {
    bool known = false;
    bool wrote = false;
    bool same = false;  // writing `to` left a turner without a parent exactly as it was
    float maxDegrees = 0;
    Vector3 way;      // target minus own position
    Quaternion from;  // own rotation before the turn
    Quaternion look;  // what `look` received
    Quaternion to;    // the rotation written, when `wrote` (last: a repeat seldom reads it)
};
// As above, through `memo` (same results, bit for bit).
void TurnYawTowards(Transform* self, Vector3 target, float maxDegrees, Quaternion* look, TurnMemo* memo);

}  // namespace bh
