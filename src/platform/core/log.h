#pragma once
// The application log: information and error lines, kept in memory so tests and the headless
// snapshot can read them, and echoed to standard error. Thread-safe: outside services may report
// from any thread.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// Text made safe for a terminal line: control characters (newlines, escapes, C1 controls
// encoded in UTF-8, DEL) become \n, \t, \r or \xNN, so text read from a data file cannot move
// the cursor, change colours or split an error line. Other bytes stay as they are.
std::string EscapeControls(std::string_view text);

class Log {
public:
    static void Info(std::string_view text);
    static void Error(std::string_view text);
    // A copy of every line written since the last Clear, in order.
    static std::vector<LogLine> Lines();
    // True when some line has exactly this text (any level).
    static bool Contains(std::string_view text);
    static void Clear();
    // Echo new lines to standard error (on by default; tests and the runner may switch it off).
    static void SetEcho(bool echo);

private:
    static void Write(LogLevel level, std::string_view text);
};

}  // namespace bh
