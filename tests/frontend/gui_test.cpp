/*
 * Drives a Gui component through engine steps and simulated taps, then reads back what it drew and
 * which material the renderers wear. The fixture builds a fresh engine, three models and a picker;
 * a test fills mats, takes a step so that a draw list exists, then taps by screen position. A
 * choice shows up in both the label text and the shared materials, so the tests compare the two.
 */
#include <gtest/gtest.h>

#include "frontend/gui.h"
#include "platform/app/standard_services.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "support/support.h"

namespace bh {
namespace {

class GuiPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The log is reached through static calls, so lines from an earlier test could otherwise
        // satisfy Log::Contains.
        Log::Clear();
        engine_ = std::make_unique<Engine>();
        engine_->SetScreenSize(W, H);
        input_ = &AddStandardServices(*engine_).input;
        own_ = std::make_shared<Material>("Own");
        for (int i = 0; i < 3; ++i) {
            GameObject* model = engine_->CreateObject("Sky " + std::to_string(i));
            auto* r = model->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(AssetRef<Material>(own_));
            models_.push_back(r);
        }
        // The renderer of the third model sits on a child.
        GameObject* holder = engine_->CreateObject("Holder");
        // models_[2] points into the destroyed object until it is reassigned below, before any
        // step runs.
        engine_->Destroy(models_[2]->gameObject());
        GameObject* child = engine_->CreateObject("Mesh", holder->transform());
        models_[2] = child->AddComponent<MeshRenderer>();
        models_[2]->SetSharedMaterial(AssetRef<Material>(own_));
        picker_ = engine_->CreateObject("Picker")->AddComponent<Gui>();
        // Holder has no renderer of its own, so applying a material must reach its child, and the
        // null entry must be skipped.
        picker_->models = {models_[0]->gameObject(), models_[1]->gameObject(), holder, nullptr};
    }
    // Names stay letters for n up to 26: 3 gives Sky A, Sky B and Sky C. Call it before the first
    // step, since stepping a Gui with empty mats logs a complaint.
    void SetMaterials(int n) {
        picker_->mats.clear();
        for (int i = 0; i < n; ++i)
            picker_->mats.emplace_back(std::make_shared<Material>("Sky " + std::string(1, static_cast<char>('A' + i))));
    }
    void Tap(float x, float y) { test::Tap(*engine_, x, y); }
    std::string Shown() {
        for (const GuiDrawCommand& c : engine_->Get<GuiSystem>().DrawList())
            if (c.kind == GuiCommandKind::Label) return c.text;
        return "";
    }
    std::vector<GuiDrawCommand> Buttons() {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : engine_->Get<GuiSystem>().DrawList())
            if (c.kind == GuiCommandKind::Button) out.push_back(c);
        return out;
    }
    void TapPrev() { Tap(10, 10); }
    // x is 1001 - 50 = 951, inside Next's rect from 946 to 996.
    void TapNext() { Tap(static_cast<float>(W - 50), 10); }

    // The odd width makes halving visible: 1001 / 2 is 500.5, while the expected rects are built
    // on 500.
    static constexpr int W = 1001, H = 601;
    std::unique_ptr<Engine> engine_;
    Input* input_ = nullptr;
    std::shared_ptr<Material> own_;
    std::vector<Renderer*> models_;
    Gui* picker_ = nullptr;
};

