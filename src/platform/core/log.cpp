#include "platform/core/log.h"

#include <cstdio>

namespace bh {
namespace {
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<LogLine>& Store() {
    static std::vector<LogLine> lines;
    return lines;
}
bool& Echo() {
    static bool echo = true;
    return echo;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(Mutex());
    Store().push_back({level, std::string(text)});
    if (Echo()) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

std::vector<LogLine> Log::Lines() {
    std::lock_guard lock(Mutex());
    return Store();
}

bool Log::Contains(std::string_view text) {
    std::lock_guard lock(Mutex());
    for (const LogLine& l : Store())
        if (l.text == text) return true;
    return false;
}

void Log::Clear() {
    std::lock_guard lock(Mutex());
    Store().clear();
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(Mutex());
    Echo() = echo;
}

}  // namespace bh
