/*
 * Carries ad requests to the backend and its answers back to game components. Initialize, Load and
 * Show record the request, remember the listener and call the backend; answers arrive through
 * Report, which may run on another thread and only queues them in inbox_ under the lock. Deliver,
 * run by the engine in the Routines phase, swaps that queue out and calls the listeners with the
 * lock released. The rest turns error values into names, parses the fault list and adds the
 * service's state to snapshots.
 */
#include "platform/ads/advertising.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/ads/local_ads.h"
#include "platform/core/log.h"
#include "platform/data/snapshot_json.h"

namespace bh {

const char* AdsErrorName(AdsInitError e) {
    switch (e) {
        case AdsInitError::Unknown: return "Unknown";
        case AdsInitError::InternalError: return "InternalError";
        case AdsInitError::InvalidArgument: return "InvalidArgument";
        case AdsInitError::AdBlockerDetected: return "AdBlockerDetected";
    }
    // Reached when the value is outside the enum, which can happen because Deliver casts a plain
    // int from the report.
    return "Unknown";
}

const char* AdsErrorName(AdsLoadError e) {
    switch (e) {
        case AdsLoadError::Unknown: return "Unknown";
        case AdsLoadError::InitializeFailed: return "InitializeFailed";
        case AdsLoadError::InternalError: return "InternalError";
        case AdsLoadError::InvalidArgument: return "InvalidArgument";
        case AdsLoadError::NoFill: return "NoFill";
        case AdsLoadError::Timeout: return "Timeout";
    }
    return "Unknown";
}

const char* AdsErrorName(AdsShowError e) {
    switch (e) {
        case AdsShowError::Unknown: return "Unknown";
        case AdsShowError::NotInitialized: return "NotInitialized";
        case AdsShowError::NotReady: return "NotReady";
        case AdsShowError::VideoPlayerError: return "VideoPlayerError";
        case AdsShowError::InvalidArgument: return "InvalidArgument";
        case AdsShowError::NoConnection: return "NoConnection";
        case AdsShowError::AlreadyShowing: return "AlreadyShowing";
        case AdsShowError::InternalError: return "InternalError";
    }
    return "Unknown";
}

const char* AdsCompletionName(AdsCompletion c) {
    switch (c) {
        case AdsCompletion::Unknown: return "Unknown";
        case AdsCompletion::Skipped: return "Skipped";
        case AdsCompletion::Completed: return "Completed";
    }
    return "Unknown";
}

// Fills a local copy and assigns it to `out` at the end, so a bad entry leaves the caller's value
// untouched. Entries must match exactly; a space after a comma makes the next one unknown.
bool AdsFaults::Parse(std::string_view text, AdsFaults* out, std::string* error) {
    AdsFaults f;
    while (!text.empty()) {
        size_t comma = text.find(',');
        // With "fail-init,fail-show" the comma is at 9, giving "fail-init" and then the rest;
        // without a comma substr takes everything left and `text` becomes empty, which ends the
        // loop.
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty()) continue;
        if (item == "unsupported") f.unsupported = true;
        else if (item == "fail-init") f.failInit = true;
        else if (item == "fail-load") f.failLoad = true;
        else if (item == "fail-show") f.failShow = true;
        else {
            *error = "unknown advertising fault \"" + std::string(item) +
                     "\" (expected unsupported, fail-init, fail-load or fail-show)";
            return false;
        }
    }
    *out = f;
    return true;
}

namespace {
std::optional<AdsFaults>& DefaultFaults() {
    static std::optional<AdsFaults> faults;
    return faults;
}
}  // namespace

void Advertising::SetDefaultFaults(const std::optional<AdsFaults>& faults) { DefaultFaults() = faults; }

struct Advertising::Lock {
    std::mutex mutex;
};

Advertising::Advertising(Engine& engine) : engine_(engine), lock_(std::make_unique<Lock>()) {
    auto local = std::make_unique<LocalAds>(engine, *this);
    local_ = local.get();
    backend_ = std::move(local);
    // Reports reach their listeners between frames, with the other deferred calls.
    engine_.AddPhaseHandler(FramePhase::Routines, 100, [this] { Deliver(); });
    // --ads, else BRIDGEHEAD_ADS, tells the local service which steps to fail.
    if (DefaultFaults()) {
        local_->SetFaults(*DefaultFaults());
    } else if (const char* env = std::getenv("BRIDGEHEAD_ADS")) {
        AdsFaults faults;
        std::string error;
        if (AdsFaults::Parse(env, &faults, &error)) local_->SetFaults(faults);
        else Log::Error("BRIDGEHEAD_ADS: " + error);
    }
    // Scenes without ads never make this service, so their snapshots have no such section.
    snapshot_json::AddSection("ads", [](Engine& e) {
        nlohmann::json s = nlohmann::json::object();
        // The lambda captures nothing and asks the engine it is given, so it holds no pointer to a
        // service that may have been destroyed; none found gives an empty object.
        Advertising* ads = e.Find<Advertising>();
        if (!ads) return s;
        s["initialized"] = ads->IsInitialized();
        s["supported"] = ads->IsSupported();
        nlohmann::json requests = nlohmann::json::array();
        for (const Request& r : ads->Requests()) {
            nlohmann::json q = {{"kind", r.kind}, {"id", r.id}, {"frame", r.frame}};
            if (r.kind == "initialize") q["testMode"] = r.testMode;
            requests.push_back(std::move(q));
        }
        s["requests"] = std::move(requests);
        if (LocalAds* local = ads->Local()) {
            s["shown"] = local->ShowCount();
            s["showing"] = local->Showing() != nullptr;
        }
        return s;
    });
}

