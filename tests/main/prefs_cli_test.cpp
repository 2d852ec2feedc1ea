/*
 * Calls the prefs command in-process with lists of words and checks its exit status, output and
 * error text. The calls of a test share one store file in a temporary folder, so what one call
 * sets a later one lists, reads or deletes. Status 0 means done, 1 that the key or the store could
 * not serve the request, and 2 that the arguments were wrong. Later tests damage or write-protect
 * the file between calls, and two of them also open the store directly to see its log lines and
 * its read-only state. The last test repeats a few commands through the built executable.
 */
#include "main/prefs_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "../platform/prefs/prefs_test_util.h"
#include "platform/prefs/sqlite/sqlite_prefs.h"

namespace bh {
namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

class PrefsCommand : public test::PrefsTest {
protected:
    // Runs `bridgehead prefs --prefs FILE words...`.
    Result Run(std::vector<std::string> words) {
        // The option goes in front of the command word. The list is taken by value, so the
        // caller's words stay as they were for use in failure messages.
        words.insert(words.begin(), {"--prefs", file.string()});
        std::ostringstream out, err;
        const int status = RunPrefsCommand(words, out, err);
        return {status, out.str(), err.str()};
    }
    test::TempDir dir;
    // This uses dir, which has to be declared first because members are initialised in the order
    // of their declaration.
    std::filesystem::path file = dir / "prefs.sqlite";
};

TEST_F(PrefsCommand, SetsGetsListsDeletesAndClears) {
    EXPECT_EQ(Run({"set", "LevelNum", "--int", "-3"}).status, 0);
    EXPECT_EQ(Run({"set", "Sensitivity", "--float", "0.1"}).status, 0);
    EXPECT_EQ(Run({"set", "LevelType", "--text", "Pro Level"}).status, 0);
    EXPECT_EQ(Run({"set", "GunsToUse", "--bools", "1,0,1"}).status, 0);
    EXPECT_EQ(Run({"set", "Note", "--text", "two\tparts\n"}).status, 0);

    EXPECT_EQ(Run({"get", "LevelNum"}).out, "-3\n");
    EXPECT_EQ(Run({"get", "Sensitivity"}).out, "0.100000001\n");  // reads back to the same float
    EXPECT_EQ(Run({"get", "LevelType"}).out, "Pro Level\n");
    // A flag list is stored as an encoded text, so a plain get shows the encoding, and only
    // --bools turns it back into flags.
    EXPECT_EQ(Run({"get", "GunsToUse"}).out, "AgMAAAAF\n");
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).out, "1,0,1\n");
    // The value is printed raw and followed by a newline of its own, so a note that ends in a
    // newline gives two.
    EXPECT_EQ(Run({"get", "Note"}).out, "two\tparts\n\n");

    const Result list = Run({"list"});
    EXPECT_EQ(list.status, 0);
    // The rows come sorted by key, not in the order they were set. Tabs and newlines inside a
    // value are escaped here, unlike in get, because a raw one would break the row or its columns.
    EXPECT_EQ(list.out,
              "GunsToUse\ttext\tAgMAAAAF\n"
              "LevelNum\tint\t-3\n"
              "LevelType\ttext\tPro Level\n"
              "Note\ttext\ttwo\\tparts\\n\n"
              "Sensitivity\tfloat\t0.100000001\n");

    EXPECT_EQ(Run({"delete", "LevelType"}).status, 0);
    EXPECT_EQ(Run({"delete", "LevelType"}).status, 0);  // already gone: still fine
    EXPECT_EQ(Run({"list"}).out.find("LevelType"), std::string::npos);
    EXPECT_EQ(Run({"clear"}).status, 0);
    EXPECT_EQ(Run({"list"}).out, "");
}

