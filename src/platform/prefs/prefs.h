#pragma once
// The preferences store: a persistent map from text keys to one 32-bit int, 32-bit float or
// text each, and the process-wide facade `Prefs` through which the game reaches it.
//
// Reading rules, the same for every store:
// - An absent key reads as 0, 0.0f or "".
// - A key holds exactly one kind. Reading it as another kind reads as absent (0, 0.0f or ""),
//   with no conversion and no log line; HasKey still answers true. Writing a key with another
//   kind replaces both its kind and its value.
// Writing rules:
// - A write that returns true is durable: it survives the process being killed right after it
//   returns, with no flush or close.
// - A write of the value and kind a key already holds touches nothing on disk and returns true.
// - A write that returns false changed nothing, in memory or on disk.
// Reads are served from memory and never touch the disk, so the game may read (and rewrite an
// unchanged value) every GUI pass.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bh {

enum class PrefKind { Int, Float, Text };

// The stable lower-case name of a kind: "int", "float" or "text".
std::string_view PrefKindName(PrefKind kind);

// One stored value; the alternative gives its kind (index order matches PrefKind).
using PrefValue = std::variant<int32_t, float, std::string>;

PrefKind KindOf(const PrefValue& value);

struct PrefEntry {
    std::string key;
    PrefValue value;
};

// Equal kinds and equal values, floats compared by their bits (so -0.0f and 0.0f differ, and a
// NaN equals the same NaN). This is the test for "unchanged" writes.
bool SamePrefValue(const PrefValue& a, const PrefValue& b);

// Size limits of every store. Preferences are small settings; a write beyond these is refused
// (false, with an error line), so a runaway caller cannot bloat the file.
inline constexpr size_t kMaxPrefKeyBytes = 1024;
inline constexpr size_t kMaxPrefTextBytes = size_t{1} << 20;

// True when key and value fit the limits; otherwise logs an error naming the key and where.
bool PrefWriteFits(std::string_view key, const PrefValue& value, std::string_view where);

class PrefsStore {
public:
    virtual ~PrefsStore() = default;

    // The value under key, or 0 / 0.0f / "" when the key is absent or holds another kind.
    virtual int32_t GetInt(std::string_view key) const = 0;
    virtual float GetFloat(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;

    // Stores the value (replacing any kind the key held). False when the store refused the write;
    // then nothing changed.
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;

    // True when the key holds a value of any kind.
    virtual bool HasKey(std::string_view key) const = 0;
    // Removes the key. Removing an absent key succeeds and touches nothing. False when refused.
    virtual bool DeleteKey(std::string_view key) = 0;
    // Removes every key. On an empty store it succeeds and touches nothing. False when refused.
    virtual bool DeleteAll() = 0;

    // Every key with its value, sorted by key (byte order).
    virtual std::vector<PrefEntry> Entries() const = 0;

    // Where the values live, for messages: a file path or "(memory)".
    virtual std::string Describe() const = 0;
};

// A store that lives only as long as the process: the stand-in when no file can be used, and
// the store of tests. Refuses only writes beyond the size limits.
class MemoryPrefsStore : public PrefsStore {
public:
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

    // The value under key, or null when absent. For stores that keep a memory copy.
    const PrefValue* Find(std::string_view key) const;
    // Stores without any check; for stores that keep a memory copy in step with their file.
    void Put(std::string_view key, PrefValue value);
    void Erase(std::string_view key);
    void Clear();
    bool Empty() const { return values_.empty(); }

private:
    bool SetValue(std::string_view key, PrefValue value);

    std::vector<PrefEntry> values_;  // sorted by key; a handful of keys, so a flat vector
};

// The process-wide preferences of the game. All functions may be called before anything was
// opened: the first use then opens an in-memory store, so nothing ever fails for want of a store.
// Calls are serialised by a lock; the game calls them from its game thread.
class Prefs {
public:
    // Opens the SQLite store at path (creating its folders and the file as needed) and makes it
    // current, closing the previous one. If the path cannot be used or the file is not a valid
    // preferences store, logs an error naming the file, makes an empty in-memory store current
    // instead and returns false. The file is never overwritten in that case.
    static bool Open(const std::filesystem::path& path);
    // Makes a fresh, empty in-memory store current.
    static void OpenInMemory();
    // Makes the given store current (tests use stores that refuse writes). Null means in-memory.
    static void Use(std::unique_ptr<PrefsStore> store);
    // Closes the current store. Every write already returned is on disk; the next use opens an
    // in-memory store. Closing twice is harmless.
    static void Close();
    // The user's store file: $BRIDGEHEAD_PREFS when set and non-empty, else
    // $XDG_DATA_HOME/bridgehead/prefs.sqlite when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/bridgehead/prefs.sqlite (the account's home folder when HOME is unset).
    // Empty when no home folder can be found.
    static std::filesystem::path DefaultPath();
    // Describe() of the current store.
    static std::string Describe();

    static int32_t GetInt(std::string_view key);
    static float GetFloat(std::string_view key);
    static std::string GetString(std::string_view key);
    static bool SetInt(std::string_view key, int32_t value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
    static std::vector<PrefEntry> Entries();
};

}  // namespace bh
