#pragma once
// Starts the advertising service once per run. It lives for the whole run: its object survives
// scene loads, and a second initialiser (a scene that brings another) finds the service
// initialised and does nothing.
#include <string>

#include "platform/ads/advertising.h"
#include "platform/core/component.h"

namespace bh {

class AdsInitialiser : public Component, public AdsInitListener {
    BH_COMPONENT(AdsInitialiser, Component)
public:
    std::string _androidGameId;
    // Never read: the id used is always the Android one, on every platform.
    std::string _iOSGameId;
    // Asks the service for test ads. True unless scene data clears it.
    bool _testMode = true;

    // At creation: InitializeAds(), then the object survives scene loads.
    void OnCreate() override;
    // Starts the service with _androidGameId when it is supported and not yet initialised.
    void InitializeAds();

    void OnInitializationComplete() override;
    void OnInitializationFailed(AdsInitError error, const std::string& message) override;

private:
    std::string _gameId;
};

}  // namespace bh
