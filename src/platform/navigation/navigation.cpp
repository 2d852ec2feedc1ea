#include "platform/navigation/navigation.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/data/snapshot_json.h"
#include "platform/navigation/recast/recast_crowd.h"
#include "platform/navigation/recast/recast_mesh.h"
#include "platform/scene/scene_manager.h"

namespace bh {

namespace {

// Arrival: an agent stops once it is this close along its path even with no stopping distance,
// and walks on only when pushed farther out than its stop by the hysteresis.
constexpr float kArriveSlack = 0.05f;
constexpr float kArriveHysteresis = 0.2f;
// Braking plans with this share of the agent's acceleration (the crowd lags a frame behind the
// plan, the rest of the acceleration makes up for it) and aims this far past the stopping
// point, so the agent arrives at a slow walk instead of creeping up on it.
constexpr float kBrakeShare = 0.5f;
constexpr float kBrakeMargin = 0.05f;
// Metres before the stopping point from which neighbours no longer push the agent aside.
constexpr float kQuietApproach = 2;
// An object moved by something other than its agent farther than this (metres, squared) is
// put back on the mesh where it now is.
constexpr float kMovedSqr = 1e-6f;
// Slower than this (metres per second, squared) the agent does not turn its object.
constexpr float kTurnSpeedSqr = 1e-4f;
constexpr Vector3 kWarpExtents{2, 4, 2};
constexpr uintmax_t kMaxCacheFile = uintmax_t{1} << 30;

std::string CacheFileName(uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".navmesh", key);
    return name;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxCacheFile) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<uintmax_t>(in.gcount()) == size;
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        *why = ec.message();
        return false;
    }
    static int serial = 0;
    std::string temp = path + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++serial);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *why = "cannot write " + temp;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        *why = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

CrowdAgentParams ParamsOf(const NavAgent& a, float effectiveSpeed, bool separate) {
    CrowdAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.maxSpeed = effectiveSpeed;
    p.maxAcceleration = a.acceleration;
    p.separate = separate;
    p.neighbourRange = a.neighbourRange;
    p.avoidance = static_cast<int>(a.avoidance);
    return p;
}

