#include "main/prefs_cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "frontend/bool_prefs.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"

namespace bh {
namespace {

constexpr const char* kUsage =
    "usage: bridgehead prefs [--prefs FILE] COMMAND\n"
    "  list                          every key: KEY<TAB>int|float|text<TAB>VALUE\n"
    "  get KEY [--bools]             the stored value (--bools: the flag list as 1,0,1)\n"
    "  set KEY --int N | --float X | --text S | --bools 1,0,1\n"
    "  delete KEY\n"
    "  clear                         delete every key\n"
    "  help\n"
    "Without --prefs the user's store is used.\n";

// Thrown only inside this file, for bad arguments; becomes exit status 2.
struct UsageError {
    std::string message;
};

std::string FormatFloat(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string FormatValue(const PrefValue& value) {
    switch (KindOf(value)) {
        case PrefKind::Int: return std::to_string(std::get<int32_t>(value));
        case PrefKind::Float: return FormatFloat(std::get<float>(value));
        case PrefKind::Text: return std::get<std::string>(value);
    }
    return {};
}

// Keeps a listing line on one line whatever the key or text holds.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", u);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string JoinFlags(const std::vector<bool>& flags) {
    std::string out;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (i) out += ',';
        out += flags[i] ? '1' : '0';
    }
    return out;
}

int32_t ParseInt(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end)
        throw UsageError{"--int needs a whole number from -2147483648 to 2147483647, not '" + text +
                         "'"};
    return value;
}

float ParseFloat(const std::string& text) {
    float value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(value))
        throw UsageError{"--float needs a finite number within the range of a 32-bit float, not '" +
                         text + "'"};
    return value;
}

std::vector<bool> ParseFlags(const std::string& text) {
    std::vector<bool> flags;
    if (text.empty()) return flags;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? comma : comma - start);
        if (item != "0" && item != "1")
            throw UsageError{"--bools needs 1s and 0s separated by commas (e.g. 1,0,1), not '" +
                             text + "'"};
        flags.push_back(item == "1");
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (flags.size() > static_cast<size_t>(kMaxFlagListLength))
        throw UsageError{"--bools takes at most " + std::to_string(kMaxFlagListLength) + " flags"};
    return flags;
}

void ExpectCount(const std::vector<std::string>& words, size_t count, const char* form) {
    if (words.size() != count) throw UsageError{std::string("expected: ") + form};
}

// Closes the store opened for the command on every way out.
struct StoreGuard {
    ~StoreGuard() { Prefs::Close(); }
};

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    size_t first = 0;
    std::filesystem::path file;
    bool fileGiven = false;
    if (!args.empty() && args[0] == "--prefs") {
        if (args.size() < 2 || args[1].empty()) throw UsageError{"--prefs needs a file name"};
        file = args[1];
        fileGiven = true;
        first = 2;
    }
    if (first >= args.size()) throw UsageError{"no command given"};
    const std::string& command = args[first];
    const std::vector<std::string> words(args.begin() + static_cast<long>(first) + 1, args.end());

    // Check the whole command line before touching any file.
    enum class Kind { None, Int, Float, Text, Bools } setKind = Kind::None;
    PrefValue setValue;
    std::vector<bool> setFlags;
    bool getBools = false;
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage;
        return 0;
    } else if (command == "list" || command == "clear") {
        ExpectCount(words, 0, command == "list" ? "list" : "clear");
    } else if (command == "get") {
        if (words.size() == 2 && words[1] == "--bools")
            getBools = true;
        else
            ExpectCount(words, 1, "get KEY [--bools]");
    } else if (command == "delete") {
        ExpectCount(words, 1, "delete KEY");
    } else if (command == "set") {
        ExpectCount(words, 3, "set KEY (--int N | --float X | --text S | --bools 1,0,1)");
        const std::string& option = words[1];
        const std::string& text = words[2];
        if (option == "--int") {
            setKind = Kind::Int;
            setValue = ParseInt(text);
        } else if (option == "--float") {
            setKind = Kind::Float;
            setValue = ParseFloat(text);
        } else if (option == "--text") {
            setKind = Kind::Text;
            setValue = text;
        } else if (option == "--bools") {
            setKind = Kind::Bools;
            setFlags = ParseFlags(text);
        } else {
            throw UsageError{"set needs --int, --float, --text or --bools, not '" + option + "'"};
        }
    } else {
        throw UsageError{"unknown command '" + command + "'"};
    }

    if (!fileGiven) file = Prefs::DefaultPath();
    if (file.empty()) {
        err << "bridgehead prefs: no home folder to keep the preferences in; give --prefs FILE\n";
        return 1;
    }
    StoreGuard guard;
    std::error_code ec;
    const bool readOnly = command == "list" || command == "get";
    if (readOnly && !std::filesystem::exists(file, ec) && !ec) {
        // Looking must not create a store: a missing file reads as an empty one.
        Prefs::OpenInMemory();
    } else {
        std::string why;
        std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::Open(file, &why);
        if (!store) {
            err << "bridgehead prefs: cannot use " << file.string() << ": " << why << "\n";
            return 1;
        }
        Prefs::Use(std::move(store));
    }

    bool written = true;
    if (command == "list") {
        for (const PrefEntry& e : Prefs::Entries())
            out << Escape(e.key) << '\t' << PrefKindName(KindOf(e.value)) << '\t'
                << Escape(FormatValue(e.value)) << '\n';
    } else if (command == "get") {
        const std::string& key = words[0];
        if (getBools) {
            out << JoinFlags(BoolPrefs::GetBoolArray(key)) << '\n';
        } else {
            const std::vector<PrefEntry> entries = Prefs::Entries();
            std::string shown;
            for (const PrefEntry& e : entries)
                if (e.key == key) shown = FormatValue(e.value);
            out << shown << '\n';
        }
    } else if (command == "delete") {
        written = Prefs::DeleteKey(words[0]);
    } else if (command == "clear") {
        written = Prefs::DeleteAll();
    } else {  // set
        const std::string& key = words[0];
        switch (setKind) {
            case Kind::Int: written = Prefs::SetInt(key, std::get<int32_t>(setValue)); break;
            case Kind::Float: written = Prefs::SetFloat(key, std::get<float>(setValue)); break;
            case Kind::Text:
                written = Prefs::SetString(key, std::get<std::string>(setValue));
                break;
            case Kind::Bools: written = BoolPrefs::SetBoolArray(key, setFlags); break;
            case Kind::None: break;
        }
    }
    if (!written) {
        err << "bridgehead prefs: " << file.string() << " refused the change\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return Run(args, out, err);
    } catch (const UsageError& e) {
        err << "bridgehead prefs: " << e.message << " (see 'bridgehead prefs help')\n";
        return 2;
    }
}

int RunPrefsCommand(const std::vector<std::string>& args) {
    return RunPrefsCommand(args, std::cout, std::cerr);
}

}  // namespace bh
