#include "platform/navigation/recast/recast_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/navigation/recast/recast_common.h"
#include "platform/navigation/recast/recast_mesh.h"

namespace bh {

using namespace recast;

namespace {
// With more agents taking part than this, every agent at rest stays in the update.
constexpr int kMaxReaches = 16;
// Updates an ended path search stays in the crowd's queue (two to be claimed, then it goes).
constexpr int kQueueLinger = 3;
// Searches watched at once: the queue holds eight, and ended ones are let go every update.
constexpr size_t kWatchedSearches = 32;
}  // namespace

struct RecastCrowd::Scratch {
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolys);
    std::vector<float> straight = std::vector<float>((kCorridorPolys + 2) * 3);
    std::vector<unsigned char> flags = std::vector<unsigned char>(kCorridorPolys + 2);
    std::vector<dtPolyRef> refs = std::vector<dtPolyRef>(kCorridorPolys + 2);
    // Per crowd index: the update flags the agent's settings ask for. Each update switches some
    // of them off for that update only (see Update).
    std::vector<unsigned char> wanted;
    // Per crowd index: at rest in this update (see Update). The indices taking part in the
    // update, those at rest that stay in it as obstacles, and those at rest it leaves out.
    std::vector<unsigned char> resting;
    std::vector<int> moving, rested, left;
    // The cells (of the crowd's proximity grid) within which the agents taking part look for
    // neighbours, as min x, min z, max x, max z.
    std::vector<int> reach;
    void Size(int capacity) {
        const auto n = static_cast<size_t>(capacity);
        wanted.resize(n, 0);
        resting.assign(n, 0);
        moving.reserve(n);
        rested.reserve(n);
        left.reserve(n);
        reach.reserve(4 * static_cast<size_t>(kMaxReaches));
    }
};

namespace {

// An agent at rest wakes when an agent that moves comes within this many metres of touching it.
constexpr float kWakeMargin = 0.5f;

// An agent shortcuts its path along what it can see once in this many updates, the agents
// taking turns (a sixtieth of a second each: eight times a second).
constexpr unsigned kVisibilityEvery = 8;

// The velocity sampling of each avoidance setting above none (its slot in the crowd is one
// less): rings of directions round the wanted velocity, refined `depth` times.
struct Sampling {
    unsigned char divs, rings, depth;
};
constexpr Sampling kSampling[] = {{5, 2, 1}, {5, 2, 2}, {7, 3, 3}};
constexpr int kQualities = static_cast<int>(sizeof kSampling / sizeof kSampling[0]);

dtCrowdAgentParams ToDetour(const CrowdAgentParams& a) {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof p);
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.maxAcceleration);
    p.maxSpeed = std::max(0.0f, a.maxSpeed);
    p.collisionQueryRange = a.neighbourRange > 0 ? std::max(a.neighbourRange, p.radius * 4) : p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = a.separate ? 2 : 0;
    const int quality = std::clamp(a.avoidance, 0, kQualities);
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (a.separate) p.updateFlags |= DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = static_cast<unsigned char>(std::max(0, quality - 1));
    p.queryFilterType = 0;
    return p;
}

bool HasPathState(const dtCrowdAgent* ag) {
    return ag && ag->active && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
           ag->targetState != DT_CROWDAGENT_TARGET_FAILED && ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

// An agent that stands with nowhere to go: no top speed (arrived or stopped) or no path, braked
// to a stand, and with no path search of the crowd's own under way.
bool CanRest(const dtCrowdAgent* ag) {
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetReplan) return false;
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
        !(ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->params.maxSpeed == 0))
        return false;
    return ag->vel[0] == 0 && ag->vel[1] == 0 && ag->vel[2] == 0;
}

// Metres along the corners the crowd looked ahead in its last update; `whole` tells whether
// they reach the end of the path.
float LookAhead(const dtCrowdAgent* ag, bool* whole) {
    *whole = true;
    if (!HasPathState(ag)) return 0;
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getLastPoly() != ag->targetRef) {
        *whole = false;
        return 0;
    }
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->corridor.getTarget());
    float d = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        d += dtVdist(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    *whole = (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    return d;
}

// The grid cell of a coordinate; the crowd's proximity grid finds cells the same way.
int CellOf(float v, float inverseCell) { return static_cast<int>(std::floor(v * inverseCell)); }

}  // namespace

