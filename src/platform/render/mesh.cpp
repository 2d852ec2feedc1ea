/*
 * Checks and measures mesh data once, at construction, so that code drawing a mesh can index its
 * vertices without checks of its own. The constructor with parts first runs the plain one, then
 * accepts or refuses the parts against the indices that are left.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>

#include "platform/core/log.h"

namespace bh {

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices)
    : name_(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
    static std::atomic<uint64_t> next{1};
    // Atomic, so meshes made on different threads still get different numbers; 0 is not handed out
    // at the start.
    serial_ = next++;
    if (vertices_.size() > kMaxVertices) {
        Log::Error("mesh " + name_ + ": more than " + std::to_string(kMaxVertices) + " vertices; drawn empty");
        // With no vertices left, the loop below drops each triangle too, which leaves a consistent
        // empty mesh.
        vertices_.clear();
    }
    size_t whole = indices_.size() - indices_.size() % 3;
    size_t kept = 0;
    bool dropped = whole != indices_.size();
    for (size_t i = 0; i < whole; i += 3) {
        uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) {
            dropped = true;
            continue;
        }
        // Kept triangles move down in place; `kept` never passes i, so nothing unread is
        // overwritten. This shifts later triangles, which is why parts can't be combined with
        // dropped ones.
        indices_[kept++] = a;
        indices_[kept++] = b;
        indices_[kept++] = c;
    }
    indices_.resize(kept);
    if (dropped) Log::Error("mesh " + name_ + ": triangles naming missing vertices were dropped");
    if (vertices_.empty()) return;
    Vector3 lo = vertices_[0].position, hi = lo;
    for (const Vertex& v : vertices_) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    bounds_ = {(lo + hi) * 0.5f, hi - lo};
}

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Part> parts)
    : Mesh(std::move(name), std::move(vertices), std::move(indices)) {
    // 64-bit sums keep firstIndex + indexCount from wrapping past the range check.
    uint64_t end = 0;
    for (const Part& p : parts) {
        uint64_t first = p.firstIndex, last = first + p.indexCount;
        if (first < end || last > indices_.size() || p.indexCount == 0 || p.indexCount % 3 || first % 3) {
            Log::Error("mesh " + name_ + ": its parts overlap or run past its triangles; drawn whole");
            return;
        }
        end = last;
    }
    parts_ = std::move(parts);
    for (Part& p : parts_) {
        // Safe to index: an accepted part has at least three indices, each already checked against
        // the vertices.
        Vector3 lo = vertices_[indices_[p.firstIndex]].position, hi = lo;
        for (uint32_t i = p.firstIndex; i < p.firstIndex + p.indexCount; ++i) {
            const Vector3& v = vertices_[indices_[i]].position;
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        p.bounds = {(lo + hi) * 0.5f, hi - lo};
    }
}

}  // namespace bh
