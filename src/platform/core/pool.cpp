#include "platform/core/pool.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BH_POOL_HEAP_ONLY 1
#endif

namespace bh::pool {
namespace {

constexpr size_t kAlign = 16;
constexpr size_t kClasses = kLargestPooled / kAlign;

size_t ClassOf(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kAlign; }

void* Heap(size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// Blocks of a cache line or more start on a line, so that what an object keeps at its start
// (its type, flags and the fields read most) shares one line.
constexpr size_t kLine = 64;
void* PoolBlock(size_t bytes) {
    if (bytes < kLine) return Heap(bytes);
    void* p = std::aligned_alloc(kLine, (bytes + kLine - 1) & ~(kLine - 1));
    if (!p) throw std::bad_alloc();
    return p;
}

struct FreeBlock {
    FreeBlock* next;
};

// One set of free lists per thread. Every block is its own heap allocation, so the lists can
// give their blocks back when the thread ends whatever thread made them.
thread_local bool tListsGone = false;  // the thread's lists are destroyed (late frees at exit)

// A class that runs dry takes as many blocks again as it has made so far (up to this many at a
// time), so it grows in a few big steps while the game warms up, and not once more each time
// the population reaches a new peak.
constexpr size_t kLargestRefill = 256;

struct Lists {
    FreeBlock* head[kClasses] = {};
    size_t made[kClasses] = {};
    size_t cached = 0;
    ~Lists() {
        tListsGone = true;
        for (FreeBlock*& h : head)
            while (h) {
                FreeBlock* next = h->next;
                std::free(h);
                h = next;
            }
    }
};

Lists& Mine() {
    thread_local Lists lists;
    return lists;
}

// Size header of AllocateSized blocks: kept a whole alignment unit, so the block stays aligned.
struct alignas(kAlign) Header {
    size_t bytes;
};

}  // namespace

void* Allocate(size_t bytes) {
#ifdef BH_POOL_HEAP_ONLY
    return Heap(bytes);
#else
    if (bytes > kLargestPooled || tListsGone) return Heap(bytes);
    const size_t k = ClassOf(bytes);
    Lists& l = Mine();
    if (FreeBlock* b = l.head[k]) {
        l.head[k] = b->next;
        --l.cached;
        // The next request of this size reads the link at the start of the block after this
        // one, which has seldom been touched since it was freed: ask for it now.
        if (b->next) __builtin_prefetch(b->next, 1);
        return b;
    }
    // malloc aligns to 16 on the platforms we build for; the block has its class's full size.
    const size_t size = (k + 1) * kAlign;
    const size_t more = l.made[k] < kLargestRefill ? l.made[k] : kLargestRefill;
    for (size_t i = 0; i < more; ++i) {
        auto* spare = static_cast<FreeBlock*>(PoolBlock(size));
        spare->next = l.head[k];
        l.head[k] = spare;
    }
    l.cached += more;
    l.made[k] += more + 1;
    return PoolBlock(size);
#endif
}

void Free(void* block, size_t bytes) noexcept {
    if (!block) return;
#ifdef BH_POOL_HEAP_ONLY
    (void)bytes;
    std::free(block);
#else
    if (bytes > kLargestPooled || tListsGone) {
        std::free(block);
        return;
    }
    Lists& l = Mine();
    auto* b = static_cast<FreeBlock*>(block);
    const size_t k = ClassOf(bytes);
    b->next = l.head[k];
    l.head[k] = b;
    ++l.cached;
#endif
}

void* AllocateSized(size_t bytes) {
    const size_t total = bytes + sizeof(Header);
    auto* h = static_cast<Header*>(Allocate(total));
    h->bytes = total;
    return h + 1;
}

void FreeSized(void* block) noexcept {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    Free(h, h->bytes);
}

size_t CachedBlocks() { return Mine().cached; }

void Tidy() {
#ifndef BH_POOL_HEAP_ONLY
    if (tListsGone) return;
    std::vector<FreeBlock*> blocks;
    for (FreeBlock*& head : Mine().head) {
        blocks.clear();
        for (FreeBlock* b = head; b; b = b->next) blocks.push_back(b);
        if (blocks.size() < 2) continue;
        std::sort(blocks.begin(), blocks.end(), std::less<>{});
        for (size_t i = 0; i + 1 < blocks.size(); ++i) blocks[i]->next = blocks[i + 1];
        blocks.back()->next = nullptr;
        head = blocks.front();
    }
#endif
}

}  // namespace bh::pool
