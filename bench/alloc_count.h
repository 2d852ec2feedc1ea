#pragma once
// Heap allocations counted on the benchmark's own thread while counting is on (the benchmark
// executable replaces operator new once, in alloc_count.cpp).
#include <cstdint>

namespace bh::bench {

void CountAllocations(bool on);
uint64_t Allocations();

}  // namespace bh::bench
