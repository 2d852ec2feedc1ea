#pragma once
// Asking for memory ahead of use. In a pass over many records whose memory is seldom in the
// cache, asking for the lines of the records a few places ahead lets their loads overlap the
// work on this one. Asking reads nothing, so a pointer that may be stale can be asked for.
#include <cstddef>

namespace bh {

inline constexpr size_t kCacheLine = 64;

// Asks for the cache lines of `object` from `from` bytes into it up to `to` (not included);
// `write` when they are about to be written.
inline void AskForLines(const void* object, size_t from, size_t to, bool write = false) {
    const char* p = static_cast<const char*>(object);
    for (size_t at = from; at < to; at += kCacheLine) {
        if (write) __builtin_prefetch(p + at, 1);
        else __builtin_prefetch(p + at);
    }
}

}  // namespace bh