std::string Describe(Vector3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- NavAgent

BH_REGISTER(NavAgent)
void NavAgent::Reflect(TypeBuilder<NavAgent>& t) {
    t.Field("speed", &NavAgent::speed);
    t.Field("angularSpeed", &NavAgent::angularSpeed);
    t.Field("acceleration", &NavAgent::acceleration);
    t.Field("stoppingDistance", &NavAgent::stoppingDistance);
    t.Field("radius", &NavAgent::radius);
    t.Field("height", &NavAgent::height);
    t.Field("baseOffset", &NavAgent::baseOffset);
    t.Field("updateRotation", &NavAgent::updateRotation);
    t.Field("isStopped", &NavAgent::isStopped);
    t.Field("neighbourRange", &NavAgent::neighbourRange);
    t.Field("avoidance", &NavAgent::avoidance);
    t.Method("Stop", &NavAgent::Stop);
    t.Method("ResetPath", &NavAgent::ResetPath);
}

void NavAgent::OnEnabled() { engine().Get<Navigation>().Register(this); }

void NavAgent::OnDisabled() {
    if (nav_) nav_->Unregister(this);
}

void NavAgent::OnDestroyed() {
    if (nav_) nav_->Unregister(this);
}

bool NavAgent::SetDestination(Vector3 target) {
    if (!nav_) return false;  // switched off
    if (crowdIndex_ < 0) {
        if (!nav_->crowd_ || nav_->pendingBake_) {
            // No mesh yet: planned once the agent is put on it.
            destination_ = target;
            hasDestination_ = true;
            return true;
        }
        if (!nav_->Place(this, true)) return false;
    }
    Vector3 oldDestination = destination_;
    bool had = hasDestination_;
    destination_ = target;
    hasDestination_ = true;
    if (!nav_->PlanPath(this)) {
        destination_ = oldDestination;
        hasDestination_ = had;
        return false;
    }
    return true;
}

Vector3 NavAgent::Destination() const { return hasDestination_ ? destination_ : transform()->Position(); }

bool NavAgent::HasPath() const { return nav_ && crowdIndex_ >= 0 && nav_->crowd_->HasPath(crowdIndex_); }

void NavAgent::ResetPath() {
    hasDestination_ = false;
    arrived_ = false;
    if (nav_ && crowdIndex_ >= 0) nav_->crowd_->ClearTarget(crowdIndex_);
}

// An agent on the mesh is switched on (taking it off the mesh is part of switching it off).
Vector3 NavAgent::Velocity() const { return crowdIndex_ >= 0 ? velocity_ : Vector3{}; }

float NavAgent::RemainingDistance() const {
    return nav_ && crowdIndex_ >= 0 ? nav_->crowd_->RemainingDistance(crowdIndex_) : 0;
}

void NavAgent::PathCorners(std::vector<Vector3>& out) const {
    out.clear();
    if (nav_ && crowdIndex_ >= 0) nav_->crowd_->Corners(crowdIndex_, out);
}

bool NavAgent::NextCorner(Vector3* corner) const {
    return nav_ && crowdIndex_ >= 0 && nav_->crowd_->SteerCorner(crowdIndex_, corner);
}

bool NavAgent::Warp(Vector3 position) {
    if (!nav_ || !nav_->mesh_ || !nav_->crowd_) return false;
    Vector3 onMesh;
    if (!nav_->mesh_->NearestPoint(position, kWarpExtents, &onMesh)) return false;
    nav_->TakeOff(this);
    hasDestination_ = false;
    transform()->SetPosition(onMesh + Vector3::Up() * baseOffset);
    return nav_->Place(this, true);
}

bool NavAgent::IsOnNavMesh() {
    if (!nav_) return false;
    return crowdIndex_ >= 0 || (!nav_->pendingBake_ && nav_->Place(this, true));
}

// ---------------------------------------------------------------- Navigation

Navigation::Navigation(Engine& engine) : engine_(engine) {
    engine_.AddPhaseHandler(FramePhase::Navigation, 0, [this] { Update(); });
    SceneManager& scenes = engine_.Get<SceneManager>();
    scenes.AddLoadedHandler([this](const std::string&) { Bake(); });
    // Made after a scene was loaded (the first agent came with a spawn): that scene's mesh is
    // baked at the next navigation phase.
    if (!scenes.ActiveSceneName().empty()) pendingBake_ = true;
    snapshot_json::AddSection("navigation", [](Engine& e) {
        nlohmann::json j = nlohmann::json::object();
        if (Navigation* nav = e.Find<Navigation>()) {
            j["tiles"] = nav->TileCount();
            j["polygons"] = nav->PolygonCount();
            j["agents"] = nav->AgentCount();
        }
        return j;
    });
}

Navigation::~Navigation() {
    for (NavAgent* a : agents_) {
        a->nav_ = nullptr;
        a->slot_ = -1;
        a->crowdIndex_ = -1;
    }
    crowd_.reset();
    mesh_.reset();
}

int Navigation::TileCount() const { return mesh_ ? mesh_->TileCount() : 0; }
int Navigation::PolygonCount() const { return mesh_ ? mesh_->PolygonCount() : 0; }
int Navigation::CrowdCapacity() const { return crowd_ ? crowd_->Capacity() : 0; }

std::string Navigation::CacheFolder() const {
    if (!cacheFolder_.empty()) return cacheFolder_;
    if (const char* own = std::getenv("BRIDGEHEAD_NAV_CACHE"); own && *own) return own;
    // XDG asks for an absolute path and says to ignore a relative one.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/bridgehead/navmesh";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/bridgehead/navmesh";
    return "";
}

bool Navigation::SamplePosition(Vector3 point, float maxDistance, Vector3* onMesh) const {
    if (!mesh_ || !(maxDistance > 0)) return false;
    Vector3 found;
    if (!mesh_->NearestPoint(point, {maxDistance, maxDistance, maxDistance}, &found) ||
        (found - point).SqrMagnitude() > maxDistance * maxDistance)
        return false;
    *onMesh = found;
    return true;
}

void Navigation::Bake() {
    NavGeometry geometry;
    GatherStaticGeometry(engine_, geometry);
    uint64_t key = NavCacheKey(geometry, settings_, RecastMesh::FormatVersion());
    std::string folder = CacheFolder();
    std::string file = folder.empty() ? std::string() : (std::filesystem::path(folder) / CacheFileName(key)).string();

    std::unique_ptr<RecastMesh> mesh;
    bool fromCache = false;
    std::vector<uint8_t> bytes;
    if (!file.empty() && ReadFile(file, bytes)) {
        std::string why;
        mesh = RecastMesh::Load(bytes, key, &why);
        if (mesh) fromCache = true;
        else Log::Info("navigation: cache file " + file + " is unusable (" + why + "); baking again");
    }
    if (!mesh) {
        mesh = RecastMesh::Bake(geometry, settings_);
        if (!file.empty()) {
            mesh->Save(key, bytes);
            std::string why;
            if (!WriteFileWhole(file, bytes, &why))
                Log::Info("navigation: the mesh could not be cached in " + file + " (" + why + ")");
        }
    }

    // The old crowd goes before its mesh; every agent switched on comes onto the new one.
    crowd_.reset();
    mesh_ = std::move(mesh);
    int capacity = crowdCapacity_;
    while (capacity < static_cast<int>(agents_.size())) capacity *= 2;
    crowd_ = std::make_unique<RecastCrowd>(*mesh_, capacity);
    pendingBake_ = false;
    ++bakeCount_;
    if (fromCache) ++cacheLoads_;
    lastFromCache_ = fromCache;
    lastCacheFile_ = file;
    // The same line whether baked or loaded, so a run's log does not depend on the cache.
    int polygons = mesh_->PolygonCount(), tiles = mesh_->TileCount();
    Log::Info("navigation: mesh of " + std::to_string(polygons) + (polygons == 1 ? " polygon in " : " polygons in ") +
              std::to_string(tiles) + (tiles == 1 ? " tile" : " tiles"));
    for (NavAgent* a : agents_) {
        a->crowdIndex_ = -1;
        a->warnedOffMesh_ = false;
        Place(a, true);
    }
}

void Navigation::BakePendingIfDue() {
    if (pendingBake_) Bake();
}

void Navigation::Register(NavAgent* a) {
    if (a->nav_ == this) return;
    a->nav_ = this;
    a->own_ = a->transform();
    a->slot_ = static_cast<int>(agents_.size());
    agents_.push_back(a);
    a->crowdIndex_ = -1;
    a->hasDestination_ = false;
    a->arrived_ = false;
    a->warnedOffMesh_ = false;
    // During a scene load the mesh may still be the old scene's: no complaint yet, the bake
    // after the load puts the agent on the new mesh.
    if (crowd_ && !pendingBake_) Place(a, false);
}

void Navigation::Unregister(NavAgent* a) {
    if (a->nav_ != this) return;
    TakeOff(a);
    int slot = a->slot_;
    NavAgent* last = agents_.back();
    agents_[static_cast<size_t>(slot)] = last;
    last->slot_ = slot;
    agents_.pop_back();
    a->nav_ = nullptr;
    a->slot_ = -1;
    a->hasDestination_ = false;
    a->arrived_ = false;
}

bool Navigation::Place(NavAgent* a, bool warn) {
    if (a->crowdIndex_ >= 0) return true;
    if (!crowd_) return false;
    Transform* t = a->transform();
    Vector3 at = t->Position();
    a->arrived_ = false;
    float speed = a->isStopped ? 0 : a->speed;
    int index = crowd_->Add(at - Vector3::Up() * a->baseOffset, ParamsOf(*a, speed, true));
    if (index < 0) {
        if (warn && !a->warnedOffMesh_) {
            Log::Error("navigation: the agent of '" + a->gameObject()->Name() + "' at " + Describe(at) +
                       " is not near the navigation mesh");
            a->warnedOffMesh_ = true;
        }
        return false;
    }
    a->crowdIndex_ = index;
    a->velocity_ = crowd_->Velocity(index);
    a->appliedSpeed_ = speed;
    a->appliedRadius_ = a->radius;
    a->appliedHeight_ = a->height;
    a->appliedAcceleration_ = a->acceleration;
    a->appliedRange_ = a->neighbourRange;
    a->appliedAvoidance_ = a->avoidance;
    a->appliedSeparate_ = true;
    a->lastPosition_ = at;
    a->lastLocalRotation_ = t->LocalRotation();
    if (a->hasDestination_ && !PlanPath(a)) a->hasDestination_ = false;
    return true;
}

void Navigation::TakeOff(NavAgent* a) {
    if (a->crowdIndex_ >= 0 && crowd_) crowd_->Remove(a->crowdIndex_);
    a->crowdIndex_ = -1;
    a->arrived_ = false;
}

bool Navigation::PlanPath(NavAgent* a) {
    if (!crowd_->SetTarget(a->crowdIndex_, a->destination_)) return false;
    a->arrived_ = false;
    MeasureArrival(a);
    ApplyParams(a);
    return true;
}

void Navigation::MeasureArrival(NavAgent* a) {
    float stop = std::max(a->stoppingDistance, kArriveSlack);
    float d = crowd_->RemainingDistance(a->crowdIndex_);
    a->arrived_ = crowd_->HasPath(a->crowdIndex_) && d <= (a->arrived_ ? stop + kArriveHysteresis : stop);
    a->approach_ = crowd_->HasPath(a->crowdIndex_) ? d - stop : 1e30f;
    a->measuredStop_ = a->stoppingDistance;
}

void Navigation::ApplyParams(NavAgent* a) {
    float speed = a->isStopped || a->arrived_ ? 0 : std::max(0.0f, a->speed);
    // Braking ahead of the stopping point, so the agent comes to rest there rather than a
    // braking distance past it. Within two radii of the path's end the crowd slows the agent
    // by itself (in proportion to the distance); the top speed given makes up for that, so the
    // slower of the two plans wins instead of their product.
    if (speed > 0 && a->approach_ < 1e29f) {
        float brake =
            std::sqrt(2 * kBrakeShare * std::max(0.0f, a->acceleration) * std::max(0.0f, a->approach_ + kBrakeMargin));
        float toEnd = a->approach_ + std::max(a->stoppingDistance, kArriveSlack);
        float crowdScale = Clamp(toEnd / (2 * std::max(0.05f, a->radius)), 0.05f, 1.0f);
        speed = std::min(speed, brake / crowdScale);
    }
    // Neighbours pushing on the last stretch would hold the agent off its goal.
    bool separate = !(a->approach_ < kQuietApproach);
    if (speed == a->appliedSpeed_ && a->radius == a->appliedRadius_ && a->height == a->appliedHeight_ &&
        a->acceleration == a->appliedAcceleration_ && separate == a->appliedSeparate_ &&
        a->neighbourRange == a->appliedRange_ && a->avoidance == a->appliedAvoidance_)
        return;
    crowd_->SetParams(a->crowdIndex_, ParamsOf(*a, speed, separate));
    a->appliedSeparate_ = separate;
    a->appliedSpeed_ = speed;
    a->appliedRadius_ = a->radius;
    a->appliedHeight_ = a->height;
    a->appliedAcceleration_ = a->acceleration;
    a->appliedRange_ = a->neighbourRange;
    a->appliedAvoidance_ = a->avoidance;
}

void Navigation::UpdateArrival(NavAgent* a) {
    a->approach_ = 1e30f;
    if (!crowd_->HasPath(a->crowdIndex_)) {
        a->arrived_ = false;
        return;
    }
    float stop = std::max(a->stoppingDistance, kArriveSlack);
    float limit = a->arrived_ ? stop + kArriveHysteresis : stop;
    // Beyond this the agent runs at full speed whatever the exact distance.
    float brakeReach = stop + a->speed * a->speed / (2 * std::max(0.1f, a->acceleration)) + 1;
    bool whole = false;
    float d = crowd_->LookAheadDistance(a->crowdIndex_, &whole);
    // The corners the crowd looked at fall short of the end: only a full measure can tell.
    if (!whole && d <= brakeReach) {
        d = crowd_->RemainingDistance(a->crowdIndex_);
        whole = true;
    }
    a->arrived_ = d <= limit;
    if (whole) a->approach_ = d - stop;
    a->measuredStop_ = a->stoppingDistance;
}

void Navigation::Update() {
    BakePendingIfDue();
    float dt = engine_.DeltaTime();
    if (!crowd_ || dt <= 0) return;
    // In a big crowd the agents (two lines each) and their transforms are seldom in the cache,
    // and each transform is reached through its agent: ask for the agent four ahead and for the
    // transform of the one two ahead (asked for two turns ago), so their loads overlap this work.
    const size_t n = agents_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 4 < n) AskForLines(agents_[i + 4], kCacheLine, 3 * kCacheLine);
        if (i + 2 < n)
            if (const Transform* t = agents_[i + 2]->own_) AskForLines(t, kCacheLine, 2 * kCacheLine);
        NavAgent* a = agents_[i];
        if (a->crowdIndex_ >= 0) {
            Vector3 at = a->own_->Position();
            // Moved by a parent or another component: the agent goes on from where its object is.
            if ((at - a->lastPosition_).SqrMagnitude() > kMovedSqr) TakeOff(a);
        }
        if (a->crowdIndex_ < 0 && !Place(a, true)) continue;
        // A stopping distance changed since the last measure (troops set it after the destination).
        if (a->stoppingDistance != a->measuredStop_) MeasureArrival(a);
        ApplyParams(a);
    }
    crowd_->Update(dt);
    for (NavAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        Transform* t = a->own_;
        const CrowdAgentState& state = crowd_->State(a->crowdIndex_);
        a->velocity_ = state.velocity;
        // Written only when it moved: an agent standing still leaves its transform untouched, so
        // the systems that follow transform changes (the physics sync) skip it.
        const Vector3 at = state.position + Vector3::Up() * a->baseOffset;
        Vector3 now = t->Position();
        if (!(at == now)) {
            t->SetPosition(at);
            now = t->Position();
        }
        a->lastPosition_ = now;
        Quaternion local = t->LocalRotation();
        // Another component turned the object this frame: its turn stands.
        if (a->updateRotation && local == a->lastLocalRotation_) {
            Vector3 v = state.velocity;
            v.y = 0;
            if (v.SqrMagnitude() > kTurnSpeedSqr) {
                Quaternion want = Quaternion::LookRotation(v);
                t->SetRotation(Quaternion::RotateTowards(t->Rotation(), want, std::max(0.0f, a->angularSpeed) * dt));
            }
        }
        a->lastLocalRotation_ = t->LocalRotation();
        UpdateArrival(a);
    }
}

}  // namespace bh