RecastCrowd::RecastCrowd(RecastMesh& mesh, int capacity) : mesh_(mesh), scratch_(std::make_unique<Scratch>()) {
    capacity_ = std::max(1, capacity);
    crowd_ = NewCrowd(capacity_);
    scratch_->Size(capacity_);
    states_.resize(static_cast<size_t>(capacity_));
    watched_.reserve(kWatchedSearches);
}

RecastCrowd::~RecastCrowd() { dtFreeCrowd(crowd_); }

dtCrowd* RecastCrowd::NewCrowd(int capacity) const {
    dtCrowd* c = dtAllocCrowd();
    if (!c || !c->init(capacity, kCrowdMaxAgentRadius, mesh_.Mesh())) {
        Log::Error("navigation: the crowd of " + std::to_string(capacity) + " agents could not be set up");
        dtFreeCrowd(c);
        return nullptr;
    }
    c->getEditableFilter(0)->setIncludeFlags(kWalkableFlag);
    // The lowest setting, a few rings of sampled velocities, keeps a thousand agents affordable.
    for (int slot = 0; slot < kQualities; ++slot) {
        dtObstacleAvoidanceParams avoid = *c->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = kSampling[slot].divs;
        avoid.adaptiveRings = kSampling[slot].rings;
        avoid.adaptiveDepth = kSampling[slot].depth;
        c->setObstacleAvoidanceParams(slot, &avoid);
    }
    return c;
}

void RecastCrowd::Grow() {
    if (!crowd_) return;
    int bigger = capacity_ * 2;
    dtCrowd* fresh = NewCrowd(bigger);
    if (!fresh) return;
    // Agents are added in index order so that each keeps its index; free slots get a stand-in
    // that is taken off again afterwards.
    std::vector<int> standIns;
    for (int i = 0; i < capacity_; ++i) {
        const dtCrowdAgent* old = crowd_->getAgent(i);
        float origin[3] = {0, 0, 0};
        int j = old->active ? fresh->addAgent(old->npos, &old->params) : fresh->addAgent(origin, &old->params);
        if (j != i) Log::Error("navigation: an agent changed its slot while the crowd grew");
        if (!old->active) {
            standIns.push_back(j);
            continue;
        }
        dtCrowdAgent* ag = fresh->getEditableAgent(j);
        if (!ag) continue;
        if (old->corridor.getPathCount() > 0)
            ag->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(), old->corridor.getPathCount());
        ag->partial = old->partial;
        ag->targetRef = old->targetRef;
        dtVcopy(ag->targetPos, old->targetPos);
        ag->targetReplan = old->targetReplan;
        ag->targetReplanTime = old->targetReplanTime;
        ag->targetPathqRef = DT_PATHQ_INVALID;
        // A search waiting in the old crowd's queue starts again in the new one.
        ag->targetState = old->targetState;
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
        dtVcopy(ag->vel, old->vel);
        dtVcopy(ag->dvel, old->dvel);
        dtVcopy(ag->nvel, old->nvel);
        ag->desiredSpeed = old->desiredSpeed;
    }
    for (int j : standIns) fresh->removeAgent(j);
    dtFreeCrowd(crowd_);
    crowd_ = fresh;
    watched_.clear();  // the new crowd's queue is empty
    queueDrain_ = 0;
    capacity_ = bigger;
    scratch_->Size(capacity_);
    states_.resize(static_cast<size_t>(capacity_));
    for (int i = 0; i < capacity_; ++i) Refresh(i);
}

int RecastCrowd::Add(Vector3 position, const CrowdAgentParams& params) {
    if (!crowd_) return -1;
    Vector3 snapped;
    if (!mesh_.NearestPoint(position, {kPlaceExtents[0], kPlaceExtents[1], kPlaceExtents[2]}, &snapped)) return -1;
    float at[3];
    Copy(snapped, at);
    dtCrowdAgentParams p = ToDetour(params);
    int index = crowd_->addAgent(at, &p);
    if (index < 0) {
        Grow();
        index = crowd_->addAgent(at, &p);
    }
    if (index < 0) return -1;
    if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(index);
        return -1;
    }
    scratch_->wanted[static_cast<size_t>(index)] = p.updateFlags;
    ++count_;
    Refresh(index);
    return index;
}

