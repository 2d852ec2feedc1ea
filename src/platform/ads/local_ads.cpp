/*
 * Plays the part of an ad network inside the game. Each request settles its outcome at once and
 * hands After a report for later; Tick passes due reports to the service and at that moment marks
 * this backend initialised or a unit loaded, the two states Show checks. Show puts up a
 * full-screen card that counts down and is then closed by the player. Card and backend point at
 * each other, so whichever goes first clears the other's link.
 */
#include "platform/ads/local_ads.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"

namespace bh {

LocalAds::LocalAds(Engine& engine, Advertising& service) : engine_(engine), service_(service) {
    // Reports whose time has come go to the service before it delivers (Routines, order 100).
    engine_.AddPhaseHandler(FramePhase::Routines, 90, [this] { Tick(); });
}

LocalAds::~LocalAds() {
    // The card is an object of the engine and can outlive this backend; OnGui and OnDestroyed test
    // service_ before using it.
    if (TestInterstitial* card = Showing()) card->service_ = nullptr;
}

void LocalAds::After(double seconds, AdsReport report) {
    scheduled_.push_back({engine_.RealTime() + seconds, std::move(report)});
}

void LocalAds::Tick() {
    if (scheduled_.empty()) return;
    double now = engine_.RealTime() + 1e-9;
    // Due reports in the order they were scheduled.
    due_.clear();
    // True means not due yet, so waiting reports move to the front and the due tail is moved out.
    // With due times 5, 2, 9, 3 at time 4, scheduled_ keeps 5, 9 and due_ gets 2, 3.
    auto keep =
        std::stable_partition(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) { return s.due > now; });
    std::move(keep, scheduled_.end(), std::back_inserter(due_));
    scheduled_.erase(keep, scheduled_.end());
    for (Scheduled& s : due_) {
        // Success counts from here, not from the request: a Show made before then is refused.
        if (s.report.kind == AdsReport::Kind::InitComplete) initialized_ = true;
        if (s.report.kind == AdsReport::Kind::Loaded) SetLoaded(s.report.adUnitId, true);
        service_.Report(std::move(s.report));
    }
    due_.clear();
}

void LocalAds::Initialize(const std::string& gameId, bool testMode) {
    testMode_ = testMode;
    AdsReport r;
    if (faults_.failInit) {
        r.kind = AdsReport::Kind::InitFailed;
        r.error = static_cast<int>(AdsInitError::InternalError);
        r.message = "the local service was told to fail initialisation";
    } else if (gameId.empty()) {
        r.kind = AdsReport::Kind::InitFailed;
        r.error = static_cast<int>(AdsInitError::InvalidArgument);
        r.message = "no game id";
    } else {
        r.kind = AdsReport::Kind::InitComplete;
    }
    After(kInitSeconds, std::move(r));
}

bool LocalAds::Loaded(const std::string& adUnitId) const {
    return std::find(loaded_.begin(), loaded_.end(), adUnitId) != loaded_.end();
}

// Holds a unit at most once, so two finished loads of the same unit still allow only one show.
void LocalAds::SetLoaded(const std::string& adUnitId, bool loaded) {
    auto it = std::find(loaded_.begin(), loaded_.end(), adUnitId);
    if (loaded && it == loaded_.end()) loaded_.push_back(adUnitId);
    if (!loaded && it != loaded_.end()) loaded_.erase(it);
}

void LocalAds::Load(const std::string& adUnitId) {
    AdsReport r;
    r.adUnitId = adUnitId;
    if (faults_.failLoad) {
        r.kind = AdsReport::Kind::LoadFailed;
        r.error = static_cast<int>(AdsLoadError::NoFill);
        r.message = "the local service was told to fail loading";
    } else if (adUnitId.empty()) {
        r.kind = AdsReport::Kind::LoadFailed;
        r.error = static_cast<int>(AdsLoadError::InvalidArgument);
        r.message = "no ad unit id";
    } else {
        r.kind = AdsReport::Kind::Loaded;
    }
    After(kLoadSeconds, std::move(r));
}

TestInterstitial* LocalAds::Showing() const { return static_cast<TestInterstitial*>(card_.Get()); }

void LocalAds::Show(const std::string& adUnitId) {
    AdsReport r;
    r.adUnitId = adUnitId;
    // Failure is the starting kind, so each refusal below fills in just its error and text. The
    // order of the tests picks the error: uninitialised and unloaded gives NotInitialized.
    r.kind = AdsReport::Kind::ShowFailed;
    if (faults_.failShow) {
        r.error = static_cast<int>(AdsShowError::InternalError);
        r.message = "the local service was told to fail showing";
    } else if (!initialized_) {
        r.error = static_cast<int>(AdsShowError::NotInitialized);
        r.message = "the service is not initialised";
    } else if (Showing()) {
        r.error = static_cast<int>(AdsShowError::AlreadyShowing);
        r.message = "an ad is already showing";
    } else if (!Loaded(adUnitId)) {
        r.error = static_cast<int>(AdsShowError::NotReady);
        r.message = "the ad unit has not loaded";
    } else {
        // The card goes up now; its start is reported later, like every other outcome.
        SetLoaded(adUnitId, false);
        GameObject* object = engine_.CreateObject("Test Advertisement");
        // A scene load while the ad is up, such as the one at a level end, would otherwise take
        // the card with it.
        engine_.KeepAcrossLoads(object);
        auto* card = object->AddComponent<TestInterstitial>();
        card->adUnitId = adUnitId;
        card->service_ = this;
        card_ = card;
        ++shows_;
        // Paired with the Release in Closed or Lost; a new way of removing the card has to reach
        // one of them.
        engine_.Get<Input>().Capture(card);
        r.kind = AdsReport::Kind::ShowStart;
    }
    After(0, std::move(r));
}

