/*
 * Keeps the battlefield's medic list in step with this component's lifetime.
 */
#include "troops/medic.h"

#include "platform/core/engine.h"
#include "troops/battlefield.h"

namespace bh {

BH_REGISTER(Medic)
void Medic::Reflect(TypeBuilder<Medic>&) {}

void Medic::OnCreate() { engine().Get<Battlefield>().AddMedic(this); }

void Medic::OnDestroyed() {
    // Without a battlefield there is no list to leave.
    if (Battlefield* field = engine().Find<Battlefield>()) field->RemoveMedic(this);
}

}  // namespace bh