void RecastCrowd::Remove(int index) {
    if (!crowd_ || index < 0 || index >= capacity_ || !crowd_->getAgent(index)->active) return;
    crowd_->removeAgent(index);
    --count_;
    Refresh(index);
}

void RecastCrowd::SetParams(int index, const CrowdAgentParams& params) {
    if (!crowd_ || index < 0 || index >= capacity_) return;
    dtCrowdAgentParams p = ToDetour(params);
    crowd_->updateAgentParameters(index, &p);
    scratch_->wanted[static_cast<size_t>(index)] = p.updateFlags;
    Refresh(index);
}

bool RecastCrowd::SetTarget(int index, Vector3 target) {
    if (!crowd_ || index < 0 || index >= capacity_) return false;
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    // A new path writes all over the crowd's record of the agent (some ten cache lines, seldom
    // in the cache in a big crowd): ask for it now, so that it arrives during the searches.
    AskForLines(ag, kCacheLine, sizeof(dtCrowdAgent), true);
    if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING || !ag->corridor.getFirstPoly()) return false;
    dtNavMeshQuery* q = mesh_.Query();
    const dtQueryFilter* filter = &mesh_.Filter();
    // The nearest mesh point, looking farther out when there is none close by.
    float t[3], goal[3];
    Copy(target, t);
    dtPolyRef goalRef = 0;
    for (float reach : {2.0f, 8.0f, 32.0f}) {
        float extents[3] = {reach, std::max(4.0f, reach), reach};
        if (!dtStatusFailed(q->findNearestPoly(t, extents, filter, &goalRef, goal)) && goalRef) break;
        goalRef = 0;
    }
    if (!goalRef) return false;

    dtPolyRef* path = scratch_->path.data();
    int count = 0;
    dtStatus status =
        q->findPath(ag->corridor.getFirstPoly(), goalRef, ag->npos, goal, filter, path, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    bool partial = path[count - 1] != goalRef;
    if (partial) {
        // Unreachable: aim at the nearest point of the last polygon reached.
        float nearest[3];
        if (dtStatusFailed(q->closestPointOnPoly(path[count - 1], goal, nearest, nullptr))) return false;
        dtVcopy(goal, nearest);
        goalRef = path[count - 1];
    }
    float corridorEnd[3];
    dtVcopy(corridorEnd, goal);
    if (count > kCorridorPolys) {
        // Longer than a corridor holds: walk to its end; the crowd plans on from there.
        count = kCorridorPolys;
        q->closestPointOnPoly(path[count - 1], goal, corridorEnd, nullptr);
    }
    ag->corridor.setCorridor(corridorEnd, path, count);
    ag->boundary.reset();
    ag->partial = partial;
    ag->targetRef = goalRef;
    dtVcopy(ag->targetPos, goal);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    // The corners to steer for on the new path, until the next update finds them again.
    ag->ncorners = ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys,
                                            DT_CROWDAGENT_MAX_CORNERS, q, filter);
    Refresh(index);
    return true;
}

void RecastCrowd::ClearTarget(int index) {
    if (!crowd_ || index < 0 || index >= capacity_) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    if (!ag->active) return;
    crowd_->resetMoveTarget(index);
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->ncorners = 0;
    ag->partial = false;
    Refresh(index);
}

bool RecastCrowd::HasPath(int index) const { return State(index).hasPath; }

void RecastCrowd::Refresh(int index) {
    CrowdAgentState& st = states_[static_cast<size_t>(index)];
    const dtCrowdAgent* ag = crowd_ ? crowd_->getAgent(index) : nullptr;
    if (!ag || !ag->active) {
        st = CrowdAgentState{};
        return;
    }
    st.active = true;
    st.position = ToVector(ag->npos);
    st.velocity = ToVector(ag->vel);
    st.hasPath = HasPathState(ag);
    st.canRest = CanRest(ag);
    st.radius = ag->params.radius;
    st.queryRange = ag->params.collisionQueryRange;
    st.lookAhead = LookAhead(ag, &st.lookAheadWhole);
    if (ag->targetPathqRef != DT_PATHQ_INVALID &&
        std::find(watched_.begin(), watched_.end(), ag->targetPathqRef) == watched_.end())
        watched_.push_back(ag->targetPathqRef);
}

