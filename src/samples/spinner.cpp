/*
 * Adds a turn scaled by frame time, so speed doesn't depend on frame rate.
 */
#include "samples/spinner.h"

#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(Spinner)
void Spinner::Reflect(TypeBuilder<Spinner>& t) {
    t.Field("degreesPerSecond", &Spinner::degreesPerSecond);
    t.Private("turned", &Spinner::turned);
    t.Method("Reverse", &Spinner::Reverse);
}

void Spinner::OnFrame() {
    float step = degreesPerSecond * engine().DeltaTime();
    turned += step;
    // Multiplying the step from the left keeps the axis vertical for a tilted object.
    transform()->SetRotation(Quaternion::AngleAxis(step, Vector3::Up()) * transform()->Rotation());
}

}  // namespace bh