TEST_F(PrefsCommand, AbsentKeysAndKeysOfAnotherKindAreErrorsThatSaySo) {
    const Result absent = Run({"get", "Detail"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_EQ(absent.err, "bridgehead prefs: no key Detail in " + file.string() + "\n");
    // An absent key stays an error when a kind is asked for, instead of being read as an empty
    // list.
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).status, 1);
    EXPECT_EQ(Run({"list"}).out, "");
    EXPECT_FALSE(std::filesystem::exists(file));  // looking created nothing

    struct Row {
        std::vector<std::string> set;
        std::string error;
    };
    // All three rows write the same key, so each set also replaces a value of another kind. The
    // text in the last row has the length of the valid AgMAAAAF and differs from it in one
    // character, so a check of the length alone would not refuse it.
    const Row rows[] = {
        {{"--int", "3"}, "a is a whole number, not a flag list"},
        {{"--float", "0.5"}, "a is a fractional number, not a flag list"},
        {{"--text", "AQMAAAAF"}, "a is a text that is not a flag list"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> set{"set", "a"};
        set.insert(set.end(), row.set.begin(), row.set.end());
        // Setting must succeed before the get is judged, or the error could be about a missing
        // key.
        ASSERT_EQ(Run(set).status, 0);
        const Result wrong = Run({"get", "a", "--bools"});
        EXPECT_EQ(wrong.status, 1) << row.error;
        EXPECT_EQ(wrong.err, "bridgehead prefs: " + row.error + "\n");
    }

    // An empty text or an empty list is a value: printed as empty, status 0.
    ASSERT_EQ(Run({"set", "Empty", "--text", ""}).status, 0);
    const Result empty = Run({"get", "Empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "\n");
    ASSERT_EQ(Run({"set", "GunsToUse", "--bools", ""}).status, 0);
    // An empty list is stored as a text that is not empty, which keeps it distinct from the empty
    // text above.
    EXPECT_EQ(Run({"get", "GunsToUse"}).out, "AgAAAAA=\n");
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).out, "\n");
}

TEST_F(PrefsCommand, OptionsComeInAnyOrderAndTheStoreFolderMustExist) {
    std::ostringstream out, err;
    ASSERT_EQ(RunPrefsCommand({"set", "Muted", "--int", "1", "--prefs", file.string()}, out, err), 0) << err.str();
    EXPECT_EQ(RunPrefsCommand({"list", "--prefs", file.string()}, out, err), 0);
    // The set and the list wrote to the same stream, so this also shows that a successful set
    // prints nothing.
    EXPECT_EQ(out.str(), "Muted\tint\t1\n");

    const auto missing = dir / "no" / "such" / "prefs.sqlite";
    std::ostringstream out2, err2;
    // A missing folder counts as a bad argument, hence 2 and not 1.
    EXPECT_EQ(RunPrefsCommand({"--prefs", missing.string(), "set", "Muted", "--int", "1"}, out2, err2), 2);
    EXPECT_EQ(err2.str(),
              "bridgehead prefs: --prefs " + missing.string() + ": no folder " + (dir / "no" / "such").string() + "\n");
    // Not even the first missing folder of the path may be created on the way to the error.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(PrefsCommand, BadArgumentsExitTwoWithOneLineAndTouchNoFile) {
    // The number rows sit at the edges of their types: 2147483648 is one more than the largest
    // 32-bit int, and 1e39 is beyond the largest float, about 3.4e38. Trailing letters, an empty
    // text and nan are refused as well, and a flag list may have neither an empty item nor a comma
    // at its end.
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"get"},
        {"get", "K", "--ints"},
        {"set", "K"},
        {"set", "K", "--int"},
        {"set", "K", "--number", "1"},
        {"set", "K", "--int", "2147483648"},
        {"set", "K", "--int", "12abc"},
        {"set", "K", "--int", ""},
        {"set", "K", "--float", "fast"},
        {"set", "K", "--float", "1e39"},
        {"set", "K", "--float", "nan"},
        {"set", "K", "--bools", "1,2"},
        {"set", "K", "--bools", "1,,0"},
        {"set", "K", "--bools", "1,0,"},
        {"delete"},
    };
    for (const auto& words : rows) {
        const Result r = Run(words);
        std::string shown;
        for (const auto& w : words) shown += w + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Counting newlines checks two things at once: that something was reported, and that it
        // stayed on one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
    }
    // None of the rows may leave a store behind, so the words have to be checked before a file is
    // created.
    EXPECT_FALSE(std::filesystem::exists(file));

    std::ostringstream out, err;
    // This case cannot go through Run, which always supplies a file after --prefs.
    EXPECT_EQ(RunPrefsCommand({"--prefs"}, out, err), 2);
}

