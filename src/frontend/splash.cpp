/*
 * OnStart starts a coroutine that suspends for its wait and then has the scene manager load the
 * menu.
 */
#include "frontend/splash.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace bh {

BH_REGISTER(Splash)
void Splash::Reflect(TypeBuilder<Splash>&) {}

void Splash::OnStart() { StartRoutine(ToMainMenu()); }

Routine Splash::ToMainMenu() {
    co_await WaitSeconds{3.5};
    engine().Get<SceneManager>().LoadScene("MainMenu");
}

}  // namespace bh