TEST_F(GuiPickerTest, DrawsLabelToggleAndPrevNext) {
    SetMaterials(3);
    engine_->Step(1.0 / 60);
    auto list = engine_->Get<GuiSystem>().DrawList();
    // Fatal on purpose, because the indexing below would run past a shorter list.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, GuiCommandKind::Label);
    EXPECT_EQ(list[0].rect, (Rect{500 - 75, 10, 200, 30}));
    EXPECT_EQ(list[0].text, "Skysphere : Sky A");
    EXPECT_EQ(list[1].kind, GuiCommandKind::Toggle);
    EXPECT_EQ(list[1].rect, (Rect{500 - 50, H - 30, 200, 30}));
    EXPECT_EQ(list[1].text, "Toogle buttons");
    EXPECT_EQ(list[2].text, "Prev");
    EXPECT_EQ(list[2].rect, (Rect{5, 5, 50, 30}));
    EXPECT_EQ(list[3].text, "Next");
    EXPECT_EQ(list[3].rect, (Rect{W - 55, 5, 50, 30}));
    for (const GuiDrawCommand& c : list) EXPECT_EQ(c.color, Color::White());
}

// The label names Sky A from the first step on, yet the models must keep their own material until
// a button is pressed.
TEST_F(GuiPickerTest, NothingIsAppliedBeforeTheFirstPress) {
    SetMaterials(3);
    for (int i = 0; i < 5; ++i) engine_->Step(1.0 / 60);
    for (Renderer* r : models_) EXPECT_EQ(r->SharedMaterial().Get(), own_.get());
}

TEST_F(GuiPickerTest, PrevAndNextWrapAround) {
    SetMaterials(3);
    engine_->Step(1.0 / 60);
    TapPrev();  // from the first to the last
    EXPECT_EQ(Shown(), "Skysphere : Sky C");
    for (Renderer* r : models_) EXPECT_EQ(r->SharedMaterial().Get(), picker_->mats[2].Get());
    TapNext();  // from the last to the first
    EXPECT_EQ(Shown(), "Skysphere : Sky A");
    for (Renderer* r : models_) EXPECT_EQ(r->SharedMaterial().Get(), picker_->mats[0].Get());
    TapNext();
    EXPECT_EQ(Shown(), "Skysphere : Sky B");
}

TEST_F(GuiPickerTest, AnOddListPutsTheExtraButtonOnTheRight) {
    SetMaterials(5);
    engine_->Step(1.0 / 60);
    Tap(500 - 50 + 10, H - 20);  // "Toogle buttons"
    auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 5u);
    // h = 5 div 2 = 2 on the left, 3 on the right.
    const Rect expected[] = {
        {10, 10, 110, 20}, {10, 40, 110, 20}, {W - 120, 10, 110, 20}, {W - 120, 40, 110, 20}, {W - 120, 70, 110, 20}};
    // Material 4 is row 4 - 2 = 2 of the right column, so its y is 10 + 2 * 30 = 70.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i].rect, expected[i]) << i;
        EXPECT_EQ(buttons[i].text, picker_->mats[i]->Name());
        EXPECT_EQ(buttons[i].color, (Color{1, 0.75f, 0.5f, 1}));
    }
    Tap(W - 100, 75);  // material 4
    EXPECT_EQ(Shown(), "Skysphere : Sky E");
    for (Renderer* r : models_) EXPECT_EQ(r->SharedMaterial().Get(), picker_->mats[4].Get());
    // The label is drawn in white again at the start of the next pass.
    EXPECT_EQ(engine_->Get<GuiSystem>().DrawList()[0].color, Color::White());
}

// One material gives 1 div 2 = 0 buttons on the left, so the only one heads the right column.
TEST_F(GuiPickerTest, ASingleMaterialGoesOnTheRightAndEmptyListsAreReported) {
    SetMaterials(1);
    engine_->Step(1.0 / 60);
    Tap(500 - 50 + 10, H - 20);
    auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].rect, (Rect{W - 120, 10, 110, 20}));
    // With the list open Prev and Next are not drawn; tapping their places must simply do no harm.
    TapPrev();
    TapNext();

    Gui* empty = engine_->CreateObject("Empty")->AddComponent<Gui>();
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(Log::Contains("Gui on Empty: mats is empty, there is no sky to choose"));
    empty->ApplyMaterial();  // nothing to apply, nothing breaks
}

}  // namespace
}  // namespace bh
