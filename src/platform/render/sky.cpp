/*
 * Makes the sky's colours, sun, fog and exposure readable from scene data by name, and keeps the
 * component listed in the RenderWorld from its creation step until its destruction, if that world
 * can still be found.
 */
#include "platform/render/sky.h"

#include "platform/core/engine.h"
#include "platform/render/render_world.h"

namespace bh {

BH_REGISTER(Sky)
void Sky::Reflect(TypeBuilder<Sky>& t) {
    t.Field("zenith", &Sky::zenith);
    t.Field("horizon", &Sky::horizon);
    t.Field("ground", &Sky::ground);
    t.Field("sunColor", &Sky::sunColor);
    t.Field("sunSize", &Sky::sunSize);
    t.Field("fogDensity", &Sky::fogDensity);
    t.Field("fogStart", &Sky::fogStart);
    t.Field("exposure", &Sky::exposure);
}

void Sky::OnCreate() { engine().Get<RenderWorld>().Add(this); }

void Sky::OnDestroyed() {
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(this);
}

}  // namespace bh
