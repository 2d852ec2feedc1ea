#pragma once
// Small fixtures for combat and gun tests: templates from text, one-object helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace bh::test {

// A template from the text of a template file.
inline TemplateRef TemplateFromText(const std::string& text, const std::string& name = "test-template") {
    SceneDesc desc;
    DataError e;
    bool ok = ParseSceneText(text, name, true, &desc, &e);
    EXPECT_TRUE(ok) << e.Text();
    TemplateRef t;
    if (ok) t.stored = std::make_shared<FileTemplate>(std::move(desc));
    return t;
}

// A marker template: one object with the given name and tag.
inline TemplateRef Marker(const std::string& name, const std::string& tag = "Untagged") {
    return TemplateFromText(R"({ "objects": [ { "id": 1, "name": ")" + name + R"(", "tag": ")" + tag + R"(" } ] })", name);
}

inline int CountNamed(Engine& engine, const std::string& name) {
    int n = 0;
    for (GameObject* g : engine.Objects()) n += g->Name() == name && !g->DestroyPending() ? 1 : 0;
    return n;
}

inline void Frames(Engine& engine, int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
}

}  // namespace bh::test
