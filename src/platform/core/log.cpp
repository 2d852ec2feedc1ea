/*
 * Collects log lines in one process-wide list and echoes them to standard error, with a single
 * mutex guarding both the list and the echo switch. Info and Error go through Write, which stores
 * the raw text and escapes only the echoed copy, so Lines and Contains see exactly what was
 * logged.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace bh {
namespace {
// Not recursive: a method holding it must not call another that locks. Function-local statics also
// let logging work during static initialisation elsewhere.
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

std::string EscapeControls(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    auto hex = [](std::string& out, unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since with a signed char every UTF-8 byte above 0x7f would be negative and
        // pass the < 0x20 test.
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) hex(out, c);
        else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F, the C1 controls (CSI among them).
            hex(out, c);
            hex(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(Mutex());
    Store().push_back({level, std::string(text)});
    if (Echo()) {
        std::string safe = EscapeControls(text);
        std::fprintf(stderr, "%s %s\n", level == LogLevel::Error ? "[error]" : "[info]", safe.c_str());
    }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

// Returns a copy made under the lock, so the caller can read it while other threads keep logging.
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
