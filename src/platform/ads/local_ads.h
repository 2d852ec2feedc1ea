#pragma once
// The local advertising service: no network and no provider, only what a real one would do as
// the game sees it. It is supported (unless told otherwise), reports every outcome later on the
// game thread, and "shows" an ad as a full-screen test interstitial over everything in the
// window: a card reading "Test advertisement" with a close button that counts down 5 real
// seconds before it can be used. While the card shows, it takes every touch (the game's touches
// are cancelled when it appears and the game's GUI sees none), and it survives scene loads.
// Closing it completes the show. It can be told to fail each step (AdsFaults), for tests.
#include <string>
#include <vector>

#include "platform/ads/advertising.h"
#include "platform/core/component.h"
#include "platform/gui/gui_style.h"

namespace bh {

class LocalAds final : public AdsBackend {
public:
    // Real seconds from a request to its report.
    static constexpr double kInitSeconds = 0.1;
    static constexpr double kLoadSeconds = 0.5;
    // Real seconds before the interstitial's close button works.
    static constexpr float kCountdownSeconds = 5;

    LocalAds(Engine& engine, Advertising& service);
    ~LocalAds() override;

    void SetFaults(const AdsFaults& faults) { faults_ = faults; }
    const AdsFaults& Faults() const { return faults_; }

    bool IsSupported() const override { return !faults_.unsupported; }
    void Initialize(const std::string& gameId, bool testMode) override;
    void Load(const std::string& adUnitId) override;
    void Show(const std::string& adUnitId) override;

    // The interstitial showing now, or null.
    class TestInterstitial* Showing() const;
    // Interstitials shown so far.
    int ShowCount() const { return shows_; }
    bool TestMode() const { return testMode_; }
    // Called by the interstitial when its close button is tapped.
    void Closed(const std::string& adUnitId);
    // The interstitial was destroyed without being closed (the engine tore the scene down).
    void Lost(TestInterstitial* card);

private:
    struct Scheduled {
        double due;  // real time
        AdsReport report;
    };
    void After(double seconds, AdsReport report);
    void Tick();
    bool Loaded(const std::string& adUnitId) const;
    void SetLoaded(const std::string& adUnitId, bool loaded);

    Engine& engine_;
    Advertising& service_;
    AdsFaults faults_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::vector<std::string> loaded_;
    std::vector<Scheduled> scheduled_, due_;
    Ref<Component> card_;
    int shows_ = 0;
};

// The card of a showing test interstitial: a component on a scene object that survives loads,
// drawn over every other GUI (the lowest depth) and fed the touches the service captured.
class TestInterstitial : public Component {
    BH_COMPONENT(TestInterstitial, Component)
public:
    std::string adUnitId;
    float secondsLeft = LocalAds::kCountdownSeconds;  // real seconds until the close button works
    bool closed = false;

    void OnFrame() override;
    void OnGui() override;
    void OnDestroyed() override;

    // The close button's rectangle on a W x H screen (GUI coordinates).
    static Rect CloseRect(int w, int h);

private:
    friend class LocalAds;
    void Style(int h);

    LocalAds* service_ = nullptr;
    // Styles made once for the screen height; the button's label once a second.
    GuiStyle shade_, cardStyle_, close_;
    int styledFor_ = -1;
    int labelCount_ = -1;
    std::string label_;
};

}  // namespace bh
