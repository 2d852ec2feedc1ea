/*
 * Fetches the engine's Input and then its GuiSystem, and hands back references to both in one
 * struct.
 */
#include "platform/app/standard_services.h"

#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"

namespace bh {

StandardServices AddStandardServices(Engine& engine) {
    Input& input = engine.Get<Input>();
    GuiSystem& gui = engine.Get<GuiSystem>();
    return {input, gui};
}

}  // namespace bh
