/*
 * Turns an arrow towards the first remaining objective. OnStart finds the objective source and the
 * player once; OnFrame then reads the list afresh, and whenever a piece is missing it leaves the
 * arrow as it was.
 */
#include "player/compass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "player/player_controller.h"

namespace bh {

BH_REGISTER(Compass)
void Compass::Reflect(TypeBuilder<Compass>& t) {
    t.Field("direction", &Compass::direction);
    t.Field("angle", &Compass::angle);
    t.Field("arrow", &Compass::arrow);
}

void Compass::OnStart() {
    objectives = nullptr;
    for (GameObject* g : engine().Objects()) {
        if (!g->ActiveInHierarchy()) continue;
        for (const auto& c : g->Components())
            if (dynamic_cast<ObjectiveSource*>(c.get())) {
                objectives = c.get();
                break;
            }
        if (objectives) break;
    }
    player = gameObject()->GetComponentInParent<PlayerController>();
}

float Compass::SignedAngle(Vector3 d, Vector3 f) {
    const double m = std::sqrt(static_cast<double>(d.SqrMagnitude()) * static_cast<double>(f.SqrMagnitude()));
    float unsignedAngle = 0;
    // Without a direction, as when the compass stands on the objective, the angle stays 0.
    if (m >= 1e-15) {
        // Rounding can push the cosine just past 1, where acos gives NaN.
        double c = std::clamp(static_cast<double>(Dot(d, f)) / m, -1.0, 1.0);
        unsignedAngle = static_cast<float>(std::acos(c)) * 57.29578f;
    }
    // Facing +z with the objective at +x gives 1, so +90. A tie counts as right.
    const float sign = f.z * d.x - f.x * d.z >= 0 ? 1.0f : -1.0f;
    return unsignedAngle * sign;
}

void Compass::OnFrame() {
    auto* source = dynamic_cast<ObjectiveSource*>(objectives.Get());
    if (!source) return;
    const std::vector<Ref<Transform>>& list = source->RemainingObjectives();
    if (list.empty()) return;  // the arrow keeps its last rotation
    Transform* next = list.front().Get();
    PlayerController* p = player.Get();
    if (!next || !p) return;
    direction = next->Position() - transform()->Position();
    angle = SignedAngle(direction, p->transform()->Forward());
    if (Transform* a = arrow.Get()) a->SetLocalEulerAngles({0, angle + 180, 0});
}

}  // namespace bh
