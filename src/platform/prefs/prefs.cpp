/*
 * Keeps typed settings in a sorted vector and routes the static Prefs calls to one current store.
 * Reads and writes go through WithStore, which holds a process-wide mutex and creates a memory
 * store if none is set. Opening, swapping and closing go through Replace, which takes the same
 * mutex. DefaultPath touches no store and only works out a file name.
 */
#include "platform/prefs/prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"

namespace bh {

std::string_view PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int: return "int";
        case PrefKind::Float: return "float";
        case PrefKind::Text: return "text";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

// Relies on PrefValue's alternatives and PrefKind's enumerators having the same order, so change
// both together.
PrefKind KindOf(const PrefValue& value) { return static_cast<PrefKind>(value.index()); }

bool SamePrefValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    // The index test above guarantees that b holds a float too. Comparing with == would make a NaN
    // differ from itself, so writing it again would never count as unchanged.
    if (const float* fa = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

bool PrefWriteFits(std::string_view key, const PrefValue& value, std::string_view where) {
    const std::string* text = std::get_if<std::string>(&value);
    // Both limits are inclusive: a key of exactly 1024 bytes passes. When key and text are both
    // too long, only the key is reported.
    if (key.size() <= kMaxPrefKeyBytes && (!text || text->size() <= kMaxPrefTextBytes)) return true;
    std::string shown(key.substr(0, 64));
    if (key.size() > kMaxPrefKeyBytes)
        Log::Error("Preference key " + shown + "... is longer than " + std::to_string(kMaxPrefKeyBytes) +
                   " bytes; not stored in " + std::string(where));
    else
        Log::Error("Preference " + shown + " is longer than " + std::to_string(kMaxPrefTextBytes) +
                   " bytes; not stored in " + std::string(where));
    return false;
}

// ---- MemoryPrefsStore ----------------------------------------------------------------------

namespace {
// Gives the first entry whose key is not below the one sought, or the end. Callers must test for
// the end and for an equal key; for a new key it is the insertion point that keeps the order.
auto LowerBound(const std::vector<PrefEntry>& values, std::string_view key) {
    return std::lower_bound(values.begin(), values.end(), key,
                            [](const PrefEntry& e, std::string_view k) { return e.key < k; });
}

// An absent key and a value of another kind both fall through to T{}, which is 0, 0.0f or "".
template <class T>
T ReadAs(const MemoryPrefsStore& store, std::string_view key) {
    if (const PrefValue* v = store.Find(key))
        if (const T* t = std::get_if<T>(v)) return *t;
    return T{};
}
}  // namespace

// The pointer leads into values_, so it holds only until the next Put, Erase or Clear.
const PrefValue* MemoryPrefsStore::Find(std::string_view key) const {
    auto it = LowerBound(values_, key);
    return it != values_.end() && it->key == key ? &it->value : nullptr;
}

void MemoryPrefsStore::Put(std::string_view key, PrefValue value) {
    auto it = LowerBound(values_, key);
    // LowerBound returns a const iterator, so the entry is reached again by its index to be
    // changed. Assigning the whole variant replaces the kind along with the value.
    if (it != values_.end() && it->key == key) values_[it - values_.begin()].value = std::move(value);
    else values_.insert(it, PrefEntry{std::string(key), std::move(value)});
}

void MemoryPrefsStore::Erase(std::string_view key) {
    auto it = LowerBound(values_, key);
    if (it != values_.end() && it->key == key) values_.erase(it);
}

void MemoryPrefsStore::Clear() { values_.clear(); }

int32_t MemoryPrefsStore::GetInt(std::string_view key) const { return ReadAs<int32_t>(*this, key); }
float MemoryPrefsStore::GetFloat(std::string_view key) const { return ReadAs<float>(*this, key); }
std::string MemoryPrefsStore::GetString(std::string_view key) const { return ReadAs<std::string>(*this, key); }
// The argument's type picks the variant's alternative, and so the kind that is stored.
bool MemoryPrefsStore::SetInt(std::string_view key, int32_t value) { return SetValue(key, value); }
bool MemoryPrefsStore::SetFloat(std::string_view key, float value) { return SetValue(key, value); }
bool MemoryPrefsStore::SetString(std::string_view key, std::string_view value) {
    return SetValue(key, std::string(value));
}
bool MemoryPrefsStore::SetValue(std::string_view key, PrefValue value) {
    // Checked before Put, so a refused write leaves the old value in place.
    if (!PrefWriteFits(key, value, Describe())) return false;
    Put(key, std::move(value));
    return true;
}
bool MemoryPrefsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }
bool MemoryPrefsStore::DeleteKey(std::string_view key) {
    Erase(key);
    return true;
}
bool MemoryPrefsStore::DeleteAll() {
    Clear();
    return true;
}
std::vector<PrefEntry> MemoryPrefsStore::Entries() const { return values_; }
std::string MemoryPrefsStore::Describe() const { return "(memory)"; }

// ---- Prefs ---------------------------------------------------------------------------------

namespace {
struct Current {
    std::mutex mutex;
    std::unique_ptr<PrefsStore> store;
};

// A function-local static is built on the first call, so preferences can be used even while other
// globals are still being initialised.
Current& State() {
    static Current current;
    return current;
}

// Runs f on the current store under the lock, opening an in-memory store on first use.
template <class F>
auto WithStore(F&& f) {
    // The lock is held while f runs, and std::mutex is not recursive, so f must not call back into
    // Prefs. The plain auto return type hands results out by value, so no reference into the store
    // outlives the lock.
    Current& c = State();
    std::lock_guard lock(c.mutex);
    if (!c.store) c.store = std::make_unique<MemoryPrefsStore>();
    return f(*c.store);
}

void Replace(std::unique_ptr<PrefsStore> store) {
    Current& c = State();
    // Declared outside the inner block so that it outlives the lock guard. A store that is slow to
    // close then does not hold up other callers.
    std::unique_ptr<PrefsStore> old;
    {
        std::lock_guard lock(c.mutex);
        old = std::move(c.store);
        c.store = std::move(store);
    }
    // The old store closes outside the lock.
}

std::string EnvOrEmpty(const char* name) {
    // getenv gives null for an unset variable, which std::string cannot be built from. Callers see
    // unset and empty alike.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

bool Prefs::Open(const std::filesystem::path& path) {
    // Close the previous store first, so reopening the same file never sees two connections.
    Replace(nullptr);
    std::string error;
    std::unique_ptr<PrefsStore> store = SqlitePrefsStore::Open(path, &error);
    if (!store) {
        Log::Error("Cannot use preferences file '" + path.string() + "': " + error +
                   "; preferences are kept in memory only");
        // The previous store is already closed here, so a failed open leaves empty preferences,
        // not the earlier ones.
        Replace(std::make_unique<MemoryPrefsStore>());
        return false;
    }
    Replace(std::move(store));
    return true;
}

void Prefs::OpenInMemory() { Replace(std::make_unique<MemoryPrefsStore>()); }

void Prefs::Use(std::unique_ptr<PrefsStore> store) {
    Replace(store ? std::move(store) : std::make_unique<MemoryPrefsStore>());
}

void Prefs::Close() { Replace(nullptr); }

std::filesystem::path Prefs::DefaultPath() {
    // Taken as given, so a relative path is accepted here, unlike in XDG_DATA_HOME.
    if (std::string p = EnvOrEmpty("BRIDGEHEAD_PREFS"); !p.empty()) return p;
    const std::filesystem::path tail = std::filesystem::path("bridgehead") / "prefs.sqlite";
    // Relative data folders are invalid by the XDG rules and are ignored.
    if (std::filesystem::path xdg = EnvOrEmpty("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / tail;
    std::string home = EnvOrEmpty("HOME");
    // The account database is asked only when HOME is unset or empty. The folder name is copied
    // into home at once, as getpwuid's result may be overwritten by a later call.
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    // SqlitePrefsStore::Open refuses an empty path, so passing this result to Open ends in the
    // memory store.
    if (home.empty()) return {};
    return std::filesystem::path(home) / ".local" / "share" / tail;
}

std::string Prefs::Describe() {
    return WithStore([](PrefsStore& s) { return s.Describe(); });
}

int32_t Prefs::GetInt(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.GetInt(key); });
}
float Prefs::GetFloat(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.GetFloat(key); });
}
std::string Prefs::GetString(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.GetString(key); });
}
bool Prefs::SetInt(std::string_view key, int32_t value) {
    // The store's own answer is passed on, so false means that it refused the write.
    return WithStore([&](PrefsStore& s) { return s.SetInt(key, value); });
}
bool Prefs::SetFloat(std::string_view key, float value) {
    return WithStore([&](PrefsStore& s) { return s.SetFloat(key, value); });
}
bool Prefs::SetString(std::string_view key, std::string_view value) {
    return WithStore([&](PrefsStore& s) { return s.SetString(key, value); });
}
bool Prefs::HasKey(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.HasKey(key); });
}
bool Prefs::DeleteKey(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.DeleteKey(key); });
}
bool Prefs::DeleteAll() {
    return WithStore([](PrefsStore& s) { return s.DeleteAll(); });
}
std::vector<PrefEntry> Prefs::Entries() {
    // The list is a copy made under the lock, so the caller may change preferences while walking
    // it.
    return WithStore([](PrefsStore& s) { return s.Entries(); });
}

}  // namespace bh
