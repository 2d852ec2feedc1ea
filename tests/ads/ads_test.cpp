// The advertising components over the local service: the exact log lines with the service
// succeeding and failing at each step, reports arriving later and never inside the call, one
// initialisation per run, and the test interstitial taking every touch while it shows.
#include <gtest/gtest.h>

#include "ads/ads_initialiser.h"
#include "ads/ads_shower.h"
#include "platform/ads/local_ads.h"
#include "platform/gui/gui.h"
#include "support/support.h"

namespace bh {
namespace {

using test::kFrame;

class AdsTest : public test::QuietLogTest {
protected:
    void SetFaults(std::string_view text) {
        AdsFaults f;
        std::string error;
        ASSERT_TRUE(AdsFaults::Parse(text, &f, &error)) << error;
        engine.Get<Advertising>().Local()->SetFaults(f);
    }
    AdsInitialiser* AddInitialiser(std::string gameId = "1234567") {
        // Set up inactive, so the creation step sees the id.
        GameObject* g = engine.CreateObject("Ads");
        g->SetActive(false);
        auto* init = g->AddComponent<AdsInitialiser>();
        init->_androidGameId = std::move(gameId);
        g->SetActive(true);
        return init;
    }
    AdsShower* AddShower() { return engine.CreateObject("Ad Shower")->AddComponent<AdsShower>(); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const LogLine& l : Log::Lines()) out.push_back(l.text);
        return out;
    }

