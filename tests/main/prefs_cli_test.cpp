#include "main/prefs_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "../platform/prefs/prefs_test_util.h"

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
        words.insert(words.begin(), {"--prefs", file.string()});
        std::ostringstream out, err;
        const int status = RunPrefsCommand(words, out, err);
        return {status, out.str(), err.str()};
    }
    test::TempDir dir;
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
    EXPECT_EQ(Run({"get", "GunsToUse"}).out, "AgMAAAAF\n");
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).out, "1,0,1\n");
    EXPECT_EQ(Run({"get", "Note"}).out, "two\tparts\n\n");

    const Result list = Run({"list"});
    EXPECT_EQ(list.status, 0);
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
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).status, 1);
    EXPECT_EQ(Run({"list"}).out, "");
    EXPECT_FALSE(std::filesystem::exists(file));  // looking created nothing

    struct Row {
        std::vector<std::string> set;
        std::string error;
    };
    const Row rows[] = {
        {{"--int", "3"}, "a is a whole number, not a flag list"},
        {{"--float", "0.5"}, "a is a fractional number, not a flag list"},
        {{"--text", "AQMAAAAF"}, "a is a text that is not a flag list"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> set{"set", "a"};
        set.insert(set.end(), row.set.begin(), row.set.end());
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
    EXPECT_EQ(Run({"get", "GunsToUse"}).out, "AgAAAAA=\n");
    EXPECT_EQ(Run({"get", "GunsToUse", "--bools"}).out, "\n");
}

TEST_F(PrefsCommand, OptionsComeInAnyOrderAndTheStoreFolderMustExist) {
    std::ostringstream out, err;
    ASSERT_EQ(RunPrefsCommand({"set", "Muted", "--int", "1", "--prefs", file.string()}, out, err), 0) << err.str();
    EXPECT_EQ(RunPrefsCommand({"list", "--prefs", file.string()}, out, err), 0);
    EXPECT_EQ(out.str(), "Muted\tint\t1\n");

    const auto missing = dir / "no" / "such" / "prefs.sqlite";
    std::ostringstream out2, err2;
    EXPECT_EQ(RunPrefsCommand({"--prefs", missing.string(), "set", "Muted", "--int", "1"}, out2, err2), 2);
    EXPECT_EQ(err2.str(), "bridgehead prefs: --prefs " + missing.string() + ": no folder " + (dir / "no" / "such").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(PrefsCommand, BadArgumentsExitTwoWithOneLineAndTouchNoFile) {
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
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand({"--prefs"}, out, err), 2);
}

TEST_F(PrefsCommand, AnUnusableFileExitsOne) {
    std::filesystem::create_directories(file.parent_path());
    test::WriteFile(file, "not a store");
    const Result r = Run({"set", "Muted", "--int", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(file), "not a store");
}

// The same through the real executable, when it is built with its prefs command.
TEST_F(PrefsCommand, RunsFromTheShell) {
    auto shell = [&](const std::string& words, int* status) {
        const std::string command = std::string("'") + BH_EXE + "' prefs --prefs '" +
                                    file.string() + "' " + words + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
        const int raw = p ? pclose(p) : -1;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return out;
    };
    int status = 0;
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
