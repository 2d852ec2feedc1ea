#pragma once
// The navigation backend's crowd: the agents on one mesh, moved by Detour's crowd. Only this
// folder includes the library's headers; this header names its types only by forward declaration.
#include <memory>
#include <vector>

#include "platform/core/math.h"

class dtCrowd;

namespace bh {

class RecastMesh;

// What the crowd needs of an agent (metres, metres per second, metres per second squared).
struct CrowdAgentParams {
    float radius = 0.5f;
    float height = 2;
    float maxSpeed = 3.5f;
    float maxAcceleration = 8;
    // Steer away from neighbours (agents side by side spread out instead of crawling). It
    // reaches across the whole neighbour range, so it is off on the last stretch to a goal.
    bool separate = true;
    // Metres within which neighbours and walls are seen; 0 for twelve radii, never under four.
    float neighbourRange = 0;
    // Velocity sampling round neighbours: 0 none, 1 low, 2 medium, 3 high. An agent that had
    // no neighbour and no wall in range in the last update does not sample.
    int avoidance = 1;
    bool operator==(const CrowdAgentParams&) const = default;
};

// What the game reads of an agent every frame, in one small record per agent. It is refreshed
// whenever the crowd moves the agent or its path or settings change, so the frame's readers do
// not walk the crowd's own large per-agent data, and agents the crowd left alone cost nothing.
struct CrowdAgentState {
    Vector3 position;
    Vector3 velocity;
    float lookAhead = 0;  // LookAheadDistance and its `whole`
    bool lookAheadWhole = true;
    bool hasPath = false;
    bool active = false;
    bool canRest = false;  // standing with nowhere to go (see Update)
    float radius = 0;      // as the crowd has them
    float queryRange = 0;
};

// The agents on one mesh (a Detour crowd), addressed by index. The mesh must outlive it.
// Capacity doubles whenever an agent is added to a full crowd; indices survive the growth.
class RecastCrowd {
public:
    RecastCrowd(RecastMesh& mesh, int capacity);
    ~RecastCrowd();
    RecastCrowd(const RecastCrowd&) = delete;
    RecastCrowd& operator=(const RecastCrowd&) = delete;

    // Puts an agent on the mesh point nearest to `position`; its index, or -1 when the mesh has
    // no point near it.
    int Add(Vector3 position, const CrowdAgentParams& params);
    // Takes an agent off; its index may be given to a later agent. Unknown indices are ignored.
    void Remove(int index);
    void SetParams(int index, const CrowdAgentParams& params);
    // Plans the whole path to the mesh point nearest `target` now. An unreachable target aims at
    // the nearest reachable point. False (path unchanged) when no mesh point is near the target.
    bool SetTarget(int index, Vector3 target);
    // Forgets the path; the agent brakes to a stand.
    void ClearTarget(int index);
    bool HasPath(int index) const;

    // Moves every agent by `seconds` of game time.
    void Update(float seconds);

    Vector3 Position(int index) const { return State(index).position; }
    Vector3 Velocity(int index) const { return State(index).velocity; }
    // The agent's record as of now; an unknown index reads as an agent that is not there.
    const CrowdAgentState& State(int index) const {
        static const CrowdAgentState kNone;
        return index >= 0 && index < capacity_ ? states_[static_cast<size_t>(index)] : kNone;
    }
    // Metres along the path from the agent to its end; 0 with no path.
    float RemainingDistance(int index) const;
    // Metres along the few corners the crowd looked ahead in the last update, without a search.
    // `whole` tells whether those corners reach the end of the path.
    float LookAheadDistance(int index, bool* whole) const;
    // The agent's position, then each corner of its path up to the end.
    void Corners(int index, std::vector<Vector3>& out) const;
    // The corner the last update steered for (the path's end once no turn is left), without a
    // search; false with no path.
    bool SteerCorner(int index, Vector3* corner) const;

    int Capacity() const { return capacity_; }
    int Count() const { return count_; }

private:
    struct Scratch;
    dtCrowd* NewCrowd(int capacity) const;
    void Grow();
    // Reads the agent's record again from the crowd.
    void Refresh(int index);
    // Lets go of the watched path searches that ended (see Update).
    void ForgetEndedSearches();

    RecastMesh& mesh_;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    unsigned updates_ = 0;  // updates so far, for the work spread over several frames
    std::unique_ptr<Scratch> scratch_;
    std::vector<CrowdAgentState> states_;  // by index
    std::vector<unsigned> watched_;        // the crowd's path searches agents were seen waiting for
    int queueDrain_ = 0;                   // updates until an ended search surely left the queue
};

}  // namespace bh