    Engine engine;
};

TEST_F(AdsTest, InitialiseLoadAndShowWriteTheirLinesAndTheCardShows) {
    AdsInitialiser* init = AddInitialiser();
    AdsShower* shower = AddShower();
    Advertising& ads = engine.Get<Advertising>();
    ASSERT_EQ(ads.Requests().size(), 1u);  // initialise, inside the creation step
    EXPECT_EQ(ads.Requests()[0].id, "1234567");
    EXPECT_TRUE(ads.Requests()[0].testMode);  // _testMode is true unless scene data clears it
    EXPECT_FALSE(ads.IsInitialized());        // never reported inside the call
    EXPECT_TRUE(init->gameObject()->SurvivesLoads());

    engine.Step(kFrame);  // start step: LoadAd
    test::StepSeconds(engine, 1);
    EXPECT_TRUE(ads.IsInitialized());
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Loading Ad: Interstitial_Android", "Corvid Ads initialization complete."}));

    shower->ShowAd();
    EXPECT_EQ(ads.Local()->Showing() != nullptr, true);
    test::StepSeconds(engine, 6);
    EXPECT_EQ(Lines().back(), "Showing Ad: Interstitial_Android");
    EXPECT_EQ(test::CountNamed(engine, "Test Advertisement"), 1);
    EXPECT_EQ(ads.Local()->ShowCount(), 1);
}

struct FaultCase {
    const char* faults;
    std::vector<std::string> lines;  // after init, load and a show 2 s in
};

class AdsFaultTest : public AdsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AdsFaultTest, EachFailureOnlyWritesItsLine) {
    SetFaults(GetParam().faults);
    AddInitialiser();
    AdsShower* shower = AddShower();
    test::StepSeconds(engine, 2);
    shower->ShowAd();
    test::StepSeconds(engine, 1);
    EXPECT_EQ(Lines(), GetParam().lines) << test::LogDump();
    EXPECT_EQ(engine.Get<Advertising>().Local()->Showing(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AdsFaultTest,
    ::testing::Values(
        FaultCase{"unsupported",  // no initialisation at all; show then fails as not initialised
                  {"Loading Ad: Interstitial_Android", "Showing Ad: Interstitial_Android",
                   "Error showing Ad Unit Interstitial_Android: NotInitialized - the service is not initialised"}},
        FaultCase{
            "fail-init",
            {"Loading Ad: Interstitial_Android",
             "Corvid Ads Initialization Failed: InternalError - the local service was told to fail initialisation",
             "Showing Ad: Interstitial_Android",
             "Error showing Ad Unit Interstitial_Android: NotInitialized - the service is not initialised"}},
        FaultCase{"fail-load",  // a failed load followed by ShowAd logs both lines
                  {"Loading Ad: Interstitial_Android", "Corvid Ads initialization complete.",
                   "Error loading Ad Unit: Interstitial_Android - NoFill - the local service was told to fail loading",
                   "Showing Ad: Interstitial_Android",
                   "Error showing Ad Unit Interstitial_Android: NotReady - the ad unit has not loaded"}},
        FaultCase{"fail-show",
                  {"Loading Ad: Interstitial_Android", "Corvid Ads initialization complete.",
                   "Showing Ad: Interstitial_Android",
                   "Error showing Ad Unit Interstitial_Android: InternalError - the local service was told to fail "
                   "showing"}}));

TEST_F(AdsTest, ASecondInitialiserDoesNotInitialiseAgain) {
    AddInitialiser();
    test::StepSeconds(engine, 1);
    AddInitialiser();
    test::StepSeconds(engine, 1);
    int inits = 0;
    for (const auto& r : engine.Get<Advertising>().Requests()) inits += r.kind == "initialize";
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(test::CountLogLines("Corvid Ads initialization complete.", LogLevel::Info), 1);
}

TEST_F(AdsTest, FaultListsAreParsedStrictly) {
    AdsFaults f;
    std::string error;
    EXPECT_TRUE(AdsFaults::Parse("fail-load,fail-show", &f, &error));
    EXPECT_TRUE(f.failLoad && f.failShow && !f.failInit && !f.unsupported);
    EXPECT_FALSE(AdsFaults::Parse("fail-everything", &f, &error));
    EXPECT_NE(error.find("fail-everything"), std::string::npos);
}

// A game button under the interstitial: its taps must never get through while the card shows.
class GameButton : public Component {
    BH_COMPONENT(GameButton, Component)
public:
    int clicks = 0;
    void OnGui() override {
        GUI::SetDepth(1);
        if (GUI::Button(Rect(0, 0, 1920, 1080), "", GuiStyle())) ++clicks;
    }
};
BH_REGISTER(GameButton)
void GameButton::Reflect(TypeBuilder<GameButton>& t) { t.Field("clicks", &GameButton::clicks); }

TEST_F(AdsTest, TheInterstitialTakesEveryTouchUntilItIsClosed) {
    AddInitialiser();
    AdsShower* shower = AddShower();
    auto* button = engine.CreateObject("Button")->AddComponent<GameButton>();
    test::StepSeconds(engine, 1);
    test::Tap(engine, 100, 100);
    ASSERT_EQ(button->clicks, 1);

    // A finger held on the game when the card goes up ends as cancelled for the game.
    test::Touch(engine, 7, TouchPhase::Began, 500, 500);
    engine.Step(kFrame);
    ASSERT_EQ(engine.Get<Input>().Touches().size(), 1u);
    shower->ShowAd();
    engine.Step(kFrame);
    ASSERT_EQ(engine.Get<Input>().Touches().size(), 1u);
    EXPECT_EQ(engine.Get<Input>().Touches()[0].phase, TouchPhase::Cancelled);
    engine.Step(kFrame);
    EXPECT_TRUE(engine.Get<Input>().Touches().empty());
    test::Touch(engine, 7, TouchPhase::Ended, 500, 500);

    LocalAds* local = engine.Get<Advertising>().Local();
    Rect close = TestInterstitial::CloseRect(engine.ScreenWidth(), engine.ScreenHeight());
    float cx = close.x + close.width / 2, cy = close.y + close.height / 2;
    test::Tap(engine, 100, 100);
    test::Tap(engine, cx, cy);  // the close button counts down first
    EXPECT_NE(local->Showing(), nullptr);
    EXPECT_TRUE(engine.Get<Input>().Touches().empty());

    // The card is drawn over the game's GUI.
    auto list = engine.Get<GuiSystem>().DrawList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().text, "5");

    test::StepSeconds(engine, 5);
    test::Tap(engine, cx, cy);
    engine.Step(kFrame);
    EXPECT_EQ(local->Showing(), nullptr);
    EXPECT_EQ(test::CountNamed(engine, "Test Advertisement"), 0);
    EXPECT_EQ(button->clicks, 1);  // nothing got through

    test::Tap(engine, 100, 100);  // the game has its touches back
    EXPECT_EQ(button->clicks, 2);
}

}  // namespace
}  // namespace bh
