#pragma once
// Small helpers shared by the preferences tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace bh::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bh-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Quiet log and no store left over from another test, before and after each test.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        Prefs::Close();
    }
    void TearDown() override {
        Prefs::Close();
        Log::Clear();
        Log::SetEcho(true);
    }
};

// Every line of the log, one per line, for failure messages.
inline std::string LogDump() {
    std::string out;
    for (const LogLine& l : Log::Lines())
        out += (l.level == LogLevel::Error ? "[error] " : "[info] ") + l.text + "\n";
    return out;
}

}  // namespace bh::test
