// The navigation backend for builds without Recast/Detour (the web build while Recast's source
// package cannot be fetched): the same mesh and crowd classes, but no mesh is baked. Every point
// counts as walkable, paths are the straight line to the target, and agents accelerate to their
// top speed along it and brake at the end. Nothing steers round walls or other agents.
#include <algorithm>
#include <cmath>

#include "platform/navigation/recast/recast_crowd.h"
#include "platform/navigation/recast/recast_mesh.h"

// The mesh's query filter, which only Detour would fill in; empty here.
class dtQueryFilter {};

namespace bh {

RecastMesh::RecastMesh() = default;
// Defined here because unique_ptr needs the complete dtQueryFilter to destroy it, and the header
// only forward-declares that type.
RecastMesh::~RecastMesh() = default;

uint32_t RecastMesh::FormatVersion() { return 0x57524c31; }  // "STRL1": never stored

std::unique_ptr<RecastMesh> RecastMesh::Bake(const NavGeometry& geometry, const NavBakeSettings&) {
    std::unique_ptr<RecastMesh> mesh(new RecastMesh());
    // The tile count acts as a flag: 0 makes NearestPoint fail, and with it Add and SetTarget,
    // while 1 accepts every point.
    mesh->tiles_ = geometry.Empty() ? 0 : 1;
    mesh->polygons_ = geometry.TriangleCount();
    return mesh;
}

// Fails for any input, so a caller has to bake instead. `why` is written unconditionally and must
// not be null.
std::unique_ptr<RecastMesh> RecastMesh::Load(const std::vector<uint8_t>&, uint64_t, std::string* why) {
    *why = "straight-line navigation keeps no stored meshes";
    return nullptr;
}

void RecastMesh::Save(uint64_t, std::vector<uint8_t>& out) const { out.clear(); }

bool RecastMesh::NearestPoint(Vector3 point, Vector3, Vector3* nearest) const {
    if (tiles_ == 0) return false;
    *nearest = point;
    return true;
}

// All crowd state lives here. An agent's index is its slot in the vector, so slots are reused but
// never erased or reordered.
struct RecastCrowd::Scratch {
    struct Agent {
        bool used = false, hasPath = false;
        CrowdAgentParams params;
        Vector3 position, velocity, target;
    };
    std::vector<Agent> agents;
};

RecastCrowd::RecastCrowd(RecastMesh& mesh, int capacity)
    : mesh_(mesh), capacity_(capacity), scratch_(std::make_unique<Scratch>()) {
    scratch_->agents.resize(static_cast<size_t>(std::max(capacity, 1)));
}
RecastCrowd::~RecastCrowd() = default;

void RecastCrowd::Grow() {
    capacity_ = std::max(capacity_ * 2, 1);
    scratch_->agents.resize(static_cast<size_t>(capacity_));
}

int RecastCrowd::Add(Vector3 position, const CrowdAgentParams& params) {
    Vector3 on;
    if (!mesh_.NearestPoint(position, {}, &on)) return -1;
    auto& all = scratch_->agents;
    auto free = std::find_if(all.begin(), all.end(), [](const Scratch::Agent& a) { return !a.used; });
    if (free == all.end()) {
        Grow();
        // Growing may reallocate the vector and invalidate the iterator, hence the second search.
        free = std::find_if(all.begin(), all.end(), [](const Scratch::Agent& a) { return !a.used; });
    }
    *free = {};
    // The slot was reset just above, so a reused one carries over no velocity or path from its
    // former agent.
    free->used = true;
    free->params = params;
    free->position = on;
    ++count_;
    return static_cast<int>(free - all.begin());
}

namespace {
// A template because Scratch is private and a free function cannot name it. Gives null for an
// index out of range or a free slot; the pointer holds only until the vector grows.
template <class Agents>
auto At(Agents& all, int i) -> decltype(&all[0]) {
    if (i < 0 || i >= static_cast<int>(all.size()) || !all[static_cast<size_t>(i)].used) return nullptr;
    return &all[static_cast<size_t>(i)];
}
}  // namespace

void RecastCrowd::Remove(int index) {
    if (auto* a = At(scratch_->agents, index)) {
        // Clearing the flag makes a second Remove of the same index a no-op, so the count drops
        // only once.
        a->used = false;
        --count_;
    }
}

void RecastCrowd::SetParams(int index, const CrowdAgentParams& params) {
    if (auto* a = At(scratch_->agents, index)) a->params = params;
}

bool RecastCrowd::SetTarget(int index, Vector3 target) {
    auto* a = At(scratch_->agents, index);
    if (!a || !mesh_.NearestPoint(target, {}, &target)) return false;
    a->target = target;
    a->hasPath = true;
    return true;
}

void RecastCrowd::ClearTarget(int index) {
    // Velocity is kept; Update then brings it down to zero at the agent's maximum acceleration.
    if (auto* a = At(scratch_->agents, index)) a->hasPath = false;
}

bool RecastCrowd::HasPath(int index) const {
    auto* a = At(scratch_->agents, index);
    return a && a->hasPath;
}

void RecastCrowd::Update(float seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0)) return;
    for (auto& a : scratch_->agents) {
        if (!a.used) continue;
        Vector3 want{};
        if (a.hasPath) {
            Vector3 to = a.target - a.position;
            // With the default limits (3.5 m/s, 8 m/s²) braking starts about 0.77 m out; at 0.25 m
            // the wanted speed is sqrt(2 * 8 * 0.25) = 2 m/s.
            float left = (to).Magnitude();
            // Braking distance at full deceleration: slow down to arrive at rest.
            float speed = std::min(a.params.maxSpeed, std::sqrt(2 * a.params.maxAcceleration * left));
            // The threshold avoids dividing by a distance near zero.
            if (left > 1e-4f) want = to * (speed / left);
        }
        Vector3 change = want - a.velocity;
        // Caps the velocity change per update: 8 m/s² over 0.02 s allows 0.16 m/s, so reaching 3.5
        // m/s from rest takes 22 updates.
        float most = a.params.maxAcceleration * seconds, size = (change).Magnitude();
        if (size > most) change = change * (most / size);
        a.velocity = a.velocity + change;
        Vector3 step = a.velocity * seconds;
        // A step at least as long as the remaining way ends exactly on the target. The path stays
        // set after arrival, so HasPath remains true until ClearTarget.
        if (a.hasPath && (step).Magnitude() >= (a.target - a.position).Magnitude()) {
            a.position = a.target;
            a.velocity = {};
        } else {
            a.position = a.position + step;
        }
    }
}

