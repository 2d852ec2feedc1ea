/*
 * Draws the pitch once, around the value the source already has: 1 with an offset of 0.4 lands
 * between 0.6 and 1.4. Without an audio source nothing happens.
 */
#include "combat/random_pitch.h"

#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"

namespace bh {

BH_REGISTER(RandomPitch)
void RandomPitch::Reflect(TypeBuilder<RandomPitch>& t) { t.Field("pitchOffset", &RandomPitch::pitchOffset); }

void RandomPitch::OnCreate() {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source) return;
    float p = source->pitch;
    source->pitch = engine().random().Range(p - pitchOffset, p + pitchOffset);
}

}  // namespace bh
