/*
 * Carries out the prefs subcommands on one store file. Run settles which file to use, opens it
 * through SqlitePrefsStore or stands in an empty memory store, hands it to the global Prefs, and
 * then performs the one action whose flag or value is set. Bad --prefs arguments end with status
 * 2, while store and key failures go through the fail lambda and end with 1. The remaining helpers
 * turn values and flag lists into text and back.
 */
#include "main/prefs_cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "main/args.h"
#include "main/options.h"
#include "platform/core/log.h"
#include "platform/prefs/bool_prefs.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"

namespace bh {
namespace {

std::string FormatFloat(float value) {
    char buffer[48];
    // Nine significant digits are enough to read the same float back, so 0.1f prints as
    // 0.100000001.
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
        // With the unsigned value, UTF-8 bytes from 0x80 up fail the control test below and pass
        // through unchanged, even where char is signed.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            // Escaping the backslash itself keeps a real tab apart from a text that holds a
            // backslash and a t.
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    char hex[8];
                    // Other control bytes become two hex digits, so byte 27 is written as \x1B.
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

// Expects text that ValidFlagList accepted, since any character but a comma becomes a flag.
// "1,0,1" gives true, false, true, and an empty text gives no flags.
std::vector<bool> ParseFlags(const std::string& text) {
    std::vector<bool> flags;
    for (char c : text)
        if (c != ',') flags.push_back(c == '1');
    return flags;
}

const char* KindInWords(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int: return "a whole number";
        case PrefKind::Float: return "a fractional number";
        case PrefKind::Text: return "a text";
    }
    return "a value";
}

// Closes the store opened for the command on every way out.
struct StoreGuard {
    ~StoreGuard() { Prefs::Close(); }
};

int Run(const PrefsOptions& o, std::ostream& out, std::ostream& err) {
    auto fail = [&err](const std::string& why) {
        err << "bridgehead prefs: " << EscapeControls(why) << "\n";
        return 1;
    };
    std::filesystem::path file;
    const bool fileGiven = o.prefs.has_value();
    if (fileGiven) {
        // An empty name would pass the folder check, as it has no parent, and then be reported as
        // a missing home folder.
        if (o.prefs->empty()) {
            err << "bridgehead prefs: --prefs needs a file name (see bridgehead prefs --help)\n";
            return 2;
        }
        std::string why;
        if (!args::PrefsFolderExists(*o.prefs, &why)) {
            err << "bridgehead prefs: " << EscapeControls(why) << "\n";
            return 2;
        }
        file = *o.prefs;
    }
    // list and clear take no key and leave this empty.
    const std::string key = o.key.value_or("");
    if (!fileGiven) file = Prefs::DefaultPath();
    if (file.empty()) {
        return fail("no home folder to keep the preferences in; give --prefs FILE");
    }
    // Declared before a store is opened, so the early returns below close it too.
    StoreGuard guard;
    std::error_code ec;
    const bool readOnly = o.list || o.get;
    // If exists itself fails, ec is set and the open below is tried instead, which reports the
    // reason.
    if (readOnly && !std::filesystem::exists(file, ec) && !ec) {
        // Looking must not create a store: a missing file reads as an empty one.
        Prefs::OpenInMemory();
    } else {
        // Looking needs no write access: list and get read a write-protected file as well.
        std::string why;
        SqlitePrefsOptions options;
        options.readOnly = readOnly;
        std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::Open(file, &why, options);
        if (!store) {
            return fail("cannot use " + file.string() + ": " + why);
        }
        // A store can open and still be read-only; refusing here names the cause before a write is
        // attempted.
        if (!readOnly && store->ReadOnly()) return fail("cannot change " + file.string() + ": the file is read-only");
        Prefs::Use(std::move(store));
    }

    // list and get leave this true, so the final check concerns changes only.
    bool written = true;
    if (o.list) {
        for (const PrefEntry& e : Prefs::Entries())
            out << Escape(e.key) << '\t' << PrefKindName(KindOf(e.value)) << '\t' << Escape(FormatValue(e.value))
                << '\n';
    } else if (o.get) {
        const PrefEntry* found = nullptr;
        // found points into this vector, so it needs a name and a life as long as the printing
        // below.
        const std::vector<PrefEntry> entries = Prefs::Entries();
        for (const PrefEntry& e : entries)
            if (e.key == key) found = &e;
        if (!found) return fail("no key " + Escape(key) + " in " + file.string());
        if (o.getBools) {
            if (KindOf(found->value) != PrefKind::Text)
                return fail(Escape(key) + " is " + KindInWords(KindOf(found->value)) + ", not a flag list");
            DecodedFlagList decoded = DecodeFlagList(std::get<std::string>(found->value));
            if (decoded.error != FlagListError::None) return fail(Escape(key) + " is a text that is not a flag list");
            out << JoinFlags(decoded.flags) << '\n';
        } else {
            // get prints the stored text raw, line breaks included, whereas list escapes it.
            out << FormatValue(found->value) << '\n';
        }
    } else if (o.remove) {
        written = Prefs::DeleteKey(key);
    } else if (o.clear) {
        written = Prefs::DeleteAll();
    } else if (o.setInt) {
        // The option's bounds were checked during parsing, so this cast keeps the value.
        written = Prefs::SetInt(key, static_cast<int32_t>(*o.setInt));
    } else if (o.setFloat) {
        written = Prefs::SetFloat(key, static_cast<float>(*o.setFloat));
    } else if (o.setText) {
        written = Prefs::SetString(key, *o.setText);
    } else if (o.setBools) {
        written = BoolPrefs::SetBoolArray(key, ParseFlags(*o.setBools));
    }
    if (!written) return fail(file.string() + " refused the change");
    return 0;
}

}  // namespace

bool ValidFlagList(const std::string& text) {
    // An empty text is a valid list of no flags.
    if (text.empty()) return true;
    size_t count = 0;
    // i steps over the digits and i + 1 is the comma after each. "10" fails because a digit stands
    // where the comma belongs, and "1,0," fails at i = 2, where the comma is the last character.
    for (size_t i = 0; i < text.size(); i += 2) {
        if (text[i] != '0' && text[i] != '1') return false;
        if (i + 1 < text.size() && (text[i + 1] != ',' || i + 2 == text.size())) return false;
        ++count;
    }
    return count <= static_cast<size_t>(kMaxFlagListLength);
}

int RunPrefsCommand(const PrefsOptions& options, std::ostream& out, std::ostream& err) {
    return Run(options, out, err);
}

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The command's own name goes in front so that the words parse as they would from the full
    // command line.
    std::vector<std::string> words{"prefs"};
    words.insert(words.end(), args.begin(), args.end());
    CommandChoice choice;
    if (std::optional<int> status = ParseCommandLine(words, &choice, out, err)) return *status;
    return Run(choice.prefsOptions, out, err);
}

}  // namespace bh
