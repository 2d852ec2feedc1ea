#pragma once
// Recycled memory for what the game makes and destroys all the time (scene objects, their
// components and the lists they hold, physics records): a freed block waits, by size, for the
// next request of its size, so a game that spawns and destroys at a steady rate stops calling
// the heap once its pools are warm. Blocks are cached per thread and never given back while the
// thread runs. In a sanitizer build every request goes to the heap, so that use after free is
// still caught.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bh::pool {

// Blocks of up to this many bytes are recycled; larger ones come from the heap each time. A
// size that runs out of blocks takes as many again as it has handed out, up to 256 at a time.
inline constexpr size_t kLargestPooled = 2048;

// Memory for `bytes` bytes, aligned for any ordinary type (16 bytes). Never null.
void* Allocate(size_t bytes);
// Returns a block from Allocate with the same `bytes`.
void Free(void* block, size_t bytes) noexcept;

// The same for callers that do not know the size when freeing (a small header keeps it), with
// alignments up to 16.
void* AllocateSized(size_t bytes);
void FreeSized(void* block) noexcept;

// Blocks of this thread waiting in the pools (for tests and benchmarks).
size_t CachedBlocks();

// Puts this thread's waiting blocks of each size in address order. A freed block waits at the
// front of its list, so after a scene of spawning and destroying the lists hand out blocks in the
// order they came back, scattered over the heap, and what is made next (a new scene's objects,
// made and then walked in the same order every frame) lies scattered too; in address order it
// lies as it would in a fresh process. For the quiet moment between two scenes, not for frames:
// it walks every waiting block and allocates a list as long as the longest.
void Tidy();

}  // namespace bh::pool

namespace bh {

// A standard allocator over the pools, for the lists that come and go with scene objects.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(pool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { pool::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

// A vector over the pools.
template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

// Class-wide operator new and delete over the pools (a type and everything derived from it).
#define BH_POOLED_ALLOCATION                                                        \
    static void* operator new(size_t bytes) { return ::bh::pool::Allocate(bytes); } \
    static void operator delete(void* block, size_t bytes) noexcept { ::bh::pool::Free(block, bytes); }

}  // namespace bh
