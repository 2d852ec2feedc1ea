#pragma once
// Every level scene holds one: it requests an interstitial when the scene begins and shows it
// when a level-end route asks (ShowAd). Nothing waits for the ad; outcomes only write log lines.
#include <string>

#include "platform/ads/advertising.h"
#include "platform/core/component.h"

namespace bh {

class AdsShower : public Component, public AdsLoadListener, public AdsShowListener {
    BH_COMPONENT(AdsShower, Component)
public:
    std::string _androidAdUnitId = "Interstitial_Android";
    std::string _iOsAdUnitId = "Interstitial_iOS";

    // At creation: picks the ad unit of the platform.
    void OnCreate() override;
    // Before the first frame: LoadAd().
    void OnStart() override;
    // Logs "Loading Ad: ID" and asks the service to load the ad unit.
    void LoadAd();
    // Logs "Showing Ad: ID" and asks the service to show it; returns at once.
    void ShowAd();

    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) override;
    void OnShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) override;
    void OnShowStart(const std::string& adUnitId) override;
    void OnShowClick(const std::string& adUnitId) override;
    void OnShowComplete(const std::string& adUnitId, AdsCompletion state) override;

private:
    std::string _adUnitId;
};

}  // namespace bh
