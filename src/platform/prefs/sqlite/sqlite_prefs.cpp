#include "platform/prefs/sqlite/sqlite_prefs.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <bit>
#include <limits>
#include <system_error>

#include "platform/core/log.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

// In a browser the file lives in emscripten's IndexedDB file system: each change is copied to
// the browser's storage right after it is written (the page's bhSyncPrefs), so a closed tab loses
// nothing that was reported written once that copy has ended. Elsewhere the write is enough.
void AfterChange() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module["bhSyncPrefs"]) Module["bhSyncPrefs"]();
    });
#endif
}

// Marks the file as ours in the database header, so another program's database is never taken
// for (and written into as) a preferences store. The bytes read "BHPF".
constexpr int32_t kApplicationId = 0x42485046;

// One row per key. `kind` is "int", "float" or "text". A float is kept as its IEEE-754 bits in
// `float_bits`, which is what is read back: SQLite's REAL is a double that turns NaN into NULL
// and may store -0.0 as the integer 0. `float_value` repeats the number for people who look at
// the file with other tools and is never read.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  int_value INTEGER,"
    "  float_value REAL,"
    "  float_bits INTEGER,"
    "  text_value TEXT"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1112035398;"  // kApplicationId
    "COMMIT;";
static_assert(kApplicationId == 1112035398);

// Durability. In WAL mode with synchronous=NORMAL a commit has been appended to the -wal file
// with write() by the time sqlite3_step returns; the operating system keeps that data when the
// process dies at any later moment, and the next open replays it. Only a power cut or an
// operating-system crash can lose the latest commits, and even then the file stays consistent.
// FULL would add an fsync to every changed write (every slider step of the pause menu) to guard
// against that, which the game does not need.
constexpr const char* kConnectionPragmas =
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA journal_size_limit = 1048576;";  // the -wal file shrinks back after checkpoints

std::string ErrorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Reads the single integer result of sql; false (with *error) when it fails.
bool QueryInt(sqlite3* db, const char* sql, int64_t* out, std::string* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW;
    if (ok) *out = sqlite3_column_int64(st, 0);
    else *error = ErrorOf(db);
    sqlite3_finalize(st);
    return ok;
}

// Reads the first text result of sql; false (with *error) when it fails.
bool QueryText(sqlite3* db, const char* sql, std::string* out, std::string* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW;
    if (ok) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        *out = t ? reinterpret_cast<const char*>(t) : "";
    } else {
        *error = ErrorOf(db);
    }
    sqlite3_finalize(st);
    return ok;
}

