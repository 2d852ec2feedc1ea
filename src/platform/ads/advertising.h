#pragma once
// The advertising service: interstitial ads through a backend chosen in one place (the local
// test service here; a device SDK would be another backend behind the same interface).
//
// Nothing is ever waited for. Initialise, load and show return at once; their outcomes reach the
// listener later, on the game thread, in the Routines phase of a later frame, never inside the
// call. A listener is a component: one destroyed before its report arrives simply gets nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace bh {

// The service's own error lists; the game prints their names (AdsErrorName).
enum class AdsInitError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class AdsLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class AdsShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError
};
enum class AdsCompletion { Unknown, Skipped, Completed };

const char* AdsErrorName(AdsInitError e);
const char* AdsErrorName(AdsLoadError e);
const char* AdsErrorName(AdsShowError e);
const char* AdsCompletionName(AdsCompletion c);

// Listener interfaces, implemented by components.
class AdsInitListener {
public:
    virtual ~AdsInitListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(AdsInitError error, const std::string& message) = 0;
};
class AdsLoadListener {
public:
    virtual ~AdsLoadListener() = default;
    virtual void OnAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) = 0;
};
class AdsShowListener {
public:
    virtual ~AdsShowListener() = default;
    virtual void OnShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& adUnitId) = 0;
    virtual void OnShowClick(const std::string& adUnitId) = 0;
    virtual void OnShowComplete(const std::string& adUnitId, AdsCompletion state) = 0;
};

// What a backend reports; the service queues it and delivers it on the game thread.
struct AdsReport {
    enum class Kind { InitComplete, InitFailed, Loaded, LoadFailed, ShowFailed, ShowStart, ShowClick, ShowComplete };
    Kind kind = Kind::InitComplete;
    std::string adUnitId;
    int error = 0;  // the matching enum's value
    std::string message;
    AdsCompletion completion = AdsCompletion::Unknown;
};

// Which steps the local service fails, for tests and for seeing the failure lines. Parsed from
// a comma-separated list: "unsupported", "fail-init", "fail-load", "fail-show" ("" = none).
struct AdsFaults {
    bool unsupported = false, failInit = false, failLoad = false, failShow = false;
    // False with `error` set when an entry is unknown.
    static bool Parse(std::string_view text, AdsFaults* out, std::string* error);
};

// A backend: starts the work and calls `report` (from any thread, at any later time; never
// inside Initialize/Load/Show).
class AdsBackend {
public:
    virtual ~AdsBackend() = default;
    virtual bool IsSupported() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual void Load(const std::string& adUnitId) = 0;
    virtual void Show(const std::string& adUnitId) = 0;
};

class Advertising final : public Service {
public:
    explicit Advertising(Engine& engine);
    ~Advertising() override;

    // True once an initialisation has succeeded (its report delivered).
    bool IsInitialized() const { return initialized_; }
    bool IsSupported() const;
    // Each reports to its listener later. The listener is a component implementing the matching
    // interface; null listens to nothing.
    void Initialize(const std::string& gameId, bool testMode, Component* listener);
    void Load(const std::string& adUnitId, Component* listener);
    void Show(const std::string& adUnitId, Component* listener);

    // The backend in use (the local service unless replaced); installing one drops queued reports.
    AdsBackend& Backend() { return *backend_; }
    void SetBackend(std::unique_ptr<AdsBackend> backend);
    // Faults for every local service made from now on in this process (the command line's
    // --ads); with none, BRIDGEHEAD_ADS is read.
    static void SetDefaultFaults(const std::optional<AdsFaults>& faults);

    // The local service, when it is the backend in use (else null).
    class LocalAds* Local() {
        return local_;
    }

    // Called by backends, from any thread: queued for the game thread.
    void Report(AdsReport report);

    // Every request the game made, in order (snapshot, tests).
    struct Request {
        std::string kind;  // "initialize", "load", "show"
        std::string id;    // game id or ad unit id
        bool testMode = false;
        uint64_t frame = 0;
    };
    const std::vector<Request>& Requests() const { return requests_; }

private:
    struct UnitListener {
        std::string adUnitId;
        Ref<Component> listener;
    };
    static void SetListener(std::vector<UnitListener>& list, const std::string& adUnitId, Component* listener);
    static Component* ListenerOf(const std::vector<UnitListener>& list, const std::string& adUnitId);
    void Deliver();

    Engine& engine_;
    std::unique_ptr<AdsBackend> backend_;
    class LocalAds* local_ = nullptr;
    bool initialized_ = false;
    // The listener of the latest request, for initialisation and per ad unit.
    Ref<Component> initListener_;
    std::vector<UnitListener> loadListeners_, showListeners_;
    std::vector<AdsReport> inbox_;  // guarded by lock_
    std::vector<AdsReport> delivering_;
    std::vector<Request> requests_;
    struct Lock;
    std::unique_ptr<Lock> lock_;
};

}  // namespace bh
