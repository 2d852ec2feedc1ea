/*
 * Registers each light with the RenderWorld at creation, removes it at destruction and takes its
 * direction from the transform.
 */
#include "platform/render/light.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_world.h"

namespace bh {

BH_REGISTER(Light)
void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
}

Vector3 Light::Direction() const { return transform()->Forward().Normalized(); }

void Light::OnCreate() { engine().Get<RenderWorld>().Add(this); }

void Light::OnDestroyed() {
    // The render world may already be gone here, hence Find.
    if (RenderWorld* w = engine().Find<RenderWorld>()) w->Remove(this);
}

}  // namespace bh