TEST_F(PrefsCommand, AnUnusableFileExitsOne) {
    std::filesystem::create_directories(file.parent_path());
    test::WriteFile(file, "not a store");
    const Result r = Run({"set", "Muted", "--int", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
    // A file that is not a store must be left as it is, not replaced by a fresh one.
    EXPECT_EQ(test::ReadFile(file), "not a store");
}

// A store whose b-tree pages are overwritten: the integrity check finds a dozen problems, and
// the command says so in one line.
TEST_F(PrefsCommand, ADamagedFileIsOneLine) {
    // Forty texts of 900 bytes come to 36,000 bytes, which spreads the store over several pages of
    // 4096 bytes and gives the loop below enough to damage.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Run({"set", "Key" + std::to_string(100 + i), "--text", std::string(900, 'x')}).status, 0);
    std::string bytes = test::ReadFile(file);
    ASSERT_GT(bytes.size(), 8192u);
    // The first page is skipped because it holds SQLite's file header; with that intact the file
    // still opens as a database, and the damage is left for the integrity check to find. Each
    // later page loses its first 12 bytes: one at j = 0 and eleven in the inner loop.
    for (size_t page = 4096; page < bytes.size(); page += 4096) {
        bytes[page] = 0x0d;  // a leaf page of a table, with a broken header
        for (size_t j = 1; j < 12; ++j) bytes[page + j] = static_cast<char>(0xff);
    }
    test::WriteFile(file, bytes);
    const Result r = Run({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("the file is damaged ("), std::string::npos) << r.err;
    // The line names some of the problems and only counts the rest, which keeps a badly damaged
    // file to one line.
    EXPECT_NE(r.err.find("more problems)"), std::string::npos) << r.err;
}

// A write-protected store can be listed and read; changing it fails with one line and leaves the
// file as it was. (Root may write any file, so the refusal of the command is only seen by other
// users; the store opened for reading shows it to everyone.)
TEST_F(PrefsCommand, AReadOnlyFileIsReadAndRefusesWrites) {
    ASSERT_EQ(Run({"set", "Muted", "--int", "1"}).status, 0);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The bytes are taken after the set and before any read, so the comparison at the end covers
    // the command and the directly opened store alike.
    const std::string before = test::ReadFile(file);
    Result r = Run({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Muted\tint\t1\n");
    EXPECT_EQ(Run({"get", "Muted"}).out, "1\n");
    if (::geteuid() != 0) {
        r = Run({"set", "Muted", "--int", "0"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bridgehead prefs: cannot change " + file.string() + ": the file is read-only\n");
    }

    // The log is emptied so that the count below covers only the lines of this store.
    Log::Clear();
    std::string why;
    SqlitePrefsOptions options;
    options.readOnly = true;
    auto store = SqlitePrefsStore::Open(file, &why, options);
    ASSERT_NE(store, nullptr) << why;
    EXPECT_TRUE(store->ReadOnly());
    EXPECT_EQ(store->GetInt("Muted"), 1);
    EXPECT_FALSE(store->SetInt("Muted", 0));
    EXPECT_FALSE(store->DeleteKey("Muted"));
    EXPECT_FALSE(store->DeleteAll());
    EXPECT_EQ(store->GetInt("Muted"), 1);
    // Three changes were refused above, yet only one line is logged.
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].text, "Cannot change preferences in " + file.string() + ": the file is read-only");
    // The store is closed before the bytes are compared, so that anything written on closing would
    // show up too.
    store.reset();
    EXPECT_EQ(test::ReadFile(file), before);
    // The add option sets the owner's write bit and leaves the read bits alone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// A file whose header asks for a newer writer opens, but SQLite refuses every write to it: the
// store turns read-only at the first refusal, says so once, and keeps what it read.
TEST_F(PrefsCommand, AFileSqliteWillNotWriteTurnsTheStoreReadOnly) {
    ASSERT_EQ(Run({"set", "Muted", "--int", "1"}).status, 0);
    std::string bytes = test::ReadFile(file);
    ASSERT_GT(bytes.size(), 100u);
    // SQLite knows the write versions 1 and 2. The read version in the next byte stays as it was,
    // which is why the file can still be opened and read.
    bytes[18] = 3;  // the file format's write version
    test::WriteFile(file, bytes);
    Log::Clear();
    std::string why;
    auto store = SqlitePrefsStore::Open(file, &why);
    ASSERT_NE(store, nullptr) << why;
    EXPECT_EQ(store->GetInt("Muted"), 1);
    EXPECT_FALSE(store->SetInt("Muted", 0));
    // The store was opened without the read-only option, so this state comes from the refused
    // write just before.
    EXPECT_TRUE(store->ReadOnly());
    EXPECT_FALSE(store->SetInt("Other", 2));
    EXPECT_EQ(store->GetInt("Muted"), 1);
    // A refused value must not linger in memory either, or HasKey would report something the file
    // does not hold.
    EXPECT_FALSE(store->HasKey("Other"));
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].text, "Cannot change preferences in " + file.string() + ": the file is read-only");
}

// The same through the real executable, when it is built with its prefs command.
TEST_F(PrefsCommand, RunsFromTheShell) {
    // Returns what the command prints and puts its exit status into *status. The program and the
    // store are quoted for the shell, while words is left bare so that the shell splits it into
    // arguments; error output is thrown away.
    auto shell = [&](const std::string& words, int* status) {
        const std::string command =
            std::string("'") + BH_EXE + "' prefs --prefs '" + file.string() + "' " + words + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
        // If popen fails, raw is -1, which WIFEXITED does not take for a normal exit, so the
        // caller sees -1. A process ended by a signal gives -1 too.
        const int raw = p ? pclose(p) : -1;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return out;
    };
    int status = 0;
    // The file is looked for first, so the shell is not started for a program that does not exist.
    // A build without the command prints no such usage text, and the test is skipped instead of
    // failed.
    if (!std::filesystem::exists(BH_EXE) ||
        shell("--help", &status).find("Usage: bridgehead prefs") == std::string::npos)
        GTEST_SKIP() << BH_EXE << " does not offer the prefs command";
    shell("set GunsToUse --bools 1,0,1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shell("get GunsToUse --bools", &status), "1,0,1\n");
    EXPECT_EQ(shell("list", &status), "GunsToUse\ttext\tAgMAAAAF\n");
    shell("set GunsToUse --int x", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace bh