std::string ColumnText(sqlite3_stmt* st, int column) {
    const void* data = sqlite3_column_blob(st, column);
    int size = sqlite3_column_bytes(st, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// Turns one stored row into a value; false with *why when the row does not make sense.
bool DecodeRow(sqlite3_stmt* st, PrefValue* value, std::string* why) {
    const std::string kind = ColumnText(st, 1);
    if (kind == "int") {
        sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (sqlite3_column_type(st, 2) != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max()) {
            *why = "int_value is not a 32-bit integer";
            return false;
        }
        *value = static_cast<int32_t>(v);
        return true;
    }
    if (kind == "float") {
        sqlite3_int64 bits = sqlite3_column_int64(st, 3);
        if (sqlite3_column_type(st, 3) != SQLITE_INTEGER || bits < 0 || bits > std::numeric_limits<uint32_t>::max()) {
            *why = "float_bits is not a 32-bit pattern";
            return false;
        }
        *value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        return true;
    }
    if (kind == "text") {
        if (sqlite3_column_type(st, 4) != SQLITE_TEXT) {
            *why = "text_value is not text";
            return false;
        }
        *value = ColumnText(st, 4);
        return true;
    }
    *why = "unknown kind '" + kind + "'";
    return false;
}

// Binds text that may be empty: an empty view may carry a null pointer, which SQLite would
// store as NULL rather than as "".
int BindText(sqlite3_stmt* st, int index, std::string_view text) {
    return sqlite3_bind_text(st, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const fs::path& path, std::string* error,
                                                         SqlitePrefsOptions options) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    why.clear();
    if (path.empty()) {
        why = "no file name given";
        return nullptr;
    }
    std::error_code ec;
    if (options.readOnly && !fs::exists(path, ec)) {
        why = ec ? ec.message() : "no such file";
        return nullptr;
    }
    if (!options.readOnly && path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            why = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
            return nullptr;
        }
    }
    if (fs::is_directory(path, ec)) {
        why = "it is a folder";
        return nullptr;
    }

    std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore);
    store->path_ = path.string();
    int rc =
        sqlite3_open_v2(store->path_.c_str(), &store->db_,
                        options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3* db = store->db_;
    if (rc != SQLITE_OK) {
        why = ErrorOf(db);
        return nullptr;
    }
    // SQLite opens a write-protected file for reading only, without an error.
    store->readOnly_ = options.readOnly || sqlite3_db_readonly(db, "main") == 1;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);

    // Reading the schema is the first access to the file: it fails here when the file is not a
    // database at all.
    int64_t tables = 0, appId = 0;
    if (!QueryInt(db, "SELECT count(*) FROM sqlite_schema", &tables, &why) ||
        !QueryInt(db, "PRAGMA application_id", &appId, &why))
        return nullptr;
    const bool fresh = tables == 0 && appId == 0;
    if (!fresh && appId != kApplicationId) {
        why = "not a bridgehead preferences file";
        return nullptr;
    }
    if (!fresh) {
        std::string check;
        if (!QueryText(db, "PRAGMA quick_check", &check, &why)) return nullptr;
        if (check != "ok") {
            // The check lists one problem a line, under a "*** in database main ***" heading:
            // the first problem says enough.
            std::vector<std::string> problems;
            for (size_t start = 0; start <= check.size();) {
                size_t end = std::min(check.find('\n', start), check.size());
                std::string line = check.substr(start, end - start);
                if (!line.empty() && !line.starts_with("***")) problems.push_back(line);
                start = end + 1;
            }
            if (problems.empty()) problems.push_back(check);
            size_t more = problems.size() - 1;
            why = "the file is damaged (" + problems.front() +
                  (more ? "; " + std::to_string(more) + " more problem" + (more > 1 ? "s" : "") : "") + ")";
            return nullptr;
        }
    }
    if (store->readOnly_) {
        // Nothing to set up: read the rows (an empty file has none) and refuse writes.
        if (fresh) return store;
        if (!store->ReadRows(&why)) return nullptr;
        return store;
    }

    // WAL lets the prefs command read while the game writes, and makes each commit one append.
    // Where the file system cannot do WAL, SQLite keeps its rollback journal, which is just as
    // safe against the process dying.
    std::string mode;
    if (!QueryText(db, "PRAGMA journal_mode = WAL", &mode, &why)) return nullptr;
    if (sqlite3_exec(db, kConnectionPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = ErrorOf(db);
        return nullptr;
    }
    if (fresh && sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = "cannot create the store: " + ErrorOf(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return nullptr;
    }

    if (!store->ReadRows(&why)) return nullptr;

    if (sqlite3_prepare_v3(db,
                           "INSERT OR REPLACE INTO prefs"
                           " (key, kind, int_value, float_value, float_bits, text_value)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, SQLITE_PREPARE_PERSISTENT, &store->put_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &store->delete_,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &store->deleteAll_, nullptr) !=
            SQLITE_OK) {
        why = "not a bridgehead preferences file: " + ErrorOf(db);
        return nullptr;
    }
    return store;
}

bool SqlitePrefsStore::ReadRows(std::string* why) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, int_value, float_bits, text_value FROM prefs", -1, &all, nullptr) !=
        SQLITE_OK) {
        *why = "not a bridgehead preferences file: " + ErrorOf(db_);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        std::string key = ColumnText(all, 0);
        PrefValue value;
        std::string bad;
        if (sqlite3_column_type(all, 0) != SQLITE_TEXT) bad = "the key is not text";
        else if (DecodeRow(all, &value, &bad)) cache_.Put(key, std::move(value));
        if (!bad.empty()) Log::Error("Preferences file " + path_ + ": ignoring key " + key + ": " + bad);
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
        *why = "cannot read the store: " + ErrorOf(db_);
        return false;
    }
    return true;
}

bool SqlitePrefsStore::RefuseReadOnly() {
    if (!readOnly_) return false;
    if (!readOnlyReported_) {
        readOnlyReported_ = true;
        Log::Error("Cannot change preferences in " + path_ + ": the file is read-only");
    }
    return true;
}

SqlitePrefsStore::~SqlitePrefsStore() {
    sqlite3_finalize(put_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    // The last connection to close checkpoints the -wal file into the database and removes it.
    sqlite3_close_v2(db_);
}

int32_t SqlitePrefsStore::GetInt(std::string_view key) const { return cache_.GetInt(key); }
float SqlitePrefsStore::GetFloat(std::string_view key) const { return cache_.GetFloat(key); }
std::string SqlitePrefsStore::GetString(std::string_view key) const { return cache_.GetString(key); }
bool SqlitePrefsStore::HasKey(std::string_view key) const { return cache_.HasKey(key); }
std::vector<PrefEntry> SqlitePrefsStore::Entries() const { return cache_.Entries(); }
std::string SqlitePrefsStore::Describe() const { return path_; }

bool SqlitePrefsStore::SetInt(std::string_view key, int32_t value) { return SetValue(key, value); }
bool SqlitePrefsStore::SetFloat(std::string_view key, float value) { return SetValue(key, value); }
bool SqlitePrefsStore::SetString(std::string_view key, std::string_view value) {
    return SetValue(key, std::string(value));
}

bool SqlitePrefsStore::SetValue(std::string_view key, PrefValue value) {
    if (const PrefValue* old = cache_.Find(key); old && SamePrefValue(*old, value)) return true;
    if (RefuseReadOnly() || !PrefWriteFits(key, value, path_)) return false;

    BindText(put_, 1, key);
    BindText(put_, 2, PrefKindName(KindOf(value)));
    // Unbound parameters are NULL.
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int64(put_, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(put_, 4, *f);
        sqlite3_bind_int64(put_, 5, std::bit_cast<uint32_t>(*f));
    } else {
        BindText(put_, 6, std::get<std::string>(value));
    }
    if (!Run(put_, "store", key)) return false;
    cache_.Put(key, std::move(value));
    return true;
}

bool SqlitePrefsStore::DeleteKey(std::string_view key) {
    if (!cache_.HasKey(key)) return true;
    if (RefuseReadOnly()) return false;
    BindText(delete_, 1, key);
    if (!Run(delete_, "delete", key)) return false;
    cache_.Erase(key);
    return true;
}

bool SqlitePrefsStore::DeleteAll() {
    if (cache_.Empty()) return true;
    if (RefuseReadOnly()) return false;
    if (!Run(deleteAll_, "delete", "(all)")) return false;
    cache_.Clear();
    return true;
}

bool SqlitePrefsStore::Run(sqlite3_stmt* statement, std::string_view what, std::string_view key) {
    // Outside an explicit transaction each statement commits on its own, so when it returns
    // SQLITE_DONE the change is in the file (see the durability note above).
    const int rc = sqlite3_step(statement);
    const bool ok = rc == SQLITE_DONE;
    if (!ok && (rc & 0xff) == SQLITE_READONLY) {
        // SQLite can refuse writes to a file it opened for writing (a header that asks for a
        // newer writer, a file made read-only under us): from then on the store is read-only.
        readOnly_ = true;
        RefuseReadOnly();
    } else if (!ok) {
        Log::Error("Cannot " + std::string(what) + " preference " + std::string(key) + " in " + path_ + ": " +
                   ErrorOf(db_));
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (ok) AfterChange();
    return ok;
}

int64_t SqlitePrefsStore::RowsWritten() const { return sqlite3_total_changes64(db_); }

}  // namespace bh
