/*
 * Sets up the process once and turns raw fuzz bytes into the text or file a parser takes.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/asset.h"
#include "platform/core/log.h"

namespace bh::fuzz {

void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* dir = std::getenv("BRIDGEHEAD_CONTENT");
    // An unset or empty variable falls back to the folder compiled in.
    SetContentDir(dir && *dir ? dir : BH_FUZZ_CONTENT_DIR);
    Log::SetEcho(false);
}

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

const std::string& ScratchFile(const uint8_t* data, size_t size, const char* extension) {
    static std::string path;
    // The process id keeps fuzzers running in parallel off each other's file; the next call
    // overwrites the returned string.
    path = (std::filesystem::temp_directory_path() / ("bh-fuzz-" + std::to_string(::getpid()) + extension)).string();
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a reader opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace bh::fuzz
