/*
 * Smooths the engine's frame time from frame to frame and, in the GUI pass, prints it in
 * milliseconds beside its reciprocal as a rate.
 */
#include "frontend/fps_display.h"

#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "platform/gui/text_format.h"

namespace bh {

BH_REGISTER(FPSDisplay)
void FPSDisplay::Reflect(TypeBuilder<FPSDisplay>& t) { t.Private("deltaTime", &FPSDisplay::deltaTime); }

// Closes a tenth of the gap per frame: from 0, steady 0.020 s frames give 0.002, then 0.0038,
// approaching 0.020 over some dozens of frames.
void FPSDisplay::OnFrame() { deltaTime += (engine().DeltaTime() - deltaTime) * 0.1f; }

void FPSDisplay::OnGui() {
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    GuiStyle style;
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = (h * 4) / 100;
    style.normal.textColor = Color(0.0f, 0.0f, 0.5f, 1.0f);
    float msec = deltaTime * 1000.0f;
    float fps = 1.0f / deltaTime;
    TextFormat::Format(text_, "{0:0.0} ms ({1:0.} fps)", {msec, fps});
    GUI::Label(Rect(0, 0, static_cast<float>(w), static_cast<float>((h * 2) / 100)), text_, style);
}

}  // namespace bh
