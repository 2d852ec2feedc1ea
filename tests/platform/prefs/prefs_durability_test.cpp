// A write that returned true must survive the process being killed at any moment after it.
// A child process writes preferences in a loop and reports each returned write through a pipe;
// the parent kills it with SIGKILL at a different moment each round, then reopens the file and
// looks for every reported write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/prefs/sqlite/sqlite_prefs.h"
#include "prefs_test_util.h"

namespace bh {
namespace {

constexpr int kRounds = 20;

// Texts of varying length, so rows spill over pages and the file grows while it is killed.
std::string TextFor(int32_t i) { return std::string(static_cast<size_t>(i % 300), char('a' + i % 26)); }

std::string KeyFor(int round, int32_t i) { return "r" + std::to_string(round) + "/" + std::to_string(i); }

[[noreturn]] void ChildWrites(const std::filesystem::path& file, int round, int reportFd) {
    Log::SetEcho(false);
    std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::Open(file);
    if (!store) _exit(3);
    for (int32_t i = 0;; ++i) {
        if (!store->SetString(KeyFor(round, i), TextFor(i))) _exit(4);
        // The same key rewritten over and over: updates as well as inserts.
        if (!store->SetInt("last", i)) _exit(4);
        if (write(reportFd, &i, sizeof i) != sizeof i) _exit(5);
    }
}

// Reads the child's reports until at least minReports have come and then for delay more, kills
// the child and reads the rest. Returns the highest reported write, or -1 when none was reported.
// Waiting for a number of reports first keeps the test meaningful on a slow or busy machine.
int32_t RunAndKill(pid_t child, int readFd, int32_t minReports, std::chrono::milliseconds delay, int* status) {
    int32_t highest = -1;
    bool open = true;
    auto drain = [&](int timeoutMs) {
        pollfd p{readFd, POLLIN, 0};
        if (!open || poll(&p, 1, timeoutMs) <= 0) return;
        int32_t buffer[256];
        const ssize_t got = read(readFd, buffer, sizeof buffer);
        if (got <= 0) {
            open = false;  // the child is gone
            return;
        }
        // Reports are 4-byte writes, which a pipe never splits.
        for (ssize_t k = 0; k < got / static_cast<ssize_t>(sizeof(int32_t)); ++k)
            highest = std::max(highest, buffer[k]);
    };
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (open && highest + 1 < minReports && Clock::now() < giveUp) drain(100);
    const auto deadline = Clock::now() + delay;
    while (open && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        drain(static_cast<int>(std::max<int64_t>(left.count(), 0)));
    }
    kill(child, SIGKILL);
    waitpid(child, status, 0);
    while (open) drain(1000);
    return highest;
}

TEST(PrefsDurability, EveryReturnedWriteSurvivesSigkill) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "prefs.sqlite";
    std::map<int, int32_t> highestOfRound;

    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            ChildWrites(file, round, fds[1]);
        }
        close(fds[1]);
        // Every fourth round is killed within a few milliseconds of starting, often inside the
        // open; the others after 1 to 400 reported writes and a short scattered delay.
        const int32_t minReports = round % 4 == 0 ? 0 : 1 + (round * 37) % 400;
        const std::chrono::milliseconds delay((round * 7) % 13);
        int status = 0;
        const int32_t highest = RunAndKill(child, fds[0], minReports, delay, &status);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child stopped by itself, status " << status;
        ASSERT_GE(highest + 1, minReports) << "round " << round;
        highestOfRound[round] = highest;

        Log::Clear();
        std::string error;
        std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::Open(file, &error);
        ASSERT_NE(store, nullptr) << "round " << round << ": " << error;
        EXPECT_TRUE(Log::Lines().empty()) << test::LogDump();
        // Every reported write of this round and of all earlier rounds is there.
        for (const auto& [r, top] : highestOfRound) {
            for (int32_t i = 0; i <= top; ++i) {
                ASSERT_TRUE(store->HasKey(KeyFor(r, i))) << "round " << round << " lost " << KeyFor(r, i);
                ASSERT_EQ(store->GetString(KeyFor(r, i)), TextFor(i)) << KeyFor(r, i);
            }
        }
        if (highest >= 0) {
            EXPECT_GE(store->GetInt("last"), highest) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace bh