// Defined here because unique_ptr<Lock> needs the complete Lock, which the header only declares.
Advertising::~Advertising() = default;

bool Advertising::IsSupported() const { return backend_->IsSupported(); }

void Advertising::SetBackend(std::unique_ptr<AdsBackend> backend) {
    // The mutex stays held while the assignment below destroys the old backend, so a backend's
    // destructor must not call Report or wait for a thread that does.
    std::lock_guard<std::mutex> guard(lock_->mutex);
    inbox_.clear();
    local_ = dynamic_cast<LocalAds*>(backend.get());
    backend_ = std::move(backend);
    // The new backend has not been initialised through this service yet; the request history and
    // the listeners are kept.
    initialized_ = false;
}

void Advertising::Initialize(const std::string& gameId, bool testMode, Component* listener) {
    requests_.push_back({"initialize", gameId, testMode, engine_.FrameCount()});
    initListener_ = listener;
    backend_->Initialize(gameId, testMode);
}

void Advertising::Load(const std::string& adUnitId, Component* listener) {
    requests_.push_back({"load", adUnitId, false, engine_.FrameCount()});
    SetListener(loadListeners_, adUnitId, listener);
    backend_->Load(adUnitId);
}

void Advertising::Show(const std::string& adUnitId, Component* listener) {
    requests_.push_back({"show", adUnitId, false, engine_.FrameCount()});
    // Separate from loadListeners_, so one ad unit can report its load to one component and its
    // show to another.
    SetListener(showListeners_, adUnitId, listener);
    backend_->Show(adUnitId);
}

// Keeps one entry per ad unit, the latest listener replacing the earlier. If X and then Y load the
// same unit before the first result is delivered, both results go to Y; a null listener silences
// the unit.
void Advertising::SetListener(std::vector<UnitListener>& list, const std::string& adUnitId, Component* listener) {
    for (UnitListener& l : list)
        if (l.adUnitId == adUnitId) {
            l.listener = listener;
            return;
        }
    list.push_back({adUnitId, listener});
}

Component* Advertising::ListenerOf(const std::vector<UnitListener>& list, const std::string& adUnitId) {
    for (const UnitListener& l : list)
        if (l.adUnitId == adUnitId) return l.listener.Get();
    return nullptr;
}

void Advertising::Report(AdsReport report) {
    std::lock_guard<std::mutex> guard(lock_->mutex);
    inbox_.push_back(std::move(report));
}

void Advertising::Deliver() {
    {
        std::lock_guard<std::mutex> guard(lock_->mutex);
        if (inbox_.empty()) return;
        // delivering_ is empty at this point, so the swap also empties inbox_. Listeners run after
        // the lock is released: they can make new requests, and a report that arrives meanwhile
        // lands in inbox_ for a later call instead of changing the vector being walked.
        delivering_.swap(inbox_);
    }
    using Kind = AdsReport::Kind;
    for (const AdsReport& r : delivering_) {
        // A listener destroyed since its request hears nothing; each report looks it up afresh.
        switch (r.kind) {
            case Kind::InitComplete:
                // Set before the callback, so a listener asking IsInitialized already gets true,
                // and set even when no listener is left.
                initialized_ = true;
                if (auto* l = dynamic_cast<AdsInitListener*>(initListener_.Get())) l->OnInitializationComplete();
                break;
            // initialized_ stays as it was, so a failed repeat does not undo an earlier success.
            case Kind::InitFailed:
                if (auto* l = dynamic_cast<AdsInitListener*>(initListener_.Get()))
                    l->OnInitializationFailed(static_cast<AdsInitError>(r.error), r.message);
                break;
            case Kind::Loaded:
                if (auto* l = dynamic_cast<AdsLoadListener*>(ListenerOf(loadListeners_, r.adUnitId)))
                    l->OnAdLoaded(r.adUnitId);
                break;
            case Kind::LoadFailed:
                if (auto* l = dynamic_cast<AdsLoadListener*>(ListenerOf(loadListeners_, r.adUnitId)))
                    l->OnAdFailedToLoad(r.adUnitId, static_cast<AdsLoadError>(r.error), r.message);
                break;
            case Kind::ShowFailed:
                if (auto* l = dynamic_cast<AdsShowListener*>(ListenerOf(showListeners_, r.adUnitId)))
                    l->OnShowFailure(r.adUnitId, static_cast<AdsShowError>(r.error), r.message);
                break;
            case Kind::ShowStart:
                if (auto* l = dynamic_cast<AdsShowListener*>(ListenerOf(showListeners_, r.adUnitId)))
                    l->OnShowStart(r.adUnitId);
                break;
            case Kind::ShowClick:
                if (auto* l = dynamic_cast<AdsShowListener*>(ListenerOf(showListeners_, r.adUnitId)))
                    l->OnShowClick(r.adUnitId);
                break;
            case Kind::ShowComplete:
                if (auto* l = dynamic_cast<AdsShowListener*>(ListenerOf(showListeners_, r.adUnitId)))
                    l->OnShowComplete(r.adUnitId, r.completion);
                break;
        }
    }
    // Needed for the next swap, which would otherwise put these reports back into inbox_.
    delivering_.clear();
}

}  // namespace bh
