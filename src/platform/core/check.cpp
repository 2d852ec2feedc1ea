#include "platform/core/check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/log.h"

namespace bh::detail {

const char* SourcePlace(const char* file) {
    // The last root in the path, so that a checkout under some ".../src/..." folder still reads well.
    const char* place = file;
    for (const char* root : {"/src/", "/tests/", "/bench/"})
        for (const char* p = std::strstr(file, root); p; p = std::strstr(p + 1, root))
            if (p + std::strlen(root) > place) place = p + std::strlen(root);
    return place;
}

void AssertFailed(const char* cond, const char* msg, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", SourcePlace(file), line, cond, msg);
    std::fflush(stderr);
    std::abort();
}

void CheckFailed(std::atomic<bool>& logged, const char* msg, const char* file, int line) {
    if (logged.exchange(true)) return;
    Log::Error(std::string(SourcePlace(file)) + ":" + std::to_string(line) + ": " + msg);
}

}  // namespace bh::detail
