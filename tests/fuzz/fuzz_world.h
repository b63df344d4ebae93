/*
 * Builds a scratch asset tree once, then plays scene files in it one after another from the same
 * starting state. A World sets up the folders, the drawing surface and the type registry, and its
 * destructor takes the folders and the surface down. A harness writes its input into the World's
 * assets with writeAll and then calls play, which makes a new store and engine for each run while
 * the World's renderer is reused.
 */
#pragma once
// The world the scene and tuning harnesses play in: a copy of the asset folder made of links to
// the shipped files, except the one stage template that inputs replace, and the window's own
// drawing path into a surface.

#include <SDL.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/registry.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/store.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/core/type_registry.h"
#include "platform/render/atlas.h"
#include "platform/render/scene_renderer.h"

namespace fuzz {

namespace fs = std::filesystem;

// Relative to the asset folder, so one path both reads the shipped template and names its
// replacement in the copy.
constexpr const char* kStageTemplate = "prefabs/stages/00_sine_curtain.json";
constexpr int kFrames = 120;
// Frames count from 1, so a full run of 120 draws at 40, 80 and 120, its last frame included.
constexpr int kDrawEvery = 40;

inline std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeAll(const fs::path& file, std::string_view text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // play opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct World {
    fs::path base;
    fs::path assets;
    fs::path data;
    std::string shippedStage;
    std::vector<std::string> sprites;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<cf::SceneRenderer> drawing;

    explicit World(const std::string& name) {
        const fs::path shipped = CURVEFIRE_ASSET_DIR;
        const fs::path shm = "/dev/shm";
        // The process id keeps harnesses running side by side in separate folders.
        base = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
               ("curvefire-fuzz-" + name + "-" + std::to_string(::getpid()));
        assets = base / "assets";
        data = base / "data";
        // Clears what an earlier process with the same id left; links are removed without being
        // followed.
        fs::remove_all(base);
        fs::create_directories(assets / "prefabs");
        for (const auto& entry : fs::directory_iterator(shipped)) {
            // prefabs is rebuilt below as real folders holding file links: through a folder link,
            // removing a template would remove the shipped one.
            if (entry.path().filename() != "prefabs") {
                fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
            }
        }
        for (const auto& entry : fs::directory_iterator(shipped / "prefabs")) {
            const fs::path folder = assets / "prefabs" / entry.path().filename();
            fs::create_directories(folder);
            for (const auto& file : fs::directory_iterator(entry.path())) {
                fs::create_symlink(file.path(), folder / file.path().filename());
            }
        }
        shippedStage = readAll(shipped / kStageTemplate);
        sprites = cf::Atlas::pictureNames(shipped / "art");
        surface = SDL_CreateRGBSurfaceWithFormat(0, 500, 888, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        drawing = std::make_unique<cf::SceneRenderer>(renderer, shipped / "art");
        drawing->setTargetSurface(surface);
        // Opening a link for writing truncates its target, so this link must go before writeAll
        // puts a regular file here.
        fs::remove(assets / kStageTemplate);
        cf::Log::setEchoToStderr(false);
        cf::registerAllTypes();
    }
    ~World() {
        // The scene renderer uses renderer, which draws into surface, so they are released in that
        // order.
        drawing.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

// Opens `sceneFile` with every check and plays two seconds, drawn now and then. A refused file
// (DataError, FieldError) is a right answer; anything else escapes.
inline void play(World& w, const fs::path& sceneFile) {
    // Globals, random state, log lines and saved data outlive a run; resetting them keeps one
    // input from affecting the next.
    cf::GlobalRegistry::instance().resetAll();
    cf::Random::seedAll(7);
    cf::Log::clearLines();
    fs::remove_all(w.data);
    {
        cf::Store store(w.data);
        // Declared after the store it is given, so it is destroyed first.
        cf::Engine engine(cf::Engine::Options{w.assets, {500, 888}});
        engine.setStore(&store);
        engine.setSpriteNames(w.sprites);
        bool opened = false;
        try {
            engine.openSceneFile(sceneFile);
            opened = true;
        } catch (const cf::DataError&) {
        } catch (const cf::FieldError&) {
        }
        for (int i = 1; opened && i <= kFrames; ++i) {
            engine.frame(1.0 / 60);
            if (i % kDrawEvery == 0) w.drawing->draw(engine, {0, 0, 500, 888});
        }
    }
    cf::GlobalRegistry::instance().resetAll();
    cf::Log::clearLines();
}

}  // namespace fuzz
