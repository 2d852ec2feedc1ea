/*
 * Tests the preference stores and the Prefs facade over them. One parameterised suite runs the
 * same rules against the memory and SQLite stores, so the two stay interchangeable. The SQLite
 * tests then cover what only a file can show: values after reopening, writes that change nothing,
 * and unusable files, where Prefs falls back to memory. The last part checks how environment
 * variables choose the default path. Prefs, Log and the environment are process-wide, so the
 * fixtures reset or restore them around each test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "platform/prefs/prefs.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"
#include "prefs_test_util.h"

namespace bh {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// ---- Rules every store keeps, run against both stores ---------------------------------------

struct StoreKind {
    // Used as the test name suffix, so it must be unique and valid in a GoogleTest name.
    const char* name;
    // Builds a new store for each test; the folder is for stores that need a file, and the memory
    // store ignores it.
    std::function<std::unique_ptr<PrefsStore>(const TempDir&)> make;
};

class EveryPrefsStore : public test::PrefsTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // The base SetUp goes first so that the log is quiet and Prefs is closed before the store is
    // made. A null store fails fatally here, and GoogleTest then skips the test body, which is why
    // the tests use the pointer unchecked.
    void SetUp() override {
        test::PrefsTest::SetUp();
        store = GetParam().make(dir);
        ASSERT_NE(store, nullptr);
    }
    // Declared before the store so that it is destroyed after it: the store closes its file while
    // the folder object still exists.
    TempDir dir;
    std::unique_ptr<PrefsStore> store;
};

// The entries are checked after the reads, which also shows that reading an absent key does not
// create it.
TEST_P(EveryPrefsStore, AbsentKeysReadAsEmptyValues) {
    EXPECT_FALSE(store->HasKey("Detail"));
    EXPECT_EQ(store->GetInt("Detail"), 0);
    EXPECT_EQ(store->GetFloat("Detail"), 0.0f);
    EXPECT_EQ(store->GetString("Detail"), "");
    EXPECT_TRUE(store->Entries().empty());
}

// Reads do not convert between kinds: the text "7" gives 0 as an int, the same as no value. HasKey
// is the way to tell a mismatch or a stored zero from an absent key.
TEST_P(EveryPrefsStore, AKeyHoldsOneKindAndOtherKindsReadAsAbsent) {
    ASSERT_TRUE(store->SetInt("k", 7));
    EXPECT_TRUE(store->HasKey("k"));
    EXPECT_EQ(store->GetInt("k"), 7);
    EXPECT_EQ(store->GetFloat("k"), 0.0f);
    EXPECT_EQ(store->GetString("k"), "");

    // Writing another kind replaces kind and value.
    ASSERT_TRUE(store->SetString("k", "7"));
    EXPECT_EQ(store->GetInt("k"), 0);
    EXPECT_EQ(store->GetString("k"), "7");
    ASSERT_TRUE(store->SetFloat("k", 7.5f));
    EXPECT_EQ(store->GetString("k"), "");
    EXPECT_EQ(store->GetFloat("k"), 7.5f);
    // One entry after three writes shows that the kinds share one key space; a fatal check, since
    // element 0 is read next.
    ASSERT_EQ(store->Entries().size(), 1u);
    EXPECT_EQ(KindOf(store->Entries()[0].value), PrefKind::Float);

    // A stored zero or empty text is present, unlike an absent key.
    ASSERT_TRUE(store->SetString("empty", ""));
    EXPECT_TRUE(store->HasKey("empty"));
}

TEST_P(EveryPrefsStore, IntExtremesAndDeletes) {
    ASSERT_TRUE(store->SetInt("min", std::numeric_limits<int32_t>::min()));
    ASSERT_TRUE(store->SetInt("max", std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int32_t>::max());

    EXPECT_TRUE(store->DeleteKey("min"));
    EXPECT_FALSE(store->HasKey("min"));
    EXPECT_EQ(store->GetInt("min"), 0);
    // Deleting what is not there counts as success, since the result is the same; DeleteAll on an
    // empty store follows the same rule.
    EXPECT_TRUE(store->DeleteKey("never there"));
    EXPECT_TRUE(store->DeleteAll());
    EXPECT_TRUE(store->Entries().empty());
    EXPECT_TRUE(store->DeleteAll());
}

TEST_P(EveryPrefsStore, EntriesAreSortedByKeyBytes) {
    ASSERT_TRUE(store->SetString("b", "x"));
    ASSERT_TRUE(store->SetInt("B", 1));
    ASSERT_TRUE(store->SetFloat("a", 0.5f));
    ASSERT_TRUE(store->SetInt("\xc3\xa9", 2));  // a byte above 0x7f sorts last
    ASSERT_TRUE(store->SetInt("", 3));
    std::vector<std::string> keys;
    for (const PrefEntry& e : store->Entries()) keys.push_back(e.key);
    // The order is that of unsigned bytes: empty, 0x42, 0x61, 0x62, 0xC3. Compared as signed
    // chars, 0xC3 would be -61 and sort before "B"; a comparison that ignores case would also
    // break the order.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b", "\xc3\xa9"}));
}

// The text limit is inclusive: exactly kMaxPrefTextBytes is stored, one more is refused and the
// earlier text stays. The over-long key adds no entry. The two log lines at the end are one for
// each refusal.
TEST_P(EveryPrefsStore, OversizedWritesAreRefusedAndChangeNothing) {
    ASSERT_TRUE(store->SetString("t", "old"));
    EXPECT_TRUE(store->SetString("t", std::string(kMaxPrefTextBytes, 'x')));
    EXPECT_FALSE(store->SetString("t", std::string(kMaxPrefTextBytes + 1, 'x')));
    EXPECT_EQ(store->GetString("t").size(), kMaxPrefTextBytes);
    EXPECT_FALSE(store->SetInt(std::string(kMaxPrefKeyBytes + 1, 'k'), 1));
    EXPECT_EQ(store->Entries().size(), 1u);
    EXPECT_EQ(Log::Lines().size(), 2u) << test::LogDump();
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, EveryPrefsStore,
    ::testing::Values(StoreKind{"Memory", [](const TempDir&) { return std::make_unique<MemoryPrefsStore>(); }},
                      StoreKind{"Sqlite",
                                [](const TempDir& d) -> std::unique_ptr<PrefsStore> {
                                    // If Open fails it gives null, which SetUp turns into a failed
                                    // test.
                                    return SqlitePrefsStore::Open(d / "prefs.sqlite");
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The SQLite file ----------------------------------------------------------------------

class SqlitePrefs : public test::PrefsTest {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value; callers must check for null themselves before using the store.
    std::unique_ptr<SqlitePrefsStore> OpenStore() {
        std::string error;
        auto s = SqlitePrefsStore::Open(file, &error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }
    // Must stay above file, whose initialiser uses it; members are initialised in the order they
    // are declared.
    TempDir dir;
    std::filesystem::path file = dir / "prefs.sqlite";
};

TEST_F(SqlitePrefs, EverythingReadsBackAfterReopening) {
    // These are values that a detour through decimal text or a wider type could change. Widening
    // 0xffbfffff to double and back, for example, typically sets the quiet bit and gives
    // 0xffffffff.
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7fc12345u),   // NaN with a payload
                            std::bit_cast<float>(0xffbfffffu)};  // negative signalling NaN
    const std::string texts[] = {"", "Normal Level", std::string("a\0b", 3), "\xe2\x9c\x93\n\t"};
    {
        // The inner scope destroys this store before the next one opens, so the later reads come
        // from the file and not from anything held in memory.
        auto s = OpenStore();
        ASSERT_NE(s, nullptr);
        for (size_t i = 0; i < std::size(floats); ++i) ASSERT_TRUE(s->SetFloat("f" + std::to_string(i), floats[i]));
        for (size_t i = 0; i < std::size(texts); ++i) ASSERT_TRUE(s->SetString("t" + std::to_string(i), texts[i]));
        ASSERT_TRUE(s->SetInt("LevelNum", -42));
        ASSERT_TRUE(s->SetInt("gone", 1));
        ASSERT_TRUE(s->DeleteKey("gone"));
        ASSERT_TRUE(s->SetInt(std::string("k\0ey", 4), 9));
    }
    auto s = OpenStore();
    ASSERT_NE(s, nullptr);
    // Compared as bits, because a NaN never equals itself and -0.0f equals 0.0f; a plain
    // comparison would fail on the first and miss a lost sign on the second.
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(s->GetFloat("f" + std::to_string(i))), std::bit_cast<uint32_t>(floats[i]))
            << "float " << i;
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(s->GetString("t" + std::to_string(i)), texts[i]) << "text " << i;
    EXPECT_EQ(s->GetInt("LevelNum"), -42);
    EXPECT_FALSE(s->HasKey("gone"));
    EXPECT_EQ(s->GetInt(std::string("k\0ey", 4)), 9);
    // The key "k\0ey" was stored with its full length of 4; if keys were cut at the zero byte, "k"
    // would exist here.
    EXPECT_FALSE(s->HasKey("k"));
    // 8 floats and 4 texts, plus LevelNum and the key with a zero byte, make 14; the deleted key
    // does not count.
    EXPECT_EQ(s->Entries().size(), std::size(floats) + std::size(texts) + 2);
    EXPECT_TRUE(Log::Lines().empty()) << test::LogDump();
}

TEST_F(SqlitePrefs, UnchangedWritesTouchNothingOnDisk) {
    auto s = OpenStore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->SetInt("Muted", 0));
    ASSERT_TRUE(s->SetFloat("Sensitivity", 480.0f));
    ASSERT_TRUE(s->SetString("LevelType", ""));
    ASSERT_TRUE(s->SetFloat("zero", 0.0f));
    // Taken after the first writes, so any later increase comes from a repeated write.
    const int64_t rows = s->RowsWritten();
    // With write-ahead logging, SQLite puts a commit into the -wal file before it reaches the main
    // file, so both are compared; the main file alone could look unchanged after a write.
    const std::string db = ReadFile(file), wal = ReadFile(file.string() + "-wal");

    // What the game does every GUI pass, plus deletes with nothing to delete.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_TRUE(s->SetInt("Muted", 0));
        EXPECT_TRUE(s->SetFloat("Sensitivity", 480.0f));
        EXPECT_TRUE(s->SetString("LevelType", ""));
        EXPECT_TRUE(s->DeleteKey("absent"));
    }
    EXPECT_EQ(s->RowsWritten(), rows);
    EXPECT_EQ(ReadFile(file), db);
    EXPECT_EQ(ReadFile(file.string() + "-wal"), wal);

    // Equal-looking values of another kind or sign are changes.
    EXPECT_TRUE(s->SetFloat("Muted", 0.0f));
    EXPECT_TRUE(s->SetFloat("zero", -0.0f));
    EXPECT_EQ(s->RowsWritten(), rows + 2);

    ASSERT_TRUE(s->DeleteAll());
    // The first DeleteAll may count rows of its own, so the baseline is taken again; the second
    // finds nothing and must add none.
    const int64_t cleared = s->RowsWritten();
    EXPECT_TRUE(s->DeleteAll());
    EXPECT_EQ(s->RowsWritten(), cleared);
}

// Neither "a" nor "b" exists beforehand. The value must outlive Close and be found by the second
// Open, while in between the facade answers from an empty memory store.
TEST_F(SqlitePrefs, FacadeOpensTheFileCreatingItsFolders) {
    const std::filesystem::path nested = dir / "a" / "b" / "prefs.sqlite";
    ASSERT_TRUE(Prefs::Open(nested));
    EXPECT_EQ(Prefs::Describe(), nested.string());
    ASSERT_TRUE(Prefs::SetString("Detail", "Low"));
    Prefs::Close();
    Prefs::Close();                             // twice is harmless
    EXPECT_EQ(Prefs::GetString("Detail"), "");  // back in memory
    ASSERT_TRUE(Prefs::Open(nested));
    EXPECT_EQ(Prefs::GetString("Detail"), "Low");
}

// The fixture has closed Prefs, so the first call has to supply a store by itself. OpenInMemory
// then replaces that store with an empty one, which is why LevelNum is gone.
TEST_F(SqlitePrefs, FirstUseWithoutOpenIsInMemory) {
    EXPECT_EQ(Prefs::GetInt("LevelNum"), 0);
    EXPECT_TRUE(Prefs::SetInt("LevelNum", 3));
    EXPECT_EQ(Prefs::GetInt("LevelNum"), 3);
    EXPECT_EQ(Prefs::Describe(), "(memory)");
    Prefs::OpenInMemory();
    EXPECT_FALSE(Prefs::HasKey("LevelNum"));
}

// A file that cannot serve as the store: Open fails with an error naming the file, the game
// goes on with an in-memory store, and the file is left exactly as it was.
struct UnusableFile {
    const char* name;
    std::function<std::filesystem::path(const TempDir&)> make;  // returns the path to open
};

class UnusablePrefsFile : public test::PrefsTest, public ::testing::WithParamInterface<UnusableFile> {};

// The store is destroyed on return, which closes the file, so a caller can cut or patch the file
// without an open store writing to it.
std::filesystem::path MakeStore(const TempDir& d, int keys) {
    const std::filesystem::path p = d / "prefs.sqlite";
    auto s = SqlitePrefsStore::Open(p);
    for (int i = 0; i < keys; ++i) s->SetString("key" + std::to_string(i), std::string(200, 'v'));
    return p;
}

TEST_P(UnusablePrefsFile, FallsBackToMemoryWithAnErrorNamingTheFile) {
    TempDir dir;
    const std::filesystem::path path = GetParam().make(dir);
    // Some cases are a folder or a path that does not exist; only a regular file has bytes to
    // compare afterwards.
    const bool isFile = std::filesystem::is_regular_file(path);
    const std::string before = isFile ? ReadFile(path) : "";

    EXPECT_FALSE(Prefs::Open(path));
    const std::vector<LogLine> lines = Log::Lines();
    ASSERT_EQ(lines.size(), 1u) << test::LogDump();
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_NE(lines[0].text.find(path.string()), std::string::npos) << lines[0].text;

    EXPECT_EQ(Prefs::Describe(), "(memory)");
    EXPECT_TRUE(Prefs::SetInt("Muted", 1));
    EXPECT_EQ(Prefs::GetInt("Muted"), 1);
    // Closed before the comparison, so that anything written as late as closing would show up in
    // the file too.
    Prefs::Close();
    if (isFile) {
        EXPECT_EQ(ReadFile(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Prefs, UnusablePrefsFile,
                         ::testing::Values(UnusableFile{"NotADatabase",
                                                        [](const TempDir& d) {
                                                            // Lacks the signature that a SQLite file starts
                                                            // with.
                                                            WriteFile(d / "prefs.sqlite", std::string(5000, 'x'));
                                                            return d / "prefs.sqlite";
                                                        }},
                                           UnusableFile{"TruncatedStore",
                                                        [](const TempDir& d) {
                                                            const auto p = MakeStore(d, 200);
                                                            // The values alone take 200 * 200 = 40000 bytes, so
                                                            // cutting to 4096 leaves a valid beginning whose
                                                            // later pages are gone.
                                                            std::filesystem::resize_file(p, 4096);
                                                            return p;
                                                        }},
                                           UnusableFile{"AnotherProgramsDatabase",
                                                        [](const TempDir& d) {
                                                            // Clearing the application id in the header makes it a
                                                            // database that is not ours.
                                                            const auto p = MakeStore(d, 1);
                                                            std::string bytes = ReadFile(p);
                                                            // The id takes four bytes at offset 68 of the SQLite
                                                            // header. The replacement has the same length, so
                                                            // nothing after it moves and the file otherwise
                                                            // remains a sound database.
                                                            bytes.replace(68, 4, std::string(4, '\0'));
                                                            WriteFile(p, bytes);
                                                            return p;
                                                        }},
                                           UnusableFile{"AFolder",
                                                        [](const TempDir& d) {
                                                            std::filesystem::create_directory(d / "prefs.sqlite");
                                                            return d / "prefs.sqlite";
                                                        }},
                                           UnusableFile{"FolderCannotBeCreated",
                                                        [](const TempDir& d) {
                                                            // A regular file stands where the parent folder
                                                            // should be, so creating the folder has to fail.
                                                            WriteFile(d / "plain", "x");
                                                            return d / "plain" / "prefs.sqlite";
                                                        }},
                                           UnusableFile{"NoName",
                                                        [](const TempDir&) { return std::filesystem::path(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Where the file lives ------------------------------------------------------------------

class DefaultPrefsPath : public ::testing::Test {
protected:
    // Sets (or with null, clears) an environment variable for this test only.
    void Env(const char* name, const char* value) {
        // Only the first call for a name saves the old value. The test sets each variable once per
        // row, and saving again would record the previous row's value as the one to restore.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // Copied into a string because the pointer from getenv may become invalid once setenv
            // changes the variable; nullopt records that it was not set at all.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    void TearDown() override {
        // A variable that was unset is removed again and not set to "", since the two can mean
        // different things to other code.
        for (auto& [name, old] : saved_) old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DefaultPrefsPath, FollowsOverrideThenDataHomeThenHome) {
    // A null field means the variable is unset, while "" means set but empty. The rows expect both
    // to be passed over, and a relative XDG_DATA_HOME to be ignored in favour of HOME. The
    // override is used as the whole file path, whereas the other two are folders to which the rest
    // of the path is added.
    struct Row {
        const char* override_;
        const char* xdg;
        const char* home;
        const char* expected;
    } rows[] = {
        {"/tmp/p.sqlite", "/xdg", "/home/u", "/tmp/p.sqlite"},
        {"", "/xdg", "/home/u", "/xdg/bridgehead/prefs.sqlite"},
        {nullptr, "/xdg", "/home/u", "/xdg/bridgehead/prefs.sqlite"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/bridgehead/prefs.sqlite"},
        {nullptr, "", "/home/u", "/home/u/.local/share/bridgehead/prefs.sqlite"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/bridgehead/prefs.sqlite"},
    };
    for (const Row& r : rows) {
        // All three are set for each row, so nothing from the previous row or the real environment
        // can affect the result.
        Env("BRIDGEHEAD_PREFS", r.override_);
        Env("XDG_DATA_HOME", r.xdg);
        Env("HOME", r.home);
        EXPECT_EQ(Prefs::DefaultPath(), std::filesystem::path(r.expected))
            << (r.override_ ? r.override_ : "-") << " " << (r.xdg ? r.xdg : "-");
    }
}

}  // namespace
}  // namespace bh
