// GUI skins and materials. The first byte chooses a skin (even) or a material (odd).
// fuzz/skin_material.dict lists their keys.
#include "platform/core/log.h"
#include "platform/gui/gui_style.h"
#include "platform/render/material.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::fuzz::Init();
    if (size < 1) return 0;
    const std::string text = bh::fuzz::Text(data + 1, size - 1);
    std::string error;
    if (data[0] & 1) bh::Material::FromJsonText(text, "materials/fuzz.json", &error);
    else bh::GuiSkin::Parse(text, "skins/fuzz.json", &error);
    bh::Log::Clear();
    return 0;
}
