#include "alloc_count.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BH_ALLOC_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BH_ALLOC_COUNTER 0
#endif
#endif
#if !defined(BH_ALLOC_COUNTER) && !defined(__GLIBC__)
#define BH_ALLOC_COUNTER 0  // the forwarding below needs glibc's own entry points
#endif
#ifndef BH_ALLOC_COUNTER
#define BH_ALLOC_COUNTER 1
#endif

#if BH_ALLOC_COUNTER
#include <execinfo.h>
#include <unistd.h>

// The C library's own allocator, under the names glibc exports for it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
thread_local bool counting = false;
thread_local bool tracing = false;
std::atomic<uint64_t> allocations{0};
// BH_ALLOC_TRACE=N prints the call stacks of the first N counted allocations to standard
// error (symbolise them with addr2line), to find where a frame allocates; BH_ALLOC_SKIP=M
// passes over the first M counted ones first.
std::atomic<long> traceLeft{-1};
std::atomic<long> skipLeft{0};

void Counted() {
    if (!counting) return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    long left = traceLeft.load(std::memory_order_relaxed);
    if (left < 0) {
        const char* env = std::getenv("BH_ALLOC_TRACE");
        left = env ? std::atol(env) : 0;
        traceLeft.store(left);
        const char* skip = std::getenv("BH_ALLOC_SKIP");
        skipLeft.store(skip ? std::atol(skip) : 0);
    }
    if (left == 0 || tracing) return;
    if (skipLeft.load(std::memory_order_relaxed) > 0) {
        skipLeft.fetch_sub(1);
        return;
    }
    traceLeft.fetch_sub(1);
    tracing = true;
    void* frames[24];
    int n = backtrace(frames, 24);
    std::fputs("-- allocation\n", stderr);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    tracing = false;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    Counted();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Counted();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Counted();
    return __libc_realloc(p, n);
}
// The pools ask for line-aligned blocks.
void* aligned_alloc(size_t alignment, size_t n) {
    Counted();
    return __libc_memalign(alignment, n);
}
void free(void* p) { __libc_free(p); }
}

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

namespace bh::bench {
bool AllocationCounterAvailable() { return true; }
void CountAllocations(bool on) { counting = on; }
uint64_t Allocations() { return allocations.load(); }
}  // namespace bh::bench

#else

namespace bh::bench {
bool AllocationCounterAvailable() { return false; }
void CountAllocations(bool) {}
uint64_t Allocations() { return 0; }
}  // namespace bh::bench

#endif
