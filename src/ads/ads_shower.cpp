/*
 * Requests one ad unit when the component starts and shows it when ShowAd is called. The unit id
 * is chosen at creation, and both requests pass this component as the listener; failures are
 * logged with the unit, the error name and the message, while the other callbacks do nothing.
 */
#include "ads/ads_shower.h"

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

BH_REGISTER(AdsShower)
void AdsShower::Reflect(TypeBuilder<AdsShower>& t) {
    t.Field("_androidAdUnitId", &AdsShower::_androidAdUnitId);
    t.Field("_iOsAdUnitId", &AdsShower::_iOsAdUnitId);
    t.Private("_adUnitId", &AdsShower::_adUnitId);
    t.Method("LoadAd", &AdsShower::LoadAd);
    t.Method("ShowAd", &AdsShower::ShowAd);
}

// Everything that is not an iPhone takes the Android id. This must run before LoadAd, which would
// otherwise send an empty id.
void AdsShower::OnCreate() { _adUnitId = App::IsIPhone() ? _iOsAdUnitId : _androidAdUnitId; }

void AdsShower::OnStart() { LoadAd(); }

void AdsShower::LoadAd() {
    Log::Info("Loading Ad: " + _adUnitId);
    engine().Get<Advertising>().Load(_adUnitId, this);
}

void AdsShower::ShowAd() {
    Log::Info("Showing Ad: " + _adUnitId);
    engine().Get<Advertising>().Show(_adUnitId, this);
}

void AdsShower::OnAdLoaded(const std::string&) {}

void AdsShower::OnAdFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) {
    Log::Error("Error loading Ad Unit: " + adUnitId + " - " + AdsErrorName(error) + " - " + message);
}

void AdsShower::OnShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) {
    Log::Error("Error showing Ad Unit " + adUnitId + ": " + AdsErrorName(error) + " - " + message);
}

void AdsShower::OnShowStart(const std::string&) {}
void AdsShower::OnShowClick(const std::string&) {}
// The completion value is ignored: no reward or follow-up load depends on it here.
void AdsShower::OnShowComplete(const std::string&, AdsCompletion) {}

}  // namespace bh