void LocalAds::Closed(const std::string& adUnitId) {
    // Must come before the Reset, since Showing reads card_.
    if (Input* input = engine_.Find<Input>()) input->Release(Showing());
    card_.Reset();
    AdsReport r;
    r.kind = AdsReport::Kind::ShowComplete;
    r.adUnitId = adUnitId;
    r.completion = AdsCompletion::Completed;
    After(0, std::move(r));
}

void LocalAds::Lost(TestInterstitial* card) {
    // Ignores a card that is not the current one. No report is scheduled here, so ShowComplete
    // comes only from the close button.
    if (card_.Get() != card) return;
    if (Input* input = engine_.Find<Input>()) input->Release(card);
    card_.Reset();
}

// ----- the card -----

BH_REGISTER(TestInterstitial)
void TestInterstitial::Reflect(TypeBuilder<TestInterstitial>& t) {
    t.Field("adUnitId", &TestInterstitial::adUnitId);
    t.Field("secondsLeft", &TestInterstitial::secondsLeft);
    t.Field("closed", &TestInterstitial::closed);
}

void TestInterstitial::OnFrame() {
    // Real time: the countdown goes on while the game is paused, as a real ad's would.
    secondsLeft = std::max(0.0f, secondsLeft - engine().UnscaledDeltaTime());
}

Rect TestInterstitial::CloseRect(int w, int h) {
    // At 1280x720 the button is 80 wide with a margin of 24, so x is 1176; at a height of 360 the
    // lower limit of 48 applies instead of 40.
    float size = static_cast<float>(std::max(48, h / 9));
    float margin = static_cast<float>(h / 30);
    return Rect(static_cast<float>(w) - size - margin, margin, size, size);
}

void TestInterstitial::Style(int h) {
    styledFor_ = h;
    shade_ = GuiStyle("ad shade");
    shade_.normal.background = Color(0.02f, 0.02f, 0.04f, 0.92f);
    cardStyle_ = GuiStyle("ad card");
    cardStyle_.normal.background = Color(0.93f, 0.90f, 0.80f, 1);
    cardStyle_.normal.textColor = Color(0.15f, 0.12f, 0.08f, 1);
    cardStyle_.alignment = TextAnchor::MiddleCenter;
    cardStyle_.fontSize = std::max(12, h / 14);
    cardStyle_.wordWrap = true;
    close_ = GuiStyle("ad close");
    close_.normal.background = Color(0.25f, 0.22f, 0.18f, 1);
    close_.normal.textColor = Color::White();
    close_.active.background = Color(0.45f, 0.40f, 0.32f, 1);
    close_.active.textColor = Color::White();
    close_.alignment = TextAnchor::MiddleCenter;
    close_.fontSize = std::max(12, h / 20);
}

void TestInterstitial::OnGui() {
    GUI::SetDepth(-1000000);  // over every game GUI
    int w = engine().ScreenWidth(), h = engine().ScreenHeight();
    float fw = static_cast<float>(w), fh = static_cast<float>(h);

    if (styledFor_ != h) Style(h);
    GUI::Box(Rect(0, 0, fw, fh), {}, shade_);
    GUI::Box(Rect(fw * 0.15f, fh * 0.15f, fw * 0.7f, fh * 0.7f), "Test advertisement", cardStyle_);
    // Rounded up, so 2.3 shows 3 and 0.1 shows 1; X appears just when secondsLeft has reached 0
    // and the button starts to work. The label is rebuilt only when the number changes.
    int count = static_cast<int>(std::ceil(secondsLeft));
    if (count != labelCount_) {
        labelCount_ = count;
        label_ = count > 0 ? std::to_string(count) : "X";
    }
    // Button stands first in the condition so that it is called during the countdown too; behind
    // the other tests it would be skipped until the end.
    if (GUI::Button(CloseRect(w, h), label_, close_) && secondsLeft <= 0 && !closed) {
        // Set before Destroy, so OnDestroyed does not report a normally closed card as lost.
        closed = true;
        if (service_) service_->Closed(adUnitId);
        engine().Destroy(gameObject());
    }
}

void TestInterstitial::OnDestroyed() {
    if (service_ && !closed) service_->Lost(this);
}

}  // namespace bh