void RecastCrowd::Update(float seconds) {
    if (!crowd_ || !(seconds > 0)) return;
    ++updates_;
    Scratch& s = *scratch_;
    unsigned char* resting = s.resting.data();
    for (int i = 0; i < capacity_; ++i) {
        const CrowdAgentState& st = states_[static_cast<size_t>(i)];
        resting[i] = st.active && st.canRest ? 1 : 0;
    }
    // An agent at rest would come out of this update as it went in: its wanted velocity is
    // zero, so steering, avoidance and integration leave it standing, and only an agent pushing
    // into it could move it. The crowd skips it (it is not walking for this update) and it
    // stays in the others' neighbours, to be steered round. An agent that moves wakes the ones
    // it is about to touch, so that they are pushed aside as before; one woken by an agent
    // earlier in index order wakes the ones it touches in turn.
    for (int i = 0; i < capacity_; ++i) {
        if (!states_[static_cast<size_t>(i)].active || resting[i]) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(i);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        for (int j = 0; j < ag->nneis; ++j) {
            const int k = ag->neis[j].idx;
            if (k < 0 || k >= capacity_ || !resting[k]) continue;
            const CrowdAgentState& other = states_[static_cast<size_t>(k)];
            const float reach = ag->params.radius + other.radius + kWakeMargin;
            if (dtVdist2DSqr(ag->npos, &other.position.x) < reach * reach) resting[k] = 0;
        }
    }
    s.moving.clear();
    for (int i = 0; i < capacity_; ++i)
        if (states_[static_cast<size_t>(i)].active && !resting[i]) s.moving.push_back(i);
    // With every agent at rest an update would change nothing but the crowd's queue of path
    // searches, which only ages its entries: it is left out once no search can be waiting or
    // unclaimed there (an entry lingers a few updates after its search ends).
    ForgetEndedSearches();
    if (s.moving.empty() && watched_.empty() && queueDrain_ == 0) return;
    const unsigned char* wanted = s.wanted.data();
    for (int i : s.moving) {
        dtCrowdAgent* ag = crowd_->getEditableAgent(i);
        unsigned char flags = wanted[i];
        // Nothing to steer round: the agent takes its wanted velocity without sampling. What it
        // saw in the last update stands for this one (what comes into range does so at its edge).
        if ((flags & DT_CROWD_OBSTACLE_AVOIDANCE) && ag->nneis == 0 && ag->boundary.getSegmentCount() == 0)
            flags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        if ((flags & DT_CROWD_OPTIMIZE_VIS) && (updates_ + static_cast<unsigned>(i)) % kVisibilityEvery != 0)
            flags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
        ag->params.updateFlags = flags;
    }
    // An agent at rest matters to the update only as someone's neighbour. One in none of the
    // grid cells where the agents taking part look for neighbours (with a cell to spare round
    // them) can be found by no one: it is left out of the update altogether.
    s.reach.clear();
    const float inverseCell = 1 / crowd_->getGrid()->getCellSize();
    if (static_cast<int>(s.moving.size()) <= kMaxReaches) {
        for (int i : s.moving) {
            const CrowdAgentState& st = states_[static_cast<size_t>(i)];
            const float range = st.queryRange;
            s.reach.push_back(CellOf(st.position.x - range, inverseCell) - 1);
            s.reach.push_back(CellOf(st.position.z - range, inverseCell) - 1);
            s.reach.push_back(CellOf(st.position.x + range, inverseCell) + 1);
            s.reach.push_back(CellOf(st.position.z + range, inverseCell) + 1);
        }
    }
    const bool leaveOut = s.moving.empty() || !s.reach.empty();
    s.rested.clear();
    s.left.clear();
    for (int i = 0; i < capacity_; ++i) {
        if (!resting[i]) continue;
        dtCrowdAgent* ag = crowd_->getEditableAgent(i);
        if (leaveOut) {
            const CrowdAgentState& st = states_[static_cast<size_t>(i)];
            const int x0 = CellOf(st.position.x - st.radius, inverseCell);
            const int z0 = CellOf(st.position.z - st.radius, inverseCell);
            const int x1 = CellOf(st.position.x + st.radius, inverseCell);
            const int z1 = CellOf(st.position.z + st.radius, inverseCell);
            bool seen = false;
            for (size_t b = 0; b < s.reach.size() && !seen; b += 4)
                seen = x1 >= s.reach[b] && z1 >= s.reach[b + 1] && x0 <= s.reach[b + 2] && z0 <= s.reach[b + 3];
            if (!seen) {
                ag->active = false;
                s.left.push_back(i);
                continue;
            }
        }
        ag->state = DT_CROWDAGENT_STATE_INVALID;
        s.rested.push_back(i);
    }
    crowd_->update(seconds, nullptr);
    for (int i : s.rested) crowd_->getEditableAgent(i)->state = DT_CROWDAGENT_STATE_WALKING;
    for (int i : s.left) crowd_->getEditableAgent(i)->active = true;
    // Only the agents that took part can have changed.
    for (int i : s.moving) Refresh(i);
    if (!s.moving.empty()) queueDrain_ = kQueueLinger;
    else if (queueDrain_ > 0) --queueDrain_;
}

