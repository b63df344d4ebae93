#pragma once
// Runs the real curvefire binary headless in a scratch folder of its own per test, so that tests
// see the command line exactly as a player or a tool does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace cf::testing {

namespace fs = std::filesystem;

struct RunResult {
    int code;
    std::string err;  // what the run wrote to stderr
};

template <class Base = ::testing::Test>
class BinaryRun : public Base {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';  // parameterised tests carry a slash
        }
        dir_ = fs::temp_directory_path() / ("curvefire-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `curvefire --headless --data-dir DIR/data ARGS`.
    RunResult run(const std::string& args) { return runPlain("--headless " + args); }

    // `ENV curvefire --data-dir DIR/data ARGS`, ENV being `env` arguments, the cache folder
    // DIR/cache/curvefire; stdout into `out`.
    RunResult runPlain(const std::string& args, const std::string& env = "",
                       std::string* out = nullptr) {
        fs::path errFile = dir_ / "stderr.txt", outFile = dir_ / "stdout.txt";
        // The cache folder in the scratch folder too, unless `env` says otherwise.
        const std::string cache = env.find("XDG_CACHE_HOME=") == std::string::npos
                                      ? " XDG_CACHE_HOME=" + (dir_ / "cache").string()
                                      : "";
        std::string cmd = "env " + env + cache + " " + CURVEFIRE_BINARY + " --data-dir " +
                          (dir_ / "data").string() + " " + args + " 2>" + errFile.string() + " >" +
                          outFile.string();
        int status = std::system(cmd.c_str());
        if (out) *out = fileText(outFile);
        return {WEXITSTATUS(status), fileText(errFile)};
    }

    static std::string fileText(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The same with --dump, expecting success; the dump as JSON.
    nlohmann::json runDump(const std::string& args) {
        fs::path out = dir_ / "out.json";
        RunResult r = run(args + " --dump " + out.string());
        EXPECT_EQ(r.code, 0) << args << "\n" << r.err;
        return readJson(out);
    }

    static nlohmann::json readJson(const fs::path& p) {
        std::ifstream in(p);
        return nlohmann::json::parse(in);
    }

    fs::path dir_;
};

}  // namespace cf::testing
