#include <gtest/gtest.h>

#include "core_test_util.h"
#include "platform/core/game_object.h"

namespace bh {
namespace {

class ActivationTestPart : public Component {
    BH_COMPONENT(ActivationTestPart, Component)
public:
    void OnCreate() override { test::Record("part:create"); }
};

// On creation, looks for an active child component, as a vehicle looks for its turret.
class ActivationTestSeeker : public Component {
    BH_COMPONENT(ActivationTestSeeker, Component)
public:
    bool foundChild = false;
    void OnCreate() override { foundChild = gameObject()->GetComponentInChildren<ActivationTestPart>() != nullptr; }
};

BH_REGISTER(ActivationTestSeeker)
void ActivationTestSeeker::Reflect(TypeBuilder<ActivationTestSeeker>&) {}
BH_REGISTER(ActivationTestPart)
void ActivationTestPart::Reflect(TypeBuilder<ActivationTestPart>&) {}

using ActivationTest = test::CoreTest;

TEST_F(ActivationTest, AParentSwitchedOnFindsItsChildrenActiveInItsCreationStep) {
    Engine engine;
    GameObject* root = engine.CreateObject("Vehicle");
    root->SetActive(false);
    auto* seeker = root->AddComponent<ActivationTestSeeker>();
    GameObject* turret = engine.CreateObject("Turret", root->transform());
    turret->AddComponent<ActivationTestPart>();
    EXPECT_TRUE(test::TakeTrace().empty());
    root->SetActive(true);
    EXPECT_TRUE(seeker->foundChild);
    EXPECT_EQ(test::TakeTrace(), (std::vector<std::string>{"part:create"}));
}

}  // namespace
}  // namespace bh
