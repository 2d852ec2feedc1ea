#pragma once
// The preferences store kept in an SQLite file: one row per key, read whole into a memory copy
// when the file is opened, and written through to the file by every changed write.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bh {

struct SqlitePrefsOptions {
    // How long a write waits for another process (the prefs command, a second copy of the
    // game) to finish its own write before the write is refused, in real milliseconds.
    int busyTimeoutMs = 1000;
    // Only read: nothing is created or changed, and every write is refused. A file the process
    // may not write is opened this way as well.
    bool readOnly = false;
};

class SqlitePrefsStore final : public PrefsStore {
public:
    // Opens the store at path, creating its folders and an empty store when the file does not
    // exist or is empty. Returns null and sets *error (when given) if the path cannot be used,
    // the file is not an SQLite database, belongs to something else, or is damaged; the file is
    // left as it was.
    static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& path, std::string* error = nullptr,
                                                  SqlitePrefsOptions options = {});
    // Closes the file. Every write that returned true is already on disk.
    ~SqlitePrefsStore() override;

    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

    int32_t GetInt(std::string_view key) const override;
    float GetFloat(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    bool SetInt(std::string_view key, int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<PrefEntry> Entries() const override;
    std::string Describe() const override;

    // For tests: the number of rows this connection has inserted, replaced or deleted since it
    // was opened, as counted by SQLite itself. Writes that change nothing must leave it alone.
    int64_t RowsWritten() const;
    // The file is open for reading only (asked for, or write-protected): writes fail.
    bool ReadOnly() const { return readOnly_; }

private:
    SqlitePrefsStore() = default;
    bool SetValue(std::string_view key, PrefValue value);
    // Fills the cache from the file's rows.
    bool ReadRows(std::string* why);
    // True (with one error line the first time) when the file may not be written.
    bool RefuseReadOnly();
    // Runs a prepared write statement as its own transaction; logs and returns false on failure.
    bool Run(sqlite3_stmt* statement, std::string_view what, std::string_view key);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    bool readOnly_ = false;
    bool readOnlyReported_ = false;
    MemoryPrefsStore cache_;  // always equal to the file's rows, as this connection last wrote them
};

}  // namespace bh
