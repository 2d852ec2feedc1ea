#include "troops/ai_anim_events.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(AIanimEvents)
void AIanimEvents::Reflect(TypeBuilder<AIanimEvents>& t) {
    t.Field("fire", &AIanimEvents::fire);
    t.Method("PlayShootSound", &AIanimEvents::PlayShootSound);
}

void AIanimEvents::PlayShootSound() {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) return;
    source->pitch = engine().random().Range(0.8f, 1.2f);
    source->PlayOneShot(fire);
}

}  // namespace bh
