#pragma once
// Navigation: a mesh of the walkable ground baked from the scene's static colliders, and agents
// that walk their objects over it. The Navigation service bakes after every scene load (or
// loads the same mesh from the disk cache) and moves the agents in the frame's navigation
// phase, by game time. The backend (navigation/recast/) is the only place that knows the library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/navigation/nav_geometry.h"

namespace bh {

class Navigation;
class RecastCrowd;
class RecastMesh;

// How carefully an agent steers round the agents near it: None walks its path and is only
// pushed apart when it touches others; Low samples a few velocities a frame; Medium and High
// sample more, finer, for tighter crowds. An agent with no other agent or wall near does not
// sample, whatever its setting.
enum class NavAvoidance { None, Low, Medium, High };

// Walks its object over the navigation mesh towards a destination. An agent is switched on
// while the component is enabled and its object active in the hierarchy; switching it off stops
// it where it is and forgets its path, switching it on again puts it on the mesh at its object's
// position of that moment. It places its object at its point on the mesh plus `baseOffset` up.
class NavAgent final : public Component {
    BH_COMPONENT(NavAgent, Component)
    // The fields are laid out by cache line (components start on a line, and the component's
    // own header fills 56 bytes of the first). The navigation phase reads every agent's second
    // and third lines every frame and nothing else of it; a troop's step reads the velocity on
    // the second. What is read now and then comes after.
    Navigation* nav_ = nullptr;  // set while switched on
    // Second line: the placement and the crowd's results.
    Transform* own_ = nullptr;  // the object's transform, set while switched on
    Vector3 velocity_;          // the crowd's, as of its last update
    int crowdIndex_ = -1;       // index in the crowd, -1 while not on the mesh (and while switched off)
    Vector3 lastPosition_;      // object position as the agent last wrote or saw it
    Quaternion lastLocalRotation_;

public:
    float speed = 3.5f;          // top speed along the path, metres per second of game time
    float stoppingDistance = 0;  // metres short of the path's end where the agent stops

private:
    float measuredStop_ = 0;  // the stopping distance `arrived_` and `approach_` were measured for
    // Third line: the settings, and what the crowd was last given of them.
    float approach_ = 1e30f;  // metres of path left before the stopping point, last measured

public:
    float acceleration = 8;    // metres per second squared, speeding up and braking
    float radius = 0.5f;       // metres other agents keep away
    float height = 2;          // metres
    // Metres within which the agent sees other agents and the mesh's walls, to steer round them
    // and keep apart; 0 for twelve radii. Never less than four radii, so touching agents still
    // push each other apart. A shorter range is cheaper in a large crowd.
    float neighbourRange = 0;
    NavAvoidance avoidance = NavAvoidance::Low;
    float baseOffset = 0;      // metres from the agent's point on the mesh up to its object
    float angularSpeed = 120;  // degrees per second of game time the object turns to its travel

private:
    float appliedSpeed_ = -1;  // the top speed the crowd has, braking included
    float appliedRadius_ = -1, appliedHeight_ = -1, appliedAcceleration_ = -1, appliedRange_ = -1;
    NavAvoidance appliedAvoidance_ = NavAvoidance::Low;
    bool arrived_ = false;  // within the stopping distance of the path's end
    bool appliedSeparate_ = true;

public:
    bool updateRotation = true;  // turn the object towards its travel (a turn by another component that frame wins)
    bool isStopped = false;      // while set the agent brakes and stands, keeping its path

