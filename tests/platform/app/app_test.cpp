/*
 * Checks the App functions that reach outside the program: opening web addresses, starting other
 * programs and ending the run. A launcher callback takes the place of the real browser opener, so
 * the tests can inspect the argument list App builds. The launcher, the list of opened addresses,
 * the quit flag and the log are shared by the whole process, so the fixture resets them between
 * tests. The last test runs a headless scene to its end, with a component defined here that asks
 * to quit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "main/runner.h"
#include "platform/app/app.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

// TearDown drops the launcher because a test's callback may hold references to that test's local
// variables. The opened list and quit flag are cleared on both sides, so no test depends on the
// one before it.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        App::ClearOpened();
        App::ResetQuit();
    }
    void TearDown() override {
        App::SetLauncher({});
        App::ClearOpened();
        App::ResetQuit();
    }
};

TEST_F(AppTest, ThisPlatformIsNoIPhone) { EXPECT_FALSE(App::IsIPhone()); }

struct AddressCase {
    const char* address;
    // The result expected from both IsPlainWebAddress and OpenURL, given a launcher that reports
    // success.
    bool plain;
};

class WebAddressTest : public AppTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(WebAddressTest, OnlyPlainHttpAddressesAreOpened) {
    const AddressCase& c = GetParam();
    // The launcher captures this by reference, so it may be called only while the test body runs.
    std::vector<std::vector<std::string>> started;
    App::SetLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        // Reporting success here leaves the address check as the only reason for OpenURL to return
        // false.
        return true;
    });
    EXPECT_EQ(App::IsPlainWebAddress(c.address), c.plain);
    EXPECT_EQ(App::OpenURL(c.address), c.plain);
    if (c.plain) {
        // The address is one argument of the browser opener, exactly as given.
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", c.address}));
        EXPECT_TRUE(Log::Lines().empty());
    } else {
        // A refused address never reaches the launcher, and leaves exactly one error line in the
        // log.
        EXPECT_TRUE(started.empty());
        ASSERT_EQ(Log::Lines().size(), 1u);
        EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
        EXPECT_NE(Log::Lines()[0].text.find("refused"), std::string::npos) << Log::Lines()[0].text;
    }
}

// The accepted rows cover an upper-case scheme, a port, a query, a percent escape and a fragment.
// The refused ones cover other schemes, a missing host, spaces and line breaks, shell and quoting
// characters, a user name, and malformed hosts or ports. For instance, ":123456" has six digits,
// more than the highest port, 65535, and ":/x" has a colon with no digits after it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressTest,
    ::testing::Values(AddressCase{"https://discord.gg/Ab12Cd", true}, AddressCase{"http://example.com", true},
                      AddressCase{"HTTPS://www.Example.com:8080/a/b?c=1&d=%20x#top", true},
                      AddressCase{"https://www.facebook.com/groups/123456/", true}, AddressCase{"", false},
                      AddressCase{"example.com", false}, AddressCase{"ftp://example.com", false},
                      AddressCase{"file:///etc/passwd", false}, AddressCase{"javascript:alert(1)", false},
                      AddressCase{"https://", false}, AddressCase{"https://exa mple.com", false},
                      AddressCase{"https://example.com/ --help", false},
                      AddressCase{"https://example.com/$(reboot)", false},
                      AddressCase{"https://example.com/a;b", false}, AddressCase{"https://example.com/`id`", false},
                      AddressCase{"https://example.com/\"x", false}, AddressCase{"https://example.com/a\\b", false},
                      AddressCase{"https://example.com/<b>", false}, AddressCase{"https://example.com/\n", false},
                      AddressCase{"https://user@evil.example", false}, AddressCase{"https://-rf.example", false},
                      AddressCase{"https://a..b", false}, AddressCase{"https://example.com:/x", false},
                      AddressCase{"https://example.com:123456", false}, AddressCase{"https://example.com|rm", false},
                      AddressCase{" https://example.com", false}));

TEST_F(AppTest, OverlongAddressesAreRefused) {
    // 20 characters plus 3000 make 3020. Each one is acceptable by itself, so only the length can
    // cause the refusal.
    std::string address = "https://example.com/" + std::string(3000, 'a');
    EXPECT_FALSE(App::OpenURL(address));
    EXPECT_TRUE(App::OpenedAddresses().empty());
}

TEST_F(AppTest, WithoutTheSystemBrowserAddressesAreOnlyRecorded) {
    // No launcher is set here: OpenURL still reports success and keeps the addresses in call
    // order.
    EXPECT_TRUE(App::OpenURL("https://example.com/a"));
    EXPECT_TRUE(App::OpenURL("https://example.com/b"));
    EXPECT_EQ(App::OpenedAddresses(), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
}

TEST_F(AppTest, AnOpenerThatCannotStartIsAnError) {
    // The address is a good one, so the false result and the error line both come from the
    // launcher's failure.
    App::SetLauncher([](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(App::OpenURL("https://example.com"));
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
}

TEST_F(AppTest, ProgramsStartWithoutAShell) {
    // The process id keeps test runs going on at the same time apart; the removal clears what an
    // earlier run with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("bh_spawn_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A shell would run the $(...) and make "y"; started directly, touch makes one oddly named file.
    fs::path odd = dir / "x$(touch y);z";
    ASSERT_TRUE(App::SpawnDetached({"touch", odd.string()}));
    // The program runs on its own after the call returns, so the file may appear late. The loop
    // looks up to 500 times, 10 ms apart, which is about five seconds, and stops as soon as the
    // file is there.
    for (int i = 0; i < 500 && !fs::exists(odd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "y"));
    // A program that cannot be found is reported by the return value, although the started program
    // is detached, and so is an empty argument list.
    EXPECT_FALSE(App::SpawnDetached({"bridgehead-no-such-program"}));
    EXPECT_FALSE(App::SpawnDetached({}));
    fs::remove_all(dir);
}

// Quits once it has run `afterFrames` frames.
class AppTestQuitter : public Component {
    BH_COMPONENT(AppTestQuitter, Component)
public:
    int afterFrames = 1;
    void OnFrame() override {
        // Counts before comparing: with afterFrames at 3 the calls see 1, 2 and 3, and the third
        // one quits. A value of 0 or less quits on the first frame, just as 1 does.
        if (++frames >= afterFrames) App::Quit();
    }

private:
    int frames = 0;
};
BH_REGISTER(AppTestQuitter)
void AppTestQuitter::Reflect(TypeBuilder<AppTestQuitter>& t) { t.Field("afterFrames", &AppTestQuitter::afterFrames); }

TEST_F(AppTest, QuittingEndsAHeadlessRunAfterThatFrame) {
    App::Quit();  // left over from an earlier run: a fresh run starts afresh
    std::ostringstream out, err;
    // The run is allowed 100 frames, so a report of 3 shows that the quit request cut it short,
    // and that the request left over from above did not end it at once.
    int status =
        RunHeadless({BH_TEST_DIR "/platform/app/content/quit_after.json", "--frames", "100", "--quiet"}, out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_NE(out.str().find("for 3 frames"), std::string::npos) << out.str();
    // The request stays set after the run has ended, which is why the fixture has to reset it.
    EXPECT_TRUE(App::QuitRequested());
}

}  // namespace
}  // namespace bh
