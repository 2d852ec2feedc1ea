#pragma once
// Checks that hold in every build, the test build included (it is optimised, so the standard
// assert would be compiled out there).
//
// BH_ASSERT(cond, msg): for what must never happen (two engines at once, a broken invariant):
//   prints the place and the message and stops the program.
// BH_CHECK(cond, msg[, value]): for what a caller may get wrong at a public entry (a null
//   owner, an empty handler): logs an error naming the place, once per place, and returns from
//   the enclosing function (with `value` when it returns one).
#include <atomic>

namespace bh::detail {
[[noreturn]] void AssertFailed(const char* cond, const char* msg, const char* file, int line);
void CheckFailed(std::atomic<bool>& logged, const char* msg, const char* file, int line);
// The part of a source path from the source tree down ("platform/core/engine.cpp").
const char* SourcePlace(const char* file);
}  // namespace bh::detail

#define BH_ASSERT(cond, msg)                                            \
    do {                                                                \
        if (!(cond)) [[unlikely]]                                       \
            ::bh::detail::AssertFailed(#cond, msg, __FILE__, __LINE__); \
    } while (0)

#define BH_CHECK(cond, msg, ...)                                               \
    do {                                                                       \
        if (!(cond)) [[unlikely]] {                                            \
            static std::atomic<bool> bhCheckLogged{false};                     \
            ::bh::detail::CheckFailed(bhCheckLogged, msg, __FILE__, __LINE__); \
            return __VA_ARGS__;                                                \
        }                                                                      \
    } while (0)
