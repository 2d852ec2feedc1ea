#pragma once
// Heap allocations (malloc, calloc, realloc and operator new) counted on the calling thread
// while counting is on. The executable that links alloc_count.cpp replaces the allocator's entry
// points with counting ones that forward to the C library's own; in a sanitizer build they are
// left alone and Available() is false.
#include <cstdint>

namespace bh::bench {

bool AllocationCounterAvailable();
void CountAllocations(bool on);
uint64_t Allocations();

// Counts the allocations of one stretch of code on this thread.
class AllocationScope {
public:
    AllocationScope() : before_(Allocations()) { CountAllocations(true); }
    ~AllocationScope() { CountAllocations(false); }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    uint64_t Count() const { return Allocations() - before_; }

private:
    uint64_t before_;
};

}  // namespace bh::bench