void RecastCrowd::ForgetEndedSearches() {
    const dtPathQueue* queue = crowd_->getPathQueue();
    for (size_t i = 0; i < watched_.size();) {
        if (!dtStatusFailed(queue->getRequestStatus(watched_[i]))) {
            ++i;
            continue;
        }
        // Gone, or failed and still listed for a few updates: either way it ages out.
        watched_[i] = watched_.back();
        watched_.pop_back();
        queueDrain_ = kQueueLinger;
    }
}

float RecastCrowd::RemainingDistance(int index) const {
    if (!HasPath(index)) return 0;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    int n = 0;
    Scratch& s = *scratch_;
    dtStatus status = mesh_.Query()->findStraightPath(
        ag->corridor.getPos(), ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
        s.straight.data(), s.flags.data(), s.refs.data(), &n, static_cast<int>(s.flags.size()));
    if (dtStatusFailed(status) || n == 0) return dtVdist(ag->npos, ag->targetPos);
    float d = dtVdist(ag->npos, &s.straight[0]);
    for (int i = 1; i < n; ++i)
        d += dtVdist(&s.straight[static_cast<size_t>(i - 1) * 3], &s.straight[static_cast<size_t>(i) * 3]);
    // A path longer than the corridor: the rest is at least the straight line on to the goal.
    if (ag->corridor.getLastPoly() != ag->targetRef) d += dtVdist(ag->corridor.getTarget(), ag->targetPos);
    return d;
}

float RecastCrowd::LookAheadDistance(int index, bool* whole) const {
    const CrowdAgentState& st = State(index);
    *whole = st.lookAheadWhole;
    return st.lookAhead;
}

bool RecastCrowd::SteerCorner(int index, Vector3* corner) const {
    if (!HasPath(index)) return false;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    *corner = ToVector(ag->ncorners > 0 ? ag->cornerVerts : ag->corridor.getTarget());
    return true;
}

void RecastCrowd::Corners(int index, std::vector<Vector3>& out) const {
    out.clear();
    if (!crowd_ || index < 0 || index >= capacity_) return;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    if (!ag->active) return;
    if (!HasPath(index)) {
        out.push_back(ToVector(ag->npos));
        return;
    }
    int n = 0;
    Scratch& s = *scratch_;
    dtStatus status = mesh_.Query()->findStraightPath(
        ag->corridor.getPos(), ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
        s.straight.data(), s.flags.data(), s.refs.data(), &n, static_cast<int>(s.flags.size()));
    out.push_back(ToVector(ag->npos));
    if (dtStatusFailed(status)) return;
    for (int i = 1; i < n; ++i) out.push_back(ToVector(&s.straight[static_cast<size_t>(i) * 3]));
}

}  // namespace bh