Vector3 RecastCrowd::Position(int index) const {
    auto* a = At(scratch_->agents, index);
    return a ? a->position : Vector3{};
}

Vector3 RecastCrowd::Velocity(int index) const {
    auto* a = At(scratch_->agents, index);
    return a ? a->velocity : Vector3{};
}

float RecastCrowd::RemainingDistance(int index) const {
    auto* a = At(scratch_->agents, index);
    return a && a->hasPath ? (a->target - a->position).Magnitude() : 0;
}

float RecastCrowd::LookAheadDistance(int index, bool* whole) const {
    *whole = true;
    // The path is a single segment, so the look-ahead always covers all of it.
    return RemainingDistance(index);
}

void RecastCrowd::Corners(int index, std::vector<Vector3>& out) const {
    out.clear();
    auto* a = At(scratch_->agents, index);
    // An unknown index leaves `out` empty; an agent without a path yields just its position.
    if (!a) return;
    out.push_back(a->position);
    if (a->hasPath) out.push_back(a->target);
}

bool RecastCrowd::SteerCorner(int index, Vector3* corner) const {
    auto* a = At(scratch_->agents, index);
    if (!a || !a->hasPath) return false;
    *corner = a->target;
    return true;
}

dtCrowd* RecastCrowd::NewCrowd(int) const { return nullptr; }

}  // namespace bh
