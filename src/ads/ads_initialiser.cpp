/*
 * Hands the game id and the test flag to the advertising service when the component is created,
 * then logs the outcome the service reports through the two listener methods.
 */
#include "ads/ads_initialiser.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

BH_REGISTER(AdsInitialiser)
void AdsInitialiser::Reflect(TypeBuilder<AdsInitialiser>& t) {
    t.Field("_androidGameId", &AdsInitialiser::_androidGameId);
    t.Field("_iOSGameId", &AdsInitialiser::_iOSGameId);
    t.Field("_testMode", &AdsInitialiser::_testMode);
    t.Private("_gameId", &AdsInitialiser::_gameId);
    t.Method("InitializeAds", &AdsInitialiser::InitializeAds);
}

void AdsInitialiser::OnCreate() {
    InitializeAds();
    // The service was given this component as its listener, so the object has to stay alive when
    // the scene changes.
    engine().KeepAcrossLoads(gameObject());
}

void AdsInitialiser::InitializeAds() {
    _gameId = _androidGameId;
    Advertising& ads = engine().Get<Advertising>();
    // When either check fails nothing is requested and nothing is logged.
    if (!ads.IsInitialized() && ads.IsSupported()) ads.Initialize(_gameId, _testMode, this);
}

void AdsInitialiser::OnInitializationComplete() { Log::Info("Corvid Ads initialization complete."); }

void AdsInitialiser::OnInitializationFailed(AdsInitError error, const std::string& message) {
    Log::Error(std::string("Corvid Ads Initialization Failed: ") + AdsErrorName(error) + " - " + message);
}

}  // namespace bh
