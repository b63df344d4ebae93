// What a run does before its first frame: rendered sounds are kept in the cache folder, not
// among the player's data, and what earlier versions kept in the data folder is cleared away.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "platform/audio/synth.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

TEST(Startup, RendersAreKeptInTheCacheFolder) {
    testing::ScratchDir dir;
    ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
    const fs::path old = dir.path() / "data" / "cache" / "music";
    fs::create_directories(old);
    std::ofstream(old / "se_hit-0123456789abcdef.wav") << "an old render";
    RunOptions options;
    options.headless = true;
    options.dataDir = dir.path() / "data";
    {
        std::unique_ptr<Session> session = startSession(options, false);
        EXPECT_FALSE(fs::exists(dir.path() / "data" / "cache"));
        session->music->wav("se_button");
    }
    ::unsetenv("XDG_CACHE_HOME");
    int renders = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "cache" / "curvefire" / "music")) {
        renders += e.path().filename().string().starts_with("se_button-");
    }
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "cache"));
}

}  // namespace
}  // namespace cf
