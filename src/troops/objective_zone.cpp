/*
 * Tracks allied troops inside objective zones and captures a zone after a delay. The shared state
 * is the static AI::objectives list: ObjectiveZones installs it, entering troops are marked only
 * if their zone is on it, and Capture shortens it. Capture then tells every AI to leave its
 * objective and destroys the zone's object.
 */
#include "troops/objective_zone.h"

#include "platform/core/game_object.h"
#include "player/player_controller.h"

namespace bh {

BH_REGISTER(ObjectiveBase)
void ObjectiveBase::Reflect(TypeBuilder<ObjectiveBase>& t) { t.Field("idleType", &ObjectiveBase::idleType); }

AI* ObjectiveBase::AlliedTroop(Collider* other) {
    if (!other) return nullptr;
    GameObject* g = other->gameObject();
    // The tag alone is not enough, since a player tagged "Ally" must not count as a troop.
    if (!g->CompareTag("Ally") || g->GetComponent<PlayerController>()) return nullptr;
    return g->GetComponent<AI>();
}

BH_REGISTER(ObjectiveZone)
void ObjectiveZone::Reflect(TypeBuilder<ObjectiveZone>& t) {
    t.Field("captureTime", &ObjectiveZone::captureTime);
    t.Field("objectsToActivate", &ObjectiveZone::objectsToActivate);
    t.Private("captureDue", &ObjectiveZone::captureDue);
    t.Method("Capture", &ObjectiveZone::Capture);
}

bool ObjectiveBase::Listed() const {
    if (!AI::objectives) return false;
    for (const Ref<Transform>& t : *AI::objectives)
        if (t.Get() == transform()) return true;
    return false;
}

void ObjectiveZone::OnTriggerEnter(Collider* other) {
    AI* troop = AlliedTroop(other);
    if (!troop || !Listed()) return;
    troop->standingInObjective = true;
    // Only the first entry schedules a capture; a second troop walking in does not start another
    // countdown.
    if (captureTime > 0 && !captureDue) {
        captureDue = true;
        CallLater("Capture", captureTime);
    }
}

void ObjectiveZone::OnTriggerLeave(Collider* other) {
    if (AI* troop = AlliedTroop(other)) troop->standingInObjective = false;
}

void ObjectiveZone::Capture() {
    if (AI::objectives) {
        ObjectiveList& list = *AI::objectives;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->Get() != transform()) continue;
            // Erasing invalidates the iterator, so the loop must break after this match. The list
            // is already shortened when LeaveObjective runs on the troops.
            list.erase(it);
            for (const Ref<GameObject>& g : objectsToActivate)
                if (g) g->SetActive(true);
            std::vector<AI*> troops;
            engine().FindAll(troops);
            for (AI* troop : troops) troop->LeaveObjective();
            break;
        }
    }
    engine().Destroy(gameObject());
}

BH_REGISTER(ObjectiveZones)
void ObjectiveZones::Reflect(TypeBuilder<ObjectiveZones>& t) { t.Field("objectives", &ObjectiveZones::objectives); }

// Installs a copy, so captures leave this component's own objectives field whole.
void ObjectiveZones::OnCreate() { AI::objectives = std::make_shared<ObjectiveList>(objectives); }

const std::vector<Ref<Transform>>& ObjectiveZones::RemainingObjectives() const {
    // Static because the function returns a reference, which must outlive the call.
    static const ObjectiveList none;
    return AI::objectives ? *AI::objectives : none;
}

}  // namespace bh