    // Walks to `target`; the whole path is planned at once. A target off the mesh aims at the
    // nearest mesh point, an unreachable one at the nearest reachable point. Ignored (false, no
    // error) while the agent is switched off; false with nothing changed when the agent or the
    // target is not on the mesh. Before the mesh is baked the target is kept and planned later.
    bool SetDestination(Vector3 target);
    // The last destination set, or the agent's own position while it has none.
    Vector3 Destination() const;
    // A path is planned (also once the agent stands at its end or within its stopping distance).
    bool HasPath() const;
    // Forgets the destination and the path; the agent brakes to a stand.
    void ResetPath();
    // Metres per second of game time; zero while switched off, standing or off the mesh.
    Vector3 Velocity() const;
    // Metres along the path to its end; 0 with no path.
    float RemainingDistance() const;
    // Corner 0 is the agent's own point on the mesh, then each turn of the path and its end. Only
    // corner 0 with no path; none while the agent is switched off or not on the mesh.
    void PathCorners(std::vector<Vector3>& out) const;
    // The corner the agent steered for in the last navigation phase (the next turn of its path,
    // or its end), without a search of the path. False with no path, or while the agent is
    // switched off or not on the mesh.
    bool NextCorner(Vector3* corner) const;
    // Puts the agent at the mesh point nearest `position` (and its object there), forgetting its
    // path. False, with nothing changed, while switched off or when no mesh point is near.
    bool Warp(Vector3 position);
    // Switched on and standing on the mesh (an agent switched on is put on the mesh here if it
    // has not been yet).
    bool IsOnNavMesh();
    // Sets `isStopped`: the agent brakes and stands, keeping its path. Clear `isStopped` to go on.
    void Stop() { isStopped = true; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class Navigation;
    // Read now and then.
    int slot_ = -1;  // index in the service's list of agents switched on
    bool hasDestination_ = false;
    bool warnedOffMesh_ = false;
    Vector3 destination_;
};

// The navigation service: the baked mesh, the crowd of agents switched on, and their motion.
class Navigation final : public Service {
public:
    explicit Navigation(Engine& engine);
    ~Navigation() override;

    // Bakes the mesh from the scene's static colliders now, or loads it from the cache when the
    // same geometry was baked with the same settings before. Agents switched on are put on the
    // new mesh at their objects' positions and plan again to their destinations. Runs by itself
    // after every scene load; safe to call any number of times.
    void Bake();
    bool HasMesh() const { return mesh_ != nullptr; }
    // Whether the last Bake loaded its mesh from the cache instead of baking.
    bool LastBakeFromCache() const { return lastFromCache_; }
    // Bakes asked for so far (cache loads included), and how many of them came from the cache.
    int BakeCount() const { return bakeCount_; }
    int CacheLoadCount() const { return cacheLoads_; }
    int TileCount() const;
    int PolygonCount() const;

    // Settings of the next bake (part of the cache key).
    const NavBakeSettings& BakeSettings() const { return settings_; }
    void SetBakeSettings(const NavBakeSettings& settings) { settings_ = settings; }

    // The cache folder: the one set here, else $BRIDGEHEAD_NAV_CACHE, else
    // $XDG_CACHE_HOME/bridgehead/navmesh, else ~/.cache/bridgehead/navmesh; "" when none of them
    // is known (nothing is cached then). SetCacheFolder("") goes back to the environment's folder.
    void SetCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
    std::string CacheFolder() const;
    // The file the last bake read or wrote ("" when nothing was cached).
    const std::string& LastCacheFile() const { return lastCacheFile_; }

    // The mesh point nearest `point`, if one lies within `maxDistance` metres of it.
    bool SamplePosition(Vector3 point, float maxDistance, Vector3* onMesh) const;

    // Agents switched on, and the crowd's current capacity.
    int AgentCount() const { return static_cast<int>(agents_.size()); }
    int CrowdCapacity() const;

private:
    friend class NavAgent;
    void Register(NavAgent* agent);
    void Unregister(NavAgent* agent);
    // Puts an agent switched on onto the mesh at its object's position; false when it can't be.
    bool Place(NavAgent* agent, bool warn);
    void TakeOff(NavAgent* agent);
    bool PlanPath(NavAgent* agent);
    // Measures arrival along the whole path (after a new path or a new stopping distance).
    void MeasureArrival(NavAgent* agent);
    void ApplyParams(NavAgent* agent);
    void UpdateArrival(NavAgent* agent);
    void Update();
    void BakePendingIfDue();

    Engine& engine_;
    NavBakeSettings settings_;
    std::string cacheFolder_;
    std::string lastCacheFile_;
    std::unique_ptr<RecastMesh> mesh_;
    std::unique_ptr<RecastCrowd> crowd_;
    std::vector<NavAgent*> agents_;
    bool pendingBake_ = false;
    bool lastFromCache_ = false;
    int bakeCount_ = 0;
    int cacheLoads_ = 0;
    int crowdCapacity_ = 64;
};

}  // namespace bh

template <>
struct bh::EnumNames<bh::NavAvoidance> {
    static EnumInfo Get() { return {"NavAvoidance", {"None", "Low", "Medium", "High"}}; }
};
